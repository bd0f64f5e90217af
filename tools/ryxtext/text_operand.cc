/*
 * Turns command operands into library strings and back. Bytes from the argument or standard input
 * must pass a strict UTF-8 check before the library converts them, so malformed input ends in a
 * message. One decoder serves both that check and the direct conversion to UTF-16.
 */
#include "text_operand.h"

#include <ryxtext/strings.h>

#include <climits>

#include "command.h"
#include "input_file.h"

namespace tool {

bool readTextOperand(std::string_view operand, std::string& out) {
  if (operand != "-") {
    out.assign(operand);
    return true;
  }
  if (!readWhole(operand, out)) return false;
  // LF goes first because in a CR LF ending it hides the CR. Only one line end is dropped: "a\n\n"
  // keeps its first LF.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return true;
}

namespace {

// Strict UTF-8: false on malformed input. Appends the UTF-16 units to *out
// when out is not null.
bool decodeUtf8(std::string_view in, std::u16string* out) {
  size_t i = 0;
  while (i < in.size()) {
    unsigned char lead = static_cast<unsigned char>(in[i]);
    uint32_t cp;
    size_t n;
    if (lead < 0x80) {
      cp = lead, n = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      cp = lead & 0x1F, n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      cp = lead & 0x0F, n = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      cp = lead & 0x07, n = 4;
    } else {
      return false;
    }
    // Must precede the loop below, which reads n - 1 bytes past the lead.
    if (i + n > in.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      unsigned char c = static_cast<unsigned char>(in[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static const uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // Indexed by sequence length, the minimum rejects overlong forms: E0 80 80 decodes to 0, below
    // 0x800.
    if (cp < kMinimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (!out) {
      // validating only
    } else if (cp >= 0x10000) {
      // 0xD7C0 is 0xD800 - (0x10000 >> 10), which folds in the 0x10000 offset: U+1F600 gives D83D
      // DE00.
      out->push_back(static_cast<char16_t>(0xD7C0 + (cp >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return true;
}

}  // namespace

// On failure out keeps the units decoded before the malformed sequence.
bool utf8ToUtf16(std::string_view in, std::u16string& out) {
  out.clear();
  return decodeUtf8(in, &out);
}

bool loadText(std::string_view operand, String& text, int& status) {
  std::string utf8;
  if (!readTextOperand(operand, utf8)) {
    status = kExitFailure;
    return false;
  }
  return loadUtf8(utf8, text, status);
}

bool loadUtf8(std::string_view utf8, String& text, int& status) {
  if (!decodeUtf8(utf8, nullptr)) {
    status = fail("TEXT is not valid UTF-8");
    return false;
  }
  // Validated here; converted by the library's own UTF-8 path.
  if (utf8.size() > INT32_MAX) {
    status = fail("TEXT is too long");
    return false;
  }
  text.clear();
  if (text.appendCString(kEncodingUtf8, utf8.data(), static_cast<int32_t>(utf8.size())) != kResultOk) {
    status = fail("out of memory");
    return false;
  }
  return true;
}

bool toUtf8(const String& text, std::string& out) {
  // A unit needs at most three bytes, a surrogate pair four for its two; the extra byte holds the
  // terminator.
  std::string buffer(static_cast<size_t>(text.length()) * 3 + 1, '\0');
  if (text->toCString(kEncodingUtf8, buffer.data(), static_cast<int32_t>(buffer.size())) != kResultOk) return false;
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  out = std::move(buffer);
  return true;
}

std::string escapedForLine(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      // Escaping the backslash too keeps a literal \n in the text distinct from a real newline.
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace tool
