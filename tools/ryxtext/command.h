// The frame of the ryxtext tool: what a command is, the table of them, and
// the one shape of every message. The tool uses the library only through
// its public headers and exports, as any other module would.
//
// Adding a command: write its file (`NAME_command.cc`, or `GROUP_commands.cc`
// for several), define `extern const Command kNameCommand = {...};` there,
// and add one line `COMMAND(kNameCommand)` to command_list.inc.
#ifndef RYXTEXT_TOOL_COMMAND_H_
#define RYXTEXT_TOOL_COMMAND_H_

#include <string>
#include <string_view>
#include <vector>

namespace tool {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // the input could not be processed
constexpr int kExitUsage = 2;    // the command line is wrong

struct Command {
  const char* name;     // as typed after "ryxtext"
  const char* usage;    // the arguments, for the usage line
  const char* summary;  // one line of at most 60 columns for the list in `ryxtext --help`
  // The rest of `ryxtext NAME --help`: one line per option or rule, each
  // under 80 columns, every line ending in "\n"; "" when there is nothing.
  const char* details;
  // Runs with the arguments after the command name. Returns an exit code.
  int (*run)(const std::vector<std::string_view>& args);
};

// Every command, in the order `ryxtext --help` lists them.
const std::vector<const Command*>& commands();

// The command running now: main sets it before the command's `run`, and
// every message below names it.
void setCurrentCommand(const Command* command);

// Prints "ryxtext: COMMAND: <message>" on standard error; returns
// kExitFailure.
int fail(std::string_view message);
// The same shape for a message that does not end the command.
void warn(std::string_view message);
// Prints "ryxtext: COMMAND: <message>", the command's usage line and where
// to find more on standard error; returns kExitUsage.
int usageError(std::string_view message);

// Writes to standard output; false when the write failed.
bool writeOut(std::string_view bytes);

}  // namespace tool

#endif  // RYXTEXT_TOOL_COMMAND_H_
