#include "json/ubjson_reader.h"

#include <ryxtext/json.h>
#include <string.h>

#include <charconv>

#include "core/ref_ptr.h"
#include "json/number_text.h"
#include "json/writer_handler.h"

namespace ryx {
namespace {

// Whether `marker` may be the type of an optimized container: a value
// marker (no-op and the closing markers are none).
bool isValueMarker(int marker) {
  switch (marker) {
    case 'Z':
    case 'T':
    case 'F':
    case 'i':
    case 'U':
    case 'I':
    case 'l':
    case 'L':
    case 'd':
    case 'D':
    case 'C':
    case 'S':
    case 'H':
    case '[':
    case '{':
      return true;
    default:
      return false;
  }
}

// Whether [p, end) is a JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?;
// *integer tells whether it has neither fraction nor exponent.
bool isJsonNumber(const char* p, const char* end, bool* integer) {
  auto digits = [&]() {
    const char* start = p;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    return p > start;
  };
  if (p < end && *p == '-') ++p;
  if (p < end && *p == '0') {
    ++p;
  } else if (!digits()) {
    return false;
  }
  *integer = true;
  if (p < end && *p == '.') {
    ++p;
    *integer = false;
    if (!digits()) return false;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    *integer = false;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (!digits()) return false;
  }
  return p == end;
}

}  // namespace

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
  // A stream that claims more than was asked gave what was asked.
  if (static_cast<uint32_t>(got) > static_cast<uint32_t>(count - given)) [[unlikely]]
    got = got < 0 ? 0 : count - given;
  position_ += got;
  return given + got;
}

bool UBJsonReader::open(bool object, int64_t where, Frame& top) {
  int32_t depth = open_.depth();
  if (depth >= kJsonMaxDepth) return fail(kJsonReadTooDeep, where);
  if (!open_.open(object)) return outOfMemory();
  if (depth > 0) frames_[depth - 1] = top;
  top = {-1, 0, object ? '}' : ']'};
  advance();
  return (marker_ != '$' && marker_ != '#') || readOptimizedHeader(top);
}

bool UBJsonReader::readOptimizedHeader(Frame& top) {
  if (marker_ == '$') {
    unsigned char type;
    if (take(&type, 1) != 1) return endOfInput();
    if (!isValueMarker(type)) return fail(kJsonReadBadContainer, position_ - 1);
    top.type = type;
    advance();
    if (marker_ != '#') return marker_ == kEnd ? endOfInput() : fail(kJsonReadBadContainer, markerOffset_);
  }
  int64_t where = offset();
  int64_t count;
  if (!readLength(&count, true)) return false;
  // Items of a type without payload cost no input: bounded by what was read.
  if (top.closer == ']' && (top.type == 'Z' || top.type == 'T' || top.type == 'F')) {
    int64_t budget = kFreeItemsBase + kFreeItemsPerByte * position_ - freeItems_;
    if (count > budget) return fail(kJsonReadTooManyItems, where);
    freeItems_ += count;
  }
  top.remaining = count;
  ++counted_;
  marker_ = kUnread;
  return true;
}

bool UBJsonReader::close(Frame& top) {
  if (top.remaining >= 0) --counted_;
  // A closing marker (when there was one) is taken; nothing after the
  // root's end is read.
  marker_ = kUnread;
  if (!open_.close()) return outOfMemory();
  int32_t depth = open_.depth();
  if (depth > 0) top = frames_[depth - 1];
  return true;
}

