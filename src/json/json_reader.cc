#include "json/json_reader.h"

#include <ryxtext/json.h>
#include <string.h>

#include <charconv>

#include "codecs/utf16.h"
#include "codecs/utf8.h"
#include "core/ref_ptr.h"
#include "json/number_text.h"
#include "json/writer_handler.h"
#include "platform/byte_scan.h"

namespace ryx {
namespace {

constexpr bool isDigit(int c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit, or -1.
constexpr int hexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The first byte that ends a run of plain string text in [p, end), or end:
// a quotation mark, a backslash or a zero byte (which reads as the end of
// input).
const unsigned char* scanPlain(const unsigned char* p, const unsigned char* end) {
  return platform::findQuoteBackslashOrZero(p, end);
}

constexpr bool isSpace(int c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The bytes after a number read in place that could continue it in the
// lenient forms ("1.5 e3", "1e", "1.5."): one look-up for the ',' or ']'
// that nearly always follows.
struct MayContinueNumber {
  bool byte[256];
  constexpr MayContinueNumber() : byte() {
    for (int c = 0; c < 256; ++c) byte[c] = c == '.' || c == 'e' || c == 'E' || isSpace(c);
  }
};
constexpr MayContinueNumber kMayContinueNumber;

// Whether the number read in place up to `stop` must take the general
// path: it meets the block's end, or what follows may continue it.
bool endsNumberAt(const unsigned char* stop, const unsigned char* end) {
  return stop >= end || kMayContinueNumber.byte[*stop];
}

#ifdef RYXTEXT_JSON_FAST_FLOAT_STEPS
// Reads the run of digits at p into *significand (times ten per digit,
// wrapping beyond 19 digits) and returns its end, eight bytes at a time
// while the block holds eight more.
const unsigned char* readDigitRun(const unsigned char* p, const unsigned char* end, uint64_t* significand) {
  static constexpr uint64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  constexpr uint64_t kZeros = 0x3030303030303030ull;
  uint64_t v = *significand;
  while (end - p >= 8) {
    uint64_t word = fast_float::read_u64(reinterpret_cast<const char*>(p));
    // The high bit of each byte that is not a digit; below the first such
    // byte nothing carries, so the lowest one marks the run's end.
    uint64_t others = ((word + 0x4646464646464646ull) | (word - kZeros)) & 0x8080808080808080ull;
    if (others == 0) {
      v = v * 100000000 + fast_float::parse_eight_digits_unrolled(word);
      p += 8;
      continue;
    }
    int run = __builtin_ctzll(others) >> 3;  // 0-7
    if (run > 0) {
      // The run's digit values moved to the end of the word behind zeros,
      // spelled as digits again: eight digits with leading '0's. (The
      // bytes after the run may borrow upwards; they are shifted out.)
      word = ((word - kZeros) << (8 * (8 - run))) + kZeros;
      v = v * kPowers[run] + fast_float::parse_eight_digits_unrolled(word);
    }
    *significand = v;
    return p + run;
  }
  for (; p < end && isDigit(*p); ++p) v = v * 10 + static_cast<uint64_t>(*p - '0');
  *significand = v;
  return p;
}

// Reads the rest of a float inside the block in one pass: `p` is on its
// point or exponent letter, after `digitCount` integer digits worth
// `significand`. Returns the end of its text with its value in *value, as
// readDouble would give them; null when the text is not plain (no digit
// after the point or the exponent letter, more than 19 digits, the block's
// end or a byte that may continue it after it) or composeDouble cannot
// decide: readDouble then reads it whole.
const unsigned char* readFloatTail(const unsigned char* p, const unsigned char* end, bool negative,
                                   uint64_t significand, int32_t digitCount, double* value) {
  int64_t power = 0;
  if (*p == '.') {
    const unsigned char* fraction = ++p;
    p = readDigitRun(p, end, &significand);
    if (p == fraction) return nullptr;
    power = fraction - p;
    digitCount += static_cast<int32_t>(p - fraction);
  }
  if (digitCount > 19) return nullptr;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negativeExponent = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    if (p == end || !isDigit(*p)) return nullptr;
    // Kept below a bound that already puts every value out of range.
    int64_t exponent = 0;
    for (; p < end && isDigit(*p); ++p)
      if (exponent < 0x10000000) exponent = exponent * 10 + (*p - '0');
    power += negativeExponent ? -exponent : exponent;
  }
  if (endsNumberAt(p, end) || !composeDouble(negative, significand, power, *value)) return nullptr;
  return p;
}
#endif

}  // namespace

int JsonReader::refill() {
  blockStart_ += count_;
  int32_t got = stream_->read(buffer_, kBlockBytes);
  position_ = 0;
  // A result above the block would break the invariant: take the block.
  count_ = got <= 0 ? 0 : (got > kBlockBytes ? kBlockBytes : got);
  return count_ ? buffer_[0] : 0;
}

void JsonReader::skipWhitespaceSlow() {
  for (;;) {
    const unsigned char* p = buffer_ + position_;
    const unsigned char* end = buffer_ + count_;
    for (;;) {
      p = platform::skipSpaces(p, end);  // runs of spaces: indentation
      if (p < end && (*p == '\n' || *p == '\r' || *p == '\t')) {
        ++p;
        continue;
      }
      break;
    }
    position_ = static_cast<int32_t>(p - buffer_);
    if (p < end || refill() == 0) return;
  }
}

// open, close and readValue run once per element: inlined into parse, their
// only caller, rather than called.
[[gnu::always_inline]] inline bool JsonReader::open(bool object) {
  if (open_.depth() >= kJsonMaxDepth) return fail(kJsonReadTooDeep);
  if (!open_.open(object)) return outOfMemory();
  advance();
  return true;
}

[[gnu::always_inline]] inline bool JsonReader::close() {
  if (!open_.close()) return outOfMemory();
  // The root's closing bracket is the last byte taken: nothing after the
  // document is read.
  if (open_.depth() > 0) advance();
  return true;
}

[[gnu::always_inline]] inline bool JsonReader::readValue(Utf8View name, int first) {
  if (first == '"') return readStringValue(name);
  if (first == 't' || first == 'f' || first == 'n') return readKeyword(name, first);
  return readNumber(name);
}

bool JsonReader::parse() {
  skipWhitespace();
  int c = current();
  // The first byte chooses the root; a scalar there fails.
  if (c != '{' && c != '[') return unexpected();
  if (!open_.names().push(kNoName)) return outOfMemory();
  if (!open(c == '{')) return false;
  // Each turn reads one element of the innermost container, or closes it.
  bool first = true;       // nothing read yet in the innermost container
  bool object = c == '{';  // the innermost container is an object
  for (;;) {
    skipWhitespace();
    c = current();
    char closing = object ? '}' : ']';
    if (!first) {
      // After an element: a comma and the next element, or the end.
      if (c == closing) {
        if (!close()) return false;
        if (open_.depth() == 0) return finish();
        object = open_.inObject();
        continue;
      }
      if (c != ',') return unexpected();
      advance();
      skipWhitespace();
      c = current();
    } else if (c == closing) {
      // Empty only when the closing bracket follows at once.
      if (!close()) return false;
      if (open_.depth() == 0) return finish();
      object = open_.inObject();
      first = false;
      continue;
    }
    first = false;
    Utf8View name = kNoName;
    int32_t start = 0;  // where the member's name entry begins
    if (object) {
      if (c != '"') return unexpected();
      start = open_.names().bytes().length();
      if (!readName(&name)) return false;
      skipWhitespace();
      if (current() != ':') return unexpected();
      advance();
      skipWhitespace();
      c = current();
    }
    if (c == '{' || c == '[') {
      // The container's name is the member's entry, or an empty one.
      if (!object && !open_.names().push(kNoName)) return outOfMemory();
      if (!open(c == '{')) return false;
      object = c == '{';
      first = true;
      continue;
    }
    if (!readValue(name, c)) return false;
    if (object) open_.names().popTo(start);  // without reading back its length
  }
}

bool JsonReader::readStringValue(Utf8View name) {
  // A string without escapes inside the block is passed from the block
  // itself, its closing quotation mark standing in for the NUL for the
  // call.
  unsigned char* start = buffer_ + position_ + 1;
  unsigned char* stop = const_cast<unsigned char*>(scanPlain(start, buffer_ + count_));
  if (stop < buffer_ + count_ && *stop == '"') {
    *stop = 0;
    handler_.setString(name, {reinterpret_cast<const char*>(start), static_cast<int32_t>(stop - start)});
    *stop = '"';
    position_ = static_cast<int32_t>(stop + 1 - buffer_);
    return delivered();
  }
  text_.truncate(0);
  if (!readString(text_)) return false;
  if (!text_.appendByte(0)) return outOfMemory();
  handler_.setString(name, {text_.data(), text_.length() - 1});
  return delivered();
}

bool JsonReader::readNameSlowly(Utf8View* name) {
  // A name without escapes inside the block (nearly every one) is copied
  // from the block in one step.
  const unsigned char* start = buffer_ + position_ + 1;
  const unsigned char* stop = scanPlain(start, buffer_ + count_);
  NameStack& names = open_.names();
  if (stop < buffer_ + count_ && *stop == '"') {
    position_ = static_cast<int32_t>(stop - buffer_);
    if (!names.pushCopy(reinterpret_cast<const char*>(start), static_cast<int32_t>(stop - start), name))
      return outOfMemory();
    advance();
    return true;
  }
  int32_t entry = names.bytes().length();
  if (!readString(names.bytes())) return false;
  return names.endEntry(entry, name) || outOfMemory();
}

bool JsonReader::readString(ByteBuilder& out) {
  advance();          // the opening quotation mark
  uint32_t high = 0;  // a high surrogate escape waiting for its low half
  for (;;) {
    int32_t start = position_;
    const unsigned char* p = scanPlain(buffer_ + position_, buffer_ + count_);
    position_ = static_cast<int32_t>(p - buffer_);
    if (position_ > start) {
      if (high && !loneHigh(out)) return outOfMemory();
      high = 0;
      if (!out.append(reinterpret_cast<const char*>(buffer_ + start), position_ - start)) return outOfMemory();
    }
    if (position_ == count_) {
      if (refill() == 0 && count_ == 0) return unexpected();  // the end of input inside the string
      continue;
    }
    int c = buffer_[position_];
    if (c == 0) return unexpected();
    advance();
    if (c == '"') return !high || loneHigh(out) || outOfMemory();
    if (!readEscape(out, &high)) return false;
  }
}

bool JsonReader::readEscape(ByteBuilder& out, uint32_t* high) {
  int e = current();
  if (e == 0) return unexpected();
  advance();
  if (e == 'u') {
    uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
      int digit = hexValue(current());
      if (digit < 0) return unexpected();
      advance();
      unit = unit << 4 | static_cast<uint32_t>(digit);
    }
    char encoded[4];
    if (utf16::isLowSurrogate(unit)) {
      // A low half completes a waiting high one; alone it is U+FFFD.
      if (!*high) noteReplaced(offset() - 6);
      uint32_t codePoint = *high ? utf16::combineSurrogates(*high, unit) : utf8::kReplacement;
      *high = 0;
      return out.append(encoded, utf8::encode(codePoint, encoded)) || outOfMemory();
    }
    if (*high && !loneHigh(out)) return outOfMemory();
    *high = 0;
    // A zero byte can only come from here: from now on the adapter looks
    // for zero bytes in each text.
    if (unit == 0) handler_.setZeroBytesPossible(true);
    if (utf16::isHighSurrogate(unit)) {
      *high = unit;
      highAt_ = offset() - 6;
      return true;
    }
    return out.append(encoded, utf8::encode(unit, encoded)) || outOfMemory();
  }
  if (*high && !loneHigh(out)) return outOfMemory();
  *high = 0;
  char byte;
  switch (e) {
    case '"':
    case '\'':
    case '/':
    case '\\':
      byte = static_cast<char>(e);
      break;
    case 'b':
      byte = 0x08;
      break;
    case 'f':
      byte = 0x0C;
      break;
    case 'n':
      byte = 0x0A;
      break;
    case 'r':
      byte = 0x0D;
      break;
    case 't':
      byte = 0x09;
      break;
    default:
      return true;  // an unknown escape letter is dropped with its backslash
  }
  return out.appendByte(byte) || outOfMemory();
}

bool JsonReader::readKeyword(Utf8View name, int first) {
  const char* word = first == 't' ? "true" : first == 'f' ? "false" : "null";
  int32_t length = first == 'f' ? 5 : 4;
  if (count_ - position_ >= length && memcmp(buffer_ + position_, word, static_cast<size_t>(length)) == 0) {
    position_ += length;  // the whole word inside the block, as nearly always
  } else {
    for (const char* p = word; *p; ++p) {
      if (current() != *p) return unexpected();  // the bytes matched so far stay consumed
      advance();
    }
  }
  if (first == 'n') {
    handler_.setNull(name);
  } else {
    handler_.setBool(name, first == 't');
  }
  return delivered();
}

bool JsonReader::readDigits(uint64_t* value, bool* overflow, int32_t* count) {
  uint64_t v = *value;
  bool over = *overflow;
  for (;;) {
    // The run of digits inside the block, then the next block.
    const unsigned char* start = buffer_ + position_;
    const unsigned char* end = buffer_ + count_;
    const unsigned char* p = start;
    for (; p < end && isDigit(*p); ++p) {
      over |= __builtin_mul_overflow(v, 10, &v);
      over |= __builtin_add_overflow(v, static_cast<uint64_t>(*p - '0'), &v);
    }
    int32_t run = static_cast<int32_t>(p - start);
    position_ += run;
    *count += run;
    if (run && !text_.append(reinterpret_cast<const char*>(start), run)) return outOfMemory();
    if (p < end || refill() == 0) break;
  }
  *value = v;
  *overflow = over;
  return true;
}

bool JsonReader::readNumber(Utf8View name) {
  // Most numbers lie whole inside the block, without white space in them:
  // read those in place, in one pass. Anything else takes the general path.
  const unsigned char* start = buffer_ + position_;
  const unsigned char* end = buffer_ + count_;
  const unsigned char* p = start;
  bool negative = p < end && *p == '-';
  if (negative) ++p;
  const unsigned char* digits = p;
  uint64_t significand = 0;  // wraps beyond 19 digits, and is then not used
  for (; p < end && isDigit(*p); ++p) significand = significand * 10 + static_cast<uint64_t>(*p - '0');
  int32_t intDigits = static_cast<int32_t>(p - digits);
  if (intDigits > 0 && p < end) {
    unsigned char next = *p;
    bool floating = next == '.' || next == 'e' || next == 'E';
    if (!floating && intDigits <= 18 && !isSpace(next)) {
      // Fits in 63 bits whatever the digits.
      int64_t value = static_cast<int64_t>(significand);
      position_ += static_cast<int32_t>(p - start);
      handler_.setInt(name, negative ? -value : value);
      return delivered();
    }
    if (floating) {
#ifdef RYXTEXT_JSON_FAST_FLOAT_STEPS
      double value;
      if (const unsigned char* stop = readFloatTail(p, end, negative, significand, intDigits, &value)) {
        position_ += static_cast<int32_t>(stop - start);
        handler_.setFloat(name, value);
        return delivered();
      }
#endif
      return readFloatWhole(name);
    }
  }
  return readNumberSlowly(name);
}

bool JsonReader::readFloatWhole(Utf8View name) {
  // from_chars reads the same grammar as far as it goes; what stops it
  // must not continue the number in the lenient forms ("1e", "1e 5").
  const char* from = reinterpret_cast<const char*>(buffer_ + position_);
  const unsigned char* end = buffer_ + count_;
  double value;
  std::from_chars_result result = readDouble(from, reinterpret_cast<const char*>(end), value);
  const unsigned char* stop = reinterpret_cast<const unsigned char*>(result.ptr);
  if (result.ec != std::errc() || endsNumberAt(stop, end)) return readNumberSlowly(name);
  position_ = static_cast<int32_t>(stop - buffer_);
  handler_.setFloat(name, value);
  return delivered();
}

bool JsonReader::readNumberSlowly(Utf8View name) {
  text_.truncate(0);
  int64_t start = offset();
  bool negative = current() == '-';
  if (negative) {
    advance();
    if (!text_.appendByte('-')) return outOfMemory();
  }
  uint64_t mantissa = 0;
  bool overflow = false;
  int32_t digits = 0;
  if (!readDigits(&mantissa, &overflow, &digits)) return false;
  if (digits == 0) return unexpected();
  // Leading zeros do not count towards the magnitude (for the range check
  // of a value that from_chars cannot hold).
  int32_t magnitude = digits;
  for (int32_t i = negative ? 1 : 0; i < text_.length() && text_.data()[i] == '0'; ++i) --magnitude;
  bool floating = false;
  skipWhitespace();  // "1 .5" is 1.5
  if (current() == '.') {
    floating = true;
    advance();
    int32_t point = text_.length();
    if (!text_.appendByte('.')) return outOfMemory();
    uint64_t ignored = 0;
    bool ignoredOverflow = false;
    int32_t fraction = 0;
    if (!readDigits(&ignored, &ignoredOverflow, &fraction)) return false;
    if (fraction == 0) {
      text_.truncate(point);  // "1." is 1.0
    } else if (magnitude == 0) {
      for (int32_t i = point + 1; i < text_.length() && text_.data()[i] == '0'; ++i) --magnitude;
    }
  }
  skipWhitespace();
  int c = current();
  if (c == 'e' || c == 'E') {
    floating = true;
    advance();
    skipWhitespace();
    bool negativeExponent = current() == '-';
    if (negativeExponent) {
      advance();
    } else {
      skipWhitespace();
      if (current() == '+') advance();
    }
    // The exponent's digits, counted but not kept beyond a bound that
    // already puts every value out of range.
    int64_t exponent = 0;
    int32_t exponentDigits = 0;
    for (c = current(); isDigit(c); c = current()) {
      if (exponent < 100000000) exponent = exponent * 10 + (c - '0');
      ++exponentDigits;
      advance();
    }
    if (exponentDigits > 0) {
      // Without digits the value stays unscaled.
      char tail[16];
      tail[0] = 'e';
      char* end = tail + 1;
      if (negativeExponent) *end++ = '-';
      end = std::to_chars(end, tail + sizeof tail, exponent).ptr;
      if (!text_.append(tail, static_cast<int32_t>(end - tail))) return outOfMemory();
      magnitude += static_cast<int32_t>(negativeExponent ? -exponent : exponent);
    }
  }
  if (!floating && !overflow) {
    // An integer that fits in 64 bits arrives as one; -2^63 fits.
    if (!negative && mantissa <= static_cast<uint64_t>(INT64_MAX)) {
      handler_.setInt(name, static_cast<int64_t>(mantissa));
      return delivered();
    }
    if (negative && mantissa <= static_cast<uint64_t>(INT64_MAX) + 1) {
      handler_.setInt(name, static_cast<int64_t>(0 - mantissa));
      return delivered();
    }
  }
  double value = 0;
  const char* begin = text_.data();
  std::from_chars_result result = readDouble(begin, begin + text_.length(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the double range: infinite when the value is large, zero
    // when it is small.
    value = magnitude > 0 ? __builtin_inf() : 0.0;
    if (negative) value = -value;
    if (magnitude > 0) result_.fail(kJsonReadNumberOutOfRange, start);  // noted, not a failure
  } else if (result.ec != std::errc()) {
    return unexpected();
  }
  handler_.setFloat(name, value);
  return delivered();
}

}  // namespace ryx

// Reads a JSON document from the caller's stream into the caller's handler.
RYXTEXT_API tresult JsonParse(IStream* stream, IAttributeHandler* handler) {
  if (!stream || !handler) return kResultFailed;
  ryx::RefPtr<IStream> held(stream);
  ryx::HandlerAdapter adapter(handler);
  adapter.setZeroBytesPossible(false);  // a raw zero byte ends the input
  ryx::JsonReader reader(stream, adapter);
  bool complete = reader.parse();
  if (ryx::WriterHandler* own = ryx::WriterHandler::ownHandler(handler)) own->setReadResult(reader.result());
  return complete ? kResultOk : kResultFailed;
}
