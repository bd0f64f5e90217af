#include "json_check.h"

#include <cstdio>
#include <vector>

#include "unicode.h"

namespace tool {
namespace {

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isHex(int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// One pass over the input; every step returns false once a problem is
// noted.
// Thread safety: one check.
class StrictChecker {
 public:
  StrictChecker(JsonInput& input, int32_t maxDepth) : in_(input), maxDepth_(maxDepth) {}

  JsonProblem run() {
    in_.skipWhitespace();
    if (in_.peek() == 0xEF && in_.offset() == 0) {
      fail("unexpected byte 0xEF (JSON has no byte-order mark)");
    } else if (in_.peek() < 0 && in_.offset() == 0 && !in_.failed()) {
      fail("no document (empty input)");
    } else if (document()) {
      if (!in_.skipWhitespace()) fail("data after the document");
    }
    if (in_.failed()) problem_ = {in_.offset(), "read error"};
    return problem_;
  }

 private:
  bool fail(std::string why) {
    problem_ = {in_.offset(), std::move(why)};
    return false;
  }
  bool unexpected() {
    int c = in_.peek();
    return fail(c < 0 ? "unexpected end of input" : unexpectedByte(c));
  }
  bool expect(int c) {
    if (in_.peek() != c) return unexpected();
    in_.skip();
    return true;
  }

  // The document, as a loop over the open containers (no recursion).
  bool document() {
    std::vector<char> open;  // '}' or ']' for each open container
    for (;;) {
      // A value.
      in_.skipWhitespace();
      int c = in_.peek();
      if (c == '{' || c == '[') {
        if (static_cast<int32_t>(open.size()) >= maxDepth_)
          return fail("nesting deeper than " + std::to_string(maxDepth_) + " levels");
        in_.skip();
        open.push_back(c == '{' ? '}' : ']');
        in_.skipWhitespace();
        if (in_.peek() == open.back()) {
          in_.skip();
          open.pop_back();
        } else {
          if (c == '{' && !member()) return false;
          continue;
        }
      } else if (!scalar(c)) {
        return false;
      }
      // After a value: the next element or member, or the ends of
      // containers.
      for (;;) {
        if (open.empty()) return true;
        in_.skipWhitespace();
        c = in_.peek();
        if (c == ',') {
          in_.skip();
          if (open.back() == '}' && !member()) return false;
          break;
        }
        if (c != open.back()) return unexpected();
        in_.skip();
        open.pop_back();
      }
    }
  }

  // A member's name and colon; the value follows.
  bool member() {
    in_.skipWhitespace();
    if (in_.peek() != '"') return unexpected();
    if (!string()) return false;
    in_.skipWhitespace();
    return expect(':');
  }

  bool scalar(int c) {
    if (c == '"') return string();
    if (c == '-' || isDigit(c)) return number();
    const char* word = c == 't' ? "true" : c == 'f' ? "false" : c == 'n' ? "null" : nullptr;
    if (!word) return unexpected();
    for (const char* p = word; *p; ++p)
      if (!expect(*p)) return false;
    return true;
  }

  bool digits() {
    if (!isDigit(in_.peek())) return unexpected();
    while (isDigit(in_.peek())) in_.skip();
    return true;
  }

  bool number() {
    if (in_.peek() == '-') in_.skip();
    if (in_.peek() == '0') {
      in_.skip();  // a digit after it is refused by what follows the value
    } else if (!digits()) {
      return false;
    }
    if (in_.peek() == '.') {
      in_.skip();
      if (!digits()) return false;
    }
    if (in_.peek() == 'e' || in_.peek() == 'E') {
      in_.skip();
      if (in_.peek() == '+' || in_.peek() == '-') in_.skip();
      if (!digits()) return false;
    }
    // What follows must end the value: a digit after a leading zero does not.
    if (isDigit(in_.peek())) return unexpected();
    return true;
  }

  bool string() {
    in_.skip();  // the opening quotation mark
    for (;;) {
      // Plain ASCII runs within the block at once.
      size_t count;
      const unsigned char* p = in_.rest(&count);
      size_t plain = 0;
      while (plain < count && p[plain] >= 0x20 && p[plain] < 0x80 && p[plain] != '"' && p[plain] != '\\') ++plain;
      in_.skip(plain);
      int c = in_.peek();
      if (c < 0) return unexpected();
      if (c == '"') {
        in_.skip();
        return true;
      }
      if (c == '\\') {
        in_.skip();
        int e = in_.peek();
        if (e == 'u') {
          in_.skip();
          for (int i = 0; i < 4; ++i) {
            if (!isHex(in_.peek())) return unexpected();
            in_.skip();
          }
        } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
          in_.skip();
        } else if (e < 0) {
          return unexpected();
        } else {
          return fail(e >= 0x21 && e < 0x7F ? std::string("unknown escape \\") + static_cast<char>(e)
                                            : "unknown escape: " + unexpectedByte(e));
        }
        continue;
      }
      if (c < 0x20) {
        char text[48];
        std::snprintf(text, sizeof text, "control character 0x%02X in a string", c);
        return fail(text);
      }
      if (c >= 0x80 && !utf8Character()) return false;
    }
  }

  // One well-formed UTF-8 character (the shortest form, no surrogate, at
  // most U+10FFFF) at the current byte, which is 0x80 or above.
  bool utf8Character() {
    // Byte by byte, as a character may cross the input's blocks (peek's -1
    // at the end is no byte of one).
    int64_t start = in_.offset();
    const unicode::Utf8Lead& grammar = unicode::utf8Lead(static_cast<uint8_t>(in_.peek()));
    if (grammar.length > 1) {
      in_.skip();
      int c = in_.peek();
      bool good = c >= grammar.low && c <= grammar.high;
      for (int i = 2; good && i < grammar.length; ++i) {
        in_.skip();
        c = in_.peek();
        good = c >= 0 && unicode::isUtf8Continuation(static_cast<uint8_t>(c));
      }
      if (good) {
        in_.skip();
        return true;
      }
    }
    problem_ = {start, "invalid UTF-8 in a string"};
    return false;
  }

  JsonInput& in_;
  int32_t maxDepth_;
  JsonProblem problem_;
};

}  // namespace

std::string unexpectedByte(int byte) {
  char text[48];
  if (byte >= 0x21 && byte < 0x7F) {
    std::snprintf(text, sizeof text, "unexpected character '%c'", byte);
  } else if (byte == 0) {
    std::snprintf(text, sizeof text, "unexpected zero byte");
  } else {
    std::snprintf(text, sizeof text, "unexpected byte 0x%02X", byte);
  }
  return text;
}

JsonProblem checkStrictJson(JsonInput& input, int32_t maxDepth) { return StrictChecker(input, maxDepth).run(); }

}  // namespace tool
