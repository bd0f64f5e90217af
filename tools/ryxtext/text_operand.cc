#include "text_operand.h"

#include <ryxtext/strings.h>

#include <climits>

#include "command.h"
#include "input_file.h"
#include "unicode.h"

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

bool loadText(std::string_view operand, String& text, int& status) {
  std::string utf8;
  if (!readTextOperand(operand, utf8)) {
    status = kExitFailure;
    return false;
  }
  return loadUtf8(utf8, text, status);
}

bool loadUtf8(std::string_view utf8, String& text, int& status) {
  if (!unicode::isUtf8(utf8)) {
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
