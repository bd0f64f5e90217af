#include "json/ubjson_reader.h"

#include <ryxtext/json.h>

#include "core/ref_ptr.h"

namespace ryx {

void UBJsonReader::advance() {
  unsigned char byte = 'N';
  while (byte == 'N') {
    if (accessor_.read(&byte, 1) != 1) {
      marker_ = 0;
      return;
    }
  }
  marker_ = byte;
}

bool UBJsonReader::open(bool object) {
  if (!open_.open(object)) return false;
  advance();
  return true;
}

bool UBJsonReader::close() {
  if (!open_.close()) return false;
  // Nothing after the root's closing marker is read.
  if (open_.depth() > 0) advance();
  return true;
}

bool UBJsonReader::parse() {
  advance();
  // The first marker chooses the root; anything else fails.
  if (marker_ != '{' && marker_ != '[') return false;
  if (!open_.names().push(kNoName) || !open(marker_ == '{')) return false;
  for (;;) {
    bool object = open_.inObject();
    if (marker_ == (object ? '}' : ']')) {
      if (!close()) return false;
      if (open_.depth() == 0) return true;
      continue;
    }
    Utf8Text name = kNoName;
    if (object) {
      // A member: its name (a length item, perhaps after an S), then a value.
      int32_t start = open_.names().bytes().length();
      if (!readString(open_.names().bytes()) || !open_.names().endEntry(start)) return false;
      name = open_.names().top();
    }
    if (marker_ == '{' || marker_ == '[') {
      if (!object && !open_.names().push(kNoName)) return false;
      if (!open(marker_ == '{')) return false;
      continue;
    }
    if (!readValue(name)) return false;
    if (object) open_.names().pop();
  }
}

bool UBJsonReader::readValue(Utf8Text name) {
  switch (marker_) {
    case 'Z':
      handler_.setNull(name);
      break;
    case 'T':
    case 'F':
      handler_.setBool(name, marker_ == 'T');
      break;
    case 'i':
    case 'U': {
      uint8_t byte;
      if (!accessor_.readExact(&byte, 1)) return false;
      handler_.setInt(name, marker_ == 'i' ? static_cast<int8_t>(byte) : byte);
      break;
    }
    case 'I': {
      int16_t value;
      if (!accessor_.readInt16(&value)) return false;
      handler_.setInt(name, value);
      break;
    }
    case 'l': {
      int32_t value;
      if (!accessor_.readInt32(&value)) return false;
      handler_.setInt(name, value);
      break;
    }
    case 'L': {
      int64_t value;
      if (!accessor_.readInt64(&value)) return false;
      handler_.setInt(name, value);
      break;
    }
    case 'd': {
      float value;
      if (!accessor_.readExact(&value, sizeof value)) return false;
      accessor_.swap(&value);
      handler_.setFloat(name, value);
      break;
    }
    case 'D': {
      double value;
      if (!accessor_.readExact(&value, sizeof value)) return false;
      accessor_.swap(&value);
      handler_.setFloat(name, value);
      break;
    }
    case 'C': {
      // One byte as a one-byte string (a zero byte too).
      char text[2] = {0, 0};
      if (!accessor_.readExact(text, 1)) return false;
      handler_.setString(name, {text, 1});
      break;
    }
    case 'S':
      text_.truncate(0);
      if (!readString(text_) || !text_.appendByte(0)) return false;
      handler_.setString(name, {text_.data(), text_.length() - 1});
      return !handler_.failed();  // readString has advanced
    default:
      // H, the typed and counted container markers, the end of input and
      // every other byte.
      return false;
  }
  if (handler_.failed()) return false;
  advance();
  return true;
}

bool UBJsonReader::readString(ByteBuilder& out) {
  if (marker_ == 'S') advance();
  int64_t length;
  switch (marker_) {
    case 'i': {
      int8_t value;
      if (!accessor_.readExact(&value, 1)) return false;
      length = value;
      break;
    }
    case 'U': {
      uint8_t value;
      if (!accessor_.readExact(&value, 1)) return false;
      length = value;
      break;
    }
    case 'I': {
      int16_t value;
      if (!accessor_.readInt16(&value)) return false;
      length = value;
      break;
    }
    case 'l': {
      int32_t value;
      if (!accessor_.readInt32(&value)) return false;
      length = value;
      break;
    }
    case 'L':
      if (!accessor_.readInt64(&length)) return false;
      break;
    default:
      return false;
  }
  if (length < 0 || length > ByteBuilder::kMostBytes - out.length() - 8) return false;
  // Block by block, so that a length the stream cannot back up costs no
  // more memory than the bytes that did arrive.
  while (length > 0) {
    int32_t piece = length < kBlockBytes ? static_cast<int32_t>(length) : kBlockBytes;
    char* at = out.extend(piece);
    if (!at || !accessor_.readExact(at, piece)) return false;
    length -= piece;
  }
  advance();
  return true;
}

}  // namespace ryx

// Reads a UBJSON document from the caller's stream into the caller's handler.
RYXTEXT_API tresult UBJsonParse(IStream* stream, IAttributeHandler* handler) {
  if (!stream || !handler) return kResultFailed;
  ryx::RefPtr<IStream> held(stream);
  ryx::HandlerAdapter adapter(handler);
  ryx::UBJsonReader reader(stream, adapter);
  return reader.parse() ? kResultOk : kResultFailed;
}
