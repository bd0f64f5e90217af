// The manual page ryxtext(1), made from the command table and the help
// texts that `ryxtext --help` and `ryxtext COMMAND --help` print, so that
// the page cannot say anything the tool does not. The build runs
// `ryxtext --man` to write it (tools/ryxtext/CMakeLists.txt).
#ifndef RYXTEXT_TOOL_MAN_PAGE_H_
#define RYXTEXT_TOOL_MAN_PAGE_H_

#include <string>

namespace tool {

// The rules that `ryxtext --help` prints before and after its list of
// commands, one line each under 80 columns, every line ending in "\n".
extern const char kOperandRules[];
extern const char kExitStatusRules[];

// The page in man(7) roff, for `version`.
std::string manPage(const char* version);

}  // namespace tool

#endif  // RYXTEXT_TOOL_MAN_PAGE_H_
