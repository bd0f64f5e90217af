#include "json/binary_writer.h"

#include <math.h>

#include "json/writer_handler.h"

namespace ryx::text::json {

BinaryWriter::BinaryWriter(IStream* stream, int32_t flags)
    : accessor_(stream, 1), doublePrecision_((flags & kJsonDoublePrecision) != 0) {}

bool BinaryWriter::writeBytes(const void* bytes, int32_t count) {
  if (failure_.failed()) return false;
  return failure_.check(count <= 0 || accessor_.write(bytes, count) == count);
}

bool BinaryWriter::writeItem(char marker, const void* payload, int32_t count) {
  // With count 0 the payload is not read, so null is fine.
  if (count <= 1) {
    char item[2] = {marker, count ? *static_cast<const char*>(payload) : '\0'};
    return writeBytes(item, 1 + count);
  }
  return writeBytes(&marker, 1) && writeBytes(payload, count);
}

bool BinaryWriter::writeLength(int32_t length) {
  // The length must not be negative, as no lower bound is tested. For example, 200 goes out as 'U'
  // C8 and 300 as 'I' 01 2C.
  if (length <= 127) {
    int8_t value = static_cast<int8_t>(length);
    return writeItem('i', &value, 1);
  }
  if (length <= 255) {
    uint8_t value = static_cast<uint8_t>(length);
    return writeItem('U', &value, 1);
  }
  if (length <= 32767) {
    int16_t value = static_cast<int16_t>(length);
    accessor_.swap(&value);
    return writeItem('I', &value, 2);
  }
  accessor_.swap(&length);
  return writeItem('l', &length, 4);
}

bool BinaryWriter::writeName(Utf8View name) {
  if (!containers_.inObject()) return failure_.ok();
  // Lengths are 32-bit items: 2^31 - 1 bytes and more cannot be written.
  if (name.length >= INT32_MAX) return false;
  return writeLength(name.length) && writeBytes(name.bytes, name.length);
}

bool BinaryWriter::open(Utf8View name, char marker, bool object) {
  if (failure_.failed()) return false;
  if (!writeName(name) || !writeItem(marker, nullptr, 0)) return false;
  // Memory refused for a deeper level: the marker is written, the writer
  // cannot go on.
  return failure_.check(containers_.push(object));
}

bool BinaryWriter::close(char marker) {
  if (failure_.failed()) return false;
  // A close without an open still writes its marker.
  if (containers_.depth() > 0) containers_.pop();
  return writeItem(marker, nullptr, 0);
}

bool BinaryWriter::setString(Utf8View name, Utf8View value) {
  if (failure_.failed() || value.length >= INT32_MAX) return false;
  return writeName(name) && writeItem('S', nullptr, 0) && writeLength(value.length) &&
         writeBytes(value.bytes, value.length);
}

bool BinaryWriter::setBool(Utf8View name, bool value) {
  return writeName(name) && writeItem(value ? 'T' : 'F', nullptr, 0);
}

bool BinaryWriter::setNull(Utf8View name) { return writeName(name) && writeItem('Z', nullptr, 0); }

bool BinaryWriter::setFloat(Utf8View name, double value) {
  if (!writeName(name)) return false;
  float single = static_cast<float>(value);
  // A finite value that a 32-bit float turns infinite or zero goes out as
  // a 64-bit item whatever the flag says.
  bool lost = isfinite(value) && (isinf(single) || (single == 0 && value != 0));
  if (doublePrecision_ || lost) {
    accessor_.swap(&value);
    return writeItem('D', &value, 8);
  }
  accessor_.swap(&single);
  return writeItem('d', &single, 4);
}

bool BinaryWriter::setInt(Utf8View name, int64_t value) {
  if (!writeName(name)) return false;
  if (value >= -128 && value <= 127) {
    int8_t item = static_cast<int8_t>(value);
    return writeItem('i', &item, 1);
  }
  if (value >= 128 && value <= 255) {
    uint8_t item = static_cast<uint8_t>(value);
    return writeItem('U', &item, 1);
  }
  if (value >= -32768 && value <= 32767) {
    int16_t item = static_cast<int16_t>(value);
    accessor_.swap(&item);
    return writeItem('I', &item, 2);
  }
  if (value >= -2147483647 && value <= 2147483647) {
    int32_t item = static_cast<int32_t>(value);
    accessor_.swap(&item);
    return writeItem('l', &item, 4);
  }
  return writeItem('L', nullptr, 0) && failure_.check(accessor_.writeInt64(value));
}

}  // namespace ryx::text::json

// A handler that writes UBJSON to the caller's stream.
RYXTEXT_API IAttributeHandler* UBJsonWrite(IStream* stream, int32_t flags) {
  if (!stream) return nullptr;
  return ryx::WriterHandlerOf<ryx::text::json::BinaryWriter>::create(stream, flags);
}
