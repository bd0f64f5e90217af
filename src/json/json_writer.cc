#include "json/json_writer.h"

#include <math.h>

#include <charconv>

#include "json/writer_handler.h"

namespace ryx::text::json {
namespace {

// The room of a number text with its NUL.
constexpr int32_t kNumberFieldBytes = Writer::kNumberField + 1;

// What each byte is written as inside quotation marks: 0 copied, 'u' as
// \u00XX, any other letter as a backslash and that letter.
struct EscapeTable {
  char escape[256] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 0x20; ++c) escape[c] = 'u';
    escape[0x08] = 'b';
    escape[0x09] = 't';
    escape[0x0A] = 'n';
    escape[0x0C] = 'f';
    escape[0x0D] = 'r';
    escape['"'] = '"';
    escape['\\'] = '\\';
  }
};
constexpr EscapeTable kEscapes;

}  // namespace

tresult Writer::setLayout(int32_t indent, int32_t layout) {
  if (indent < 0 || indent > 16) return kInvalidArgument;
  setLineLayout((layout & kJsonLayoutLineFeed) != 0, indent);
  inline_ = (layout & kJsonLayoutInline) != 0;
  shortest_ = (layout & kJsonLayoutShortestNumbers) != 0;
  return kResultOk;
}

bool Writer::separator() {
  if (first_) {
    first_ = false;
    if (openPending_) {
      openPending_ = false;
      return writeLineBreak();
    }
    return !failed();
  }
  return writeText(",", 1, true);
}

bool Writer::member(Utf8View name, bool hasText) {
  if (containers_.inObject()) {
    // Compact inline output has no space after the colon either.
    bool space = !inline_ || !compact();
    return writeIndentation() && appendByte('"') && escaped(name.bytes, name.length) && append("\": ", space ? 3 : 2);
  }
  return !(hasText || inline_) || writeIndentation();
}

bool Writer::open(Utf8View name, char bracket, bool object) {
  if (failed()) return false;
  bool named = containers_.inObject();
  if (!separator()) return false;
  if (inline_) {
    // The bracket on the member's line or the element's own; the line
    // break waits for the first item.
    if (named ? !member(name, false) : level_ > 0 && !writeIndentation()) return false;
    if (!appendByte(bracket)) return false;
    openPending_ = true;
  } else {
    if (!member(name, false)) return false;
    // A member's bracket goes on a line of its own, after the name line.
    if (named && !writeLineBreak()) return false;
    if (level_ > 0 && !writeIndentation()) return false;
    if (!appendByte(bracket) || !writeLineBreak()) return false;
  }
  // Memory refused for a deeper level: the bracket is written, the writer
  // cannot go on.
  if (!containers_.push(object)) return fail();
  ++level_;
  first_ = true;
  return true;
}

bool Writer::close(char bracket) {
  if (failed()) return false;
  // A close without an open still writes its bracket.
  if (containers_.depth() > 0) containers_.pop();
  if (level_ > 0) --level_;
  first_ = false;
  if (openPending_) {
    openPending_ = false;  // empty: closed on the opening line
    if (!appendByte(bracket)) return false;
  } else if (!writeLineBreak() || !writeIndentation() || !appendByte(bracket)) {
    return false;
  }
  // The outermost container is complete: its last bytes go out now, so a
  // refused write is reported by this call.
  return containers_.depth() > 0 || flush();
}

bool Writer::value(Utf8View name, const char* text, int32_t length) {
  return separator() && member(name, length > 0) && append(text, length);
}

// The index of the first byte at or after `i` that is written escaped, or
// `length`. Eight bytes at a time: the lowest marked byte of a word is the
// first such byte (a byte below 0x20, a quotation mark or a backslash).
static int32_t nextEscaped(const char* bytes, int32_t i, int32_t length) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    memcpy(&word, bytes + i, 8);
    uint64_t quote = word ^ (kOnes * '"'), backslash = word ^ (kOnes * '\\');
    uint64_t marks =
        (((word - kOnes * 0x20) & ~word) | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash)) & kHighs;
    if (marks) return i + (__builtin_ctzll(marks) >> 3);
  }
  for (; i < length; ++i)
    if (kEscapes.escape[static_cast<unsigned char>(bytes[i])]) return i;
  return length;
}

