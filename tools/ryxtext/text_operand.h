// TEXT operands: the argument itself as UTF-8, or standard input for "-";
// and the library's UTF-16 strings made from them and written as UTF-8.
#ifndef RYXTEXT_TOOL_TEXT_OPERAND_H_
#define RYXTEXT_TOOL_TEXT_OPERAND_H_

#include <string>
#include <string_view>

class String;

namespace tool {

// A TEXT operand: the argument itself, or standard input when it is "-"
// (one trailing newline removed).
bool readTextOperand(std::string_view operand, std::string& out);

// Loads a TEXT operand (see readTextOperand) into a String value. False with
// a message on standard error and the exit code in `status` when it cannot
// be read, is not valid UTF-8, or memory runs out.
bool loadText(std::string_view operand, String& text, int& status);
// The same for text already read.
bool loadUtf8(std::string_view utf8, String& text, int& status);

// The text as UTF-8, through the string's own conversion (at most three
// bytes per UTF-16 unit). False when it fails.
bool toUtf8(const String& text, std::string& out);

// A text on a line of its own, its line structure visible: backslash, tab,
// CR and LF as \\, \t, \r and \n.
std::string escapedForLine(std::string_view utf8);

}  // namespace tool

#endif  // RYXTEXT_TOOL_TEXT_OPERAND_H_
