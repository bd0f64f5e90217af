// ryxtext --man: the manual page from the command table (see man_page.h).
#include "man_page.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "command.h"
#include "unicode.h"

namespace tool {

const char kOperandRules[] =
    "TEXT arguments are UTF-8; \"-\" reads them from standard input. Commands that\n"
    "read a FILE read standard input when it is \"-\" or missing. \"--\" ends the\n"
    "options: every argument after it is an operand.\n";
const char kExitStatusRules[] =
    "Exit status: 0 on success, 1 when the input cannot be processed, 2 on a usage\n"
    "error.\n";

namespace {

// `text` as roff text: backslashes and minus signs escaped, a line that
// would begin with a control character ("." or "'") guarded by "\&", and
// each character beyond ASCII (the help texts are UTF-8) as groff's
// \[uXXXX], since troff reads its input as Latin-1.
std::string roff(std::string_view text) {
  std::string out;
  bool lineStart = true;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (static_cast<unsigned char>(c) >= 0x80) {
      unicode::Utf8Step step = unicode::decodeUtf8(reinterpret_cast<const uint8_t*>(text.data()) + i, text.size() - i);
      char32_t code = step.result == unicode::Utf8Result::kOk ? step.codePoint : unicode::kReplacement;
      i += static_cast<size_t>(step.length) - 1;
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\[u%04X]", static_cast<unsigned>(code));
      out += escape;
    } else if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

// Joins the lines of `text` into one paragraph (for filled text).
std::string paragraph(std::string_view text) {
  std::string out(text);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  for (char& c : out)
    if (c == '\n') c = ' ';
  return roff(out) + "\n";
}

}  // namespace

std::string manPage(const char* version) {
  std::string page;
  page += ".\\\" Made by `ryxtext --man` from the tool's command table and help texts;\n";
  page += ".\\\" edit those (tools/ryxtext/), not this page.\n";
  page += ".TH RYXTEXT 1 \"\" \"ryxtext " + roff(version) + "\" \"User Commands\"\n";
  page += ".SH NAME\nryxtext \\- the command\\-line face of the ryxtext text library\n";
  page += ".SH SYNOPSIS\n.nf\n";
  page += "\\fBryxtext\\fR \\fICOMMAND\\fR [\\fIARGS\\fR...]\n";
  page += "\\fBryxtext\\fR \\fICOMMAND\\fR \\fB\\-\\-help\\fR\n";
  page += "\\fBryxtext \\-\\-help\\fR | \\fB\\-\\-version\\fR\n.fi\n";
  page += ".SH DESCRIPTION\n" + paragraph(kOperandRules);
  page += ".PP\nThe commands:\n";
  for (const Command* command : commands()) {
    page += ".SS \"" + roff(command->name) + "\"\n";
    page += ".B ryxtext " + roff(command->name) + "\n" + roff(command->usage) + "\n.br\n";
    page += paragraph(command->summary);
    if (*command->details) page += ".PP\n.RS\n.nf\n" + roff(command->details) + ".fi\n.RE\n";
  }
  page += ".SH \"EXIT STATUS\"\n" + paragraph(kExitStatusRules);
  page += ".SH \"SEE ALSO\"\n";
  page += "The README in the package's documentation folder (share/doc/ryxtext), which also\n";
  page += "describes the library the tool is built on.\n";
  return page;
}

}  // namespace tool