bool Writer::escaped(const char* bytes, int32_t length) {
  int32_t start = 0;
  for (int32_t i = nextEscaped(bytes, 0, length); i < length; i = nextEscaped(bytes, i + 1, length)) {
    char escape = kEscapes.escape[static_cast<unsigned char>(bytes[i])];
    if (!append(bytes + start, i - start)) return false;
    start = i + 1;
    char sequence[6] = {'\\', escape};
    int32_t size = 2;
    if (escape == 'u') {
      static const char kHex[] = "0123456789ABCDEF";
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      sequence[2] = '0';
      sequence[3] = '0';
      sequence[4] = kHex[c >> 4];
      sequence[5] = kHex[c & 15];
      size = 6;
    }
    if (!append(sequence, size)) return false;
  }
  return append(bytes + start, length - start);
}

bool Writer::setString(Utf8View name, Utf8View text) {
  if (failed()) return false;
  // An empty string in an array or at the top has no indentation.
  return separator() && member(name, text.length > 0) && appendByte('"') && escaped(text.bytes, text.length) &&
         appendByte('"');
}

bool Writer::setBool(Utf8View name, bool flag) {
  if (failed()) return false;
  return flag ? value(name, "true", 4) : value(name, "false", 5);
}

bool Writer::setNull(Utf8View name) {
  if (failed()) return false;
  return value(name, "null", 4);
}

bool Writer::setInt(Utf8View name, int64_t number) {
  if (failed()) return false;
  char text[24];
  char* end = std::to_chars(text, text + sizeof text, number).ptr;
  return value(name, text, static_cast<int32_t>(end - text));
}

// The shortest digits that read back to the same double, laid out as
// Python's repr lays a float out (what its json module and so most JSON
// users see): positional for decimal exponents from -4 to 15, with ".0"
// when integral; else d.ddde+XX with at least two exponent digits.
static int32_t formatShortest(double number, char* out) {
  char sci[40];
  char* end = std::to_chars(sci, sci + sizeof sci, number, std::chars_format::scientific).ptr;
  const char* p = sci;
  char* o = out;
  if (*p == '-') *o++ = *p++;
  char digits[24];
  int32_t count = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits[count++] = *p;
  int32_t exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
  if (exponent >= -4 && exponent < 16) {
    if (exponent < 0) {
      *o++ = '0';
      *o++ = '.';
      for (int32_t i = -1; i > exponent; --i) *o++ = '0';
      for (int32_t i = 0; i < count; ++i) *o++ = digits[i];
    } else {
      for (int32_t i = 0; i <= exponent; ++i) *o++ = i < count ? digits[i] : '0';
      *o++ = '.';
      if (count <= exponent + 1) *o++ = '0';
      for (int32_t i = exponent + 1; i < count; ++i) *o++ = digits[i];
    }
  } else {
    *o++ = digits[0];
    if (count > 1) {
      *o++ = '.';
      for (int32_t i = 1; i < count; ++i) *o++ = digits[i];
    }
    *o++ = 'e';
    *o++ = exponent < 0 ? '-' : '+';
    int32_t magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) *o++ = '0';
    o = std::to_chars(o, out + kNumberFieldBytes, magnitude).ptr;
  }
  *o = 0;
  return static_cast<int32_t>(o - out);
}

int32_t Writer::formatFloat(double number, char* out, bool shortest) {
  // JSON has no NaN or infinity.
  if (!isfinite(number)) {
    memcpy(out, "null", 5);
    return 4;
  }
  if (shortest) return formatShortest(number, out);
  // std::to_chars with a precision formats as printf does ("%.1f",
  // "%.50g", "%.17g"), in the "C" locale whatever the process has set.
  std::to_chars_result result{};
  if (number == floor(number)) {
    result = std::to_chars(out, out + kNumberField, number, std::chars_format::fixed, 1);
    if (result.ec != std::errc())
      result = std::to_chars(out, out + kNumberField, number, std::chars_format::general, 17);
  } else {
    result = std::to_chars(out, out + kNumberField, number, std::chars_format::general, 50);
  }
  *result.ptr = 0;
  return static_cast<int32_t>(result.ptr - out);
}

bool Writer::setFloat(Utf8View name, double number) {
  if (failed()) return false;
  char text[kNumberField + 1];
  int32_t length = formatFloat(number, text, shortest_);
  return value(name, text, length);
}

}  // namespace ryx::text::json

// A handler that writes JSON text to the caller's stream.
RYXTEXT_API IAttributeHandler* JsonStringify(IStream* stream, int32_t flags) {
  if (!stream) return nullptr;
  return ryx::WriterHandlerOf<ryx::text::json::Writer>::create(stream, flags);
}