bool UBJsonReader::parse() {
  advance();
  // The first marker chooses the root; anything else fails.
  if (marker_ != '{' && marker_ != '[') return badMarker();
  if (!open_.names().push(kNoName)) return outOfMemory();
  // The innermost open container, kept here rather than in frames_: the
  // loop reads it for every item.
  Frame top{};
  if (!open(marker_ == '{', markerOffset_, top)) return false;
  for (;;) {
    if (top.remaining < 0) {
      needMarker();
      if (marker_ == top.closer) {
        if (!close(top)) return false;
        if (open_.depth() == 0) break;
        continue;
      }
    } else if (top.remaining == 0) {
      if (!close(top)) return false;
      if (open_.depth() == 0) break;
      continue;
    } else {
      --top.remaining;
    }
    bool object = top.closer == '}';
    Utf8View name = kNoName;
    int32_t start = 0;  // where the member's name entry begins
    if (object) {
      // A member: its name (a length item, perhaps after an S), then a value.
      needMarker();
      start = open_.names().bytes().length();
      if (!readString(open_.names().bytes(), marker_ == 'S')) return false;
      if (!open_.names().endEntry(start, &name)) return outOfMemory();
    }
    int marker = top.type;
    if (!marker) {
      needMarker();
      marker = marker_;
    }
    if (marker == '{' || marker == '[') {
      if (!object && !open_.names().push(kNoName)) return outOfMemory();
      // A typed container's elements have their marker implied, here.
      if (!open(marker == '{', top.type ? offset() : markerOffset_, top)) return false;
      continue;
    }
    if (!readValue(name, marker, top.type != 0)) return false;
    if (object) open_.names().popTo(start);  // without reading back its length
  }
  result_.end = offset();
  return true;
}

template <int32_t count>
bool UBJsonReader::readPayload(void* payload) {
  if (!readAhead()) {
    marker_ = kUnread;
    return take(payload, count) == count || endOfInput();
  }
  // A value is never the last byte of a document (its container's closing
  // marker follows), so its payload and the next marker are read at once
  // without reading past the document. Inside a nested container the byte
  // after that marker is read along too: the outer container's closing
  // marker at least still follows.
  unsigned char block[count + 2];
  int32_t ahead = open_.depth() >= 2 ? 1 : 0;
  int32_t got = take(block, count + 1 + ahead);
  if (got < count) return endOfInput();
  memcpy(payload, block, static_cast<size_t>(count));
  if (got < count + 1) {
    marker_ = kEnd;  // the stream did not hand out the next marker
    markerOffset_ = position_;
    return true;
  }
  marker_ = block[count];
  markerOffset_ = position_ - (got - count);
  keepAhead(block + count + 1, got - count - 1);
  if (marker_ == 'N') advance();
  return true;
}

template <class T>
bool UBJsonReader::readNumber(T* value) {
  if (!readPayload<sizeof(T)>(value)) return false;
  if constexpr (sizeof(T) > 1) accessor_.swap(value);
  return true;
}

bool UBJsonReader::readValue(Utf8View name, int marker, bool typed) {
  switch (marker) {
    case 'Z':
    case 'T':
    case 'F':
      marker_ = kUnread;
      if (marker == 'Z') {
        handler_.setNull(name);
      } else {
        handler_.setBool(name, marker == 'T');
      }
      return delivered();
    case 'i': {
      int8_t value;
      if (!readNumber(&value)) return false;
      handler_.setInt(name, value);
      break;
    }
    case 'U': {
      uint8_t value;
      if (!readNumber(&value)) return false;
      handler_.setInt(name, value);
      break;
    }
    case 'I': {
      int16_t value;
      if (!readNumber(&value)) return false;
      handler_.setInt(name, value);
      break;
    }
    case 'l': {
      int32_t value;
      if (!readNumber(&value)) return false;
      handler_.setInt(name, value);
      break;
    }
    case 'L': {
      int64_t value;
      if (!readNumber(&value)) return false;
      handler_.setInt(name, value);
      break;
    }
    case 'd': {
      float value;
      if (!readNumber(&value)) return false;
      handler_.setFloat(name, value);
      break;
    }
    case 'D': {
      double value;
      if (!readNumber(&value)) return false;
      handler_.setFloat(name, value);
      break;
    }
    case 'C': {
      // One byte as a one-byte string (a zero byte too).
      char text[2] = {0, 0};
      if (!readPayload<1>(text)) return false;
      handler_.setString(name, {text, 1});
      break;
    }
    case 'S':
    case 'H': {
      // Typed: the length item comes first; else after the S or H marker.
      int64_t where = markerOffset_;  // the H marker, or the typed item's length
      if (typed) {
        advance();
        where = markerOffset_;
      }
      text_.truncate(0);
      if (!readString(text_, !typed)) return false;
      if (!text_.appendByte(0)) return outOfMemory();
      if (marker == 'H') return deliverNumberText(name, where);
      handler_.setString(name, {text_.data(), text_.length() - 1});
      break;
    }
    default:
      // The end of input, a closing marker of the other kind, a no-op
      // marker as a type and every other byte.
      return badMarker();
  }
  return delivered();
}

