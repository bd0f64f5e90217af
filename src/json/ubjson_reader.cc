#include "json/ubjson_reader.h"

#include <ryxtext/json.h>
#include <string.h>

#include "core/ref_ptr.h"

namespace ryx {

int32_t UBJsonReader::take(void* out, int32_t count) {
  unsigned char* to = static_cast<unsigned char*>(out);
  int32_t given = 0;
  if (hasPending_ && count > 0) {
    to[0] = pending_;
    hasPending_ = false;
    if (count == 1) return 1;
    given = 1;
  }
  int32_t got = accessor_.read(to + given, count - given);
  return given + (got > 0 ? got : 0);
}

void UBJsonReader::advance() {
  unsigned char byte = 'N';
  while (byte == 'N') {
    if (take(&byte, 1) != 1) {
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
    int32_t start = 0;  // where the member's name entry begins
    if (object) {
      // A member: its name (a length item, perhaps after an S), then a value.
      start = open_.names().bytes().length();
      if (!readString(open_.names().bytes()) || !open_.names().endEntry(start, &name)) return false;
    }
    if (marker_ == '{' || marker_ == '[') {
      if (!object && !open_.names().push(kNoName)) return false;
      if (!open(marker_ == '{')) return false;
      continue;
    }
    if (!readValue(name)) return false;
    if (object) open_.names().popTo(start);  // without reading back its length
  }
}

bool UBJsonReader::readThenAdvance(void* payload, int32_t count) {
  // A value is never the last byte of a document (its container's closing
  // marker follows), so its payload and the next marker are read at once
  // without reading past the document.
  // Inside a nested container the byte after that marker is read along
  // too: the outer container's closing marker at least still follows.
  unsigned char block[10];
  int32_t ahead = open_.depth() >= 2 ? 1 : 0;
  int32_t got = take(block, count + 1 + ahead);
  if (got < count) return false;
  memcpy(payload, block, static_cast<size_t>(count));
  if (got < count + 1) {
    marker_ = 0;  // the stream did not hand out the next marker
    return true;
  }
  marker_ = block[count];
  keepAhead(block + count + 1, got - count - 1);
  if (marker_ == 'N') advance();
  return true;
}

template <class T>
bool UBJsonReader::readNumberThenAdvance(T* value) {
  if (!readThenAdvance(value, sizeof(T))) return false;
  if constexpr (sizeof(T) > 1) accessor_.swap(value);
  return true;
}

bool UBJsonReader::readValue(Utf8Text name) {
  switch (marker_) {
    case 'Z':
    case 'T':
    case 'F': {
      int marker = marker_;
      advance();
      if (marker == 'Z') {
        handler_.setNull(name);
      } else {
        handler_.setBool(name, marker == 'T');
      }
      return !handler_.failed();
    }
    case 'i': {
      int8_t value;
      if (!readNumberThenAdvance(&value)) return false;
      handler_.setInt(name, value);
      break;
    }
    case 'U': {
      uint8_t value;
      if (!readNumberThenAdvance(&value)) return false;
      handler_.setInt(name, value);
      break;
    }
    case 'I': {
      int16_t value;
      if (!readNumberThenAdvance(&value)) return false;
      handler_.setInt(name, value);
      break;
    }
    case 'l': {
      int32_t value;
      if (!readNumberThenAdvance(&value)) return false;
      handler_.setInt(name, value);
      break;
    }
    case 'L': {
      int64_t value;
      if (!readNumberThenAdvance(&value)) return false;
      handler_.setInt(name, value);
      break;
    }
    case 'd': {
      float value;
      if (!readNumberThenAdvance(&value)) return false;
      handler_.setFloat(name, value);
      break;
    }
    case 'D': {
      double value;
      if (!readNumberThenAdvance(&value)) return false;
      handler_.setFloat(name, value);
      break;
    }
    case 'C': {
      // One byte as a one-byte string (a zero byte too).
      char text[2] = {0, 0};
      if (!readThenAdvance(text, 1)) return false;
      handler_.setString(name, {text, 1});
      break;
    }
    case 'S':
      text_.truncate(0);
      if (!readString(text_) || !text_.appendByte(0)) return false;
      handler_.setString(name, {text_.data(), text_.length() - 1});
      break;
    default:
      // H, the typed and counted container markers, the end of input and
      // every other byte.
      return false;
  }
  return !handler_.failed();
}

bool UBJsonReader::readLength(int64_t* length) {
  unsigned char item[9];  // the length marker and its payload
  if (marker_ == 'S') {
    // A length item has at least two bytes: the marker and one of payload.
    if (take(item, 2) != 2) return false;
    while (item[0] == 'N') {  // no-op markers before it
      item[0] = item[1];
      if (take(item + 1, 1) != 1) return false;
    }
  } else {
    item[0] = static_cast<unsigned char>(marker_);
    if (take(item + 1, 1) != 1) return false;
  }
  int32_t size = item[0] == 'i' || item[0] == 'U' ? 1
                 : item[0] == 'I'                 ? 2
                 : item[0] == 'l'                 ? 4
                 : item[0] == 'L'                 ? 8
                                                  : 0;
  if (size == 0) return false;
  if (size > 1 && take(item + 2, size - 1) != size - 1) return false;
  switch (item[0]) {
    case 'i':
      *length = static_cast<int8_t>(item[1]);
      break;
    case 'U':
      *length = item[1];
      break;
    case 'I': {
      int16_t value;
      memcpy(&value, item + 1, 2);
      accessor_.swap(&value);
      *length = value;
      break;
    }
    case 'l': {
      int32_t value;
      memcpy(&value, item + 1, 4);
      accessor_.swap(&value);
      *length = value;
      break;
    }
    default: {
      int64_t value;
      memcpy(&value, item + 1, 8);
      accessor_.swap(&value);
      *length = value;
      break;
    }
  }
  return true;
}

bool UBJsonReader::readString(ByteBuilder& out) {
  int64_t length;
  if (!readLength(&length)) return false;
  if (length < 0 || length > ByteBuilder::kMostBytes - out.length() - 8) return false;
  // Block by block, so that a length the stream cannot back up costs no
  // more memory than the bytes that did arrive; the last block takes the
  // next marker along (a value or a closing marker always follows).
  for (;;) {
    bool last = length < kBlockBytes;
    int32_t ahead = last && open_.depth() >= 2 ? 1 : 0;  // as in readThenAdvance
    int32_t piece = last ? static_cast<int32_t>(length) + 1 : kBlockBytes;
    char* at = out.extend(piece + ahead);
    if (!at) return false;
    int32_t got = take(at, piece + ahead);
    if (!last) {
      if (got != piece) return false;
      length -= piece;
      continue;
    }
    if (got < piece - 1) return false;
    out.truncate(out.length() - 1 - ahead);
    if (got >= piece) {
      marker_ = static_cast<unsigned char>(at[piece - 1]);
      keepAhead(reinterpret_cast<unsigned char*>(at + piece), got - piece);
      if (marker_ == 'N') advance();
    } else {
      marker_ = 0;
    }
    return true;
  }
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
