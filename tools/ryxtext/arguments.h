// The command line of one command, split into options and operands the way
// the coreutils read theirs.
#ifndef RYXTEXT_TOOL_ARGUMENTS_H_
#define RYXTEXT_TOOL_ARGUMENTS_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tool {

// The arguments split into options (starting with "--", or "-" plus a
// letter) and operands. "-" alone is an operand (standard input) and every
// argument after "--" is one. `valued` lists the options that take a
// value: "--level 5", "--level=5", and for a one-letter option "-w 5" or
// "-w5". One-letter flags may be grouped ("-dc" is "-d -c").
struct ParsedArgs {
  std::vector<std::string_view> operands;
  std::vector<std::pair<std::string_view, std::string_view>> options;
  std::string error;  // set when an option lacks its value or is unknown

  bool has(std::string_view name) const;
  // The value of `name` (the last one given), or `fallback` when absent.
  std::string_view value(std::string_view name, std::string_view fallback) const;
};
ParsedArgs parseArgs(const std::vector<std::string_view>& args, const std::vector<std::string_view>& flags,
                     const std::vector<std::string_view>& valued);

// Whether `args` ask for help: "--help" before any "--".
bool asksForHelp(const std::vector<std::string_view>& args);

}  // namespace tool

#endif  // RYXTEXT_TOOL_ARGUMENTS_H_