bool UBJsonReader::deliverNumberText(Utf8View name, int64_t where) {
  const char* begin = text_.data();
  const char* end = begin + text_.length() - 1;
  bool integer = false;
  if (!isJsonNumber(begin, end, &integer)) return fail(kJsonReadBadNumber, where);
  if (integer) {
    int64_t value;
    std::from_chars_result result = std::from_chars(begin, end, value);
    if (result.ec == std::errc() && result.ptr == end) {
      handler_.setInt(name, value);
      return delivered();
    }
  }
  double value = 0;
  std::from_chars_result result = readDouble(begin, end, value);
  if (result.ec == std::errc::result_out_of_range) {
    // As the JSON reader: infinite when the value is large, zero when it
    // is small (the exponent's sign tells which).
    const char* e = begin;
    while (e < end && *e != 'e' && *e != 'E') ++e;
    bool small = e + 1 < end && e[1] == '-';
    value = small ? 0.0 : __builtin_inf();
    if (*begin == '-') value = -value;
    if (!small) result_.fail(kJsonReadNumberOutOfRange, where);  // noted, not a failure
  }
  handler_.setFloat(name, value);
  return delivered();
}

bool UBJsonReader::readLength(int64_t* length, bool afterS) {
  unsigned char item[9];  // the length marker and its payload
  int64_t where;
  if (afterS) {
    // A length item has at least two bytes: the marker and one of payload.
    int32_t got = take(item, 2);
    while (got == 2 && item[0] == 'N') {  // no-op markers before it
      item[0] = item[1];
      got = take(item + 1, 1) + 1;
    }
    if (got != 2) return endOfInput();
    where = position_ - 2;
  } else {
    if (marker_ == kEnd) return endOfInput();
    item[0] = static_cast<unsigned char>(marker_);
    where = markerOffset_;
    if (take(item + 1, 1) != 1) return endOfInput();
  }
  // The usual length: one byte of payload.
  if (item[0] == 'U') {
    *length = item[1];
    return true;
  }
  if (item[0] == 'i') {
    *length = static_cast<int8_t>(item[1]);
    return *length >= 0 || fail(kJsonReadBadLength, where);
  }
  return readWideLength(item, where, length);
}

bool UBJsonReader::readWideLength(unsigned char* item, int64_t where, int64_t* length) {
  int32_t size = item[0] == 'I' ? 2 : item[0] == 'l' ? 4 : item[0] == 'L' ? 8 : 0;
  if (size == 0) return fail(kJsonReadBadLength, where);
  if (take(item + 2, size - 1) != size - 1) return endOfInput();
  switch (item[0]) {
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
  if (*length < 0) return fail(kJsonReadBadLength, where);
  return true;
}

bool UBJsonReader::readString(ByteBuilder& out, bool afterS) {
  int64_t length;
  if (!readLength(&length, afterS)) return false;
  if (length > ByteBuilder::kMostBytes - out.length() - 8) return fail(kJsonReadBadLength, offset());
  // Block by block, so that a length the stream cannot back up costs no
  // more memory than the bytes that did arrive; when reading ahead the last
  // block takes the next marker along (a value or a closing marker always
  // follows).
  bool ahead = readAhead();
  for (;;) {
    bool last = length < kBlockBytes;
    int32_t extra = last && ahead ? 1 + (open_.depth() >= 2 ? 1 : 0) : 0;
    int32_t piece = last ? static_cast<int32_t>(length) : kBlockBytes;
    char* at = out.extend(piece + extra);
    if (!at) return outOfMemory();
    int32_t got = take(at, piece + extra);
    if (got < piece) return endOfInput();
    if (!last) {
      length -= piece;
      continue;
    }
    out.truncate(out.length() - extra);
    if (!ahead) {
      marker_ = kUnread;
    } else if (got > piece) {
      marker_ = static_cast<unsigned char>(at[piece]);
      markerOffset_ = position_ - (got - piece);
      keepAhead(reinterpret_cast<unsigned char*>(at + piece + 1), got - piece - 1);
      if (marker_ == 'N') advance();
    } else {
      marker_ = kEnd;
      markerOffset_ = position_;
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
  bool complete = reader.parse();
  if (ryx::WriterHandler* own = ryx::WriterHandler::ownHandler(handler)) own->setReadResult(reader.result());
  return complete ? kResultOk : kResultFailed;
}
