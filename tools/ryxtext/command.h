// The frame of the ryxtext tool: the command table and the helpers every
// command shares. The tool uses the library only through its public headers
// and exports, as any other module would.
#ifndef RYXTEXT_TOOL_COMMAND_H_
#define RYXTEXT_TOOL_COMMAND_H_

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class String;

namespace tool {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // the input could not be processed
constexpr int kExitUsage = 2;    // the command line is wrong

struct Command {
  const char* name;     // as typed after "ryxtext"
  const char* usage;    // arguments, for the usage line
  const char* summary;  // one line for --help
  // Runs with the arguments after the command name. Returns an exit code.
  int (*run)(const std::vector<std::string_view>& args);
};

// Every command, in the order --help lists them.
const std::vector<const Command*>& commands();

// Prints "ryxtext: <message>" on standard error; returns kExitFailure.
int fail(const std::string& message);
// Prints the message and the command's usage line on standard error;
// returns kExitUsage.
int usageError(const Command& command, const std::string& message);

// The arguments split into options (starting with "--", or "-" plus a
// letter) and operands ("-" alone is an operand: standard input).
// `valued` lists the options that take a value ("--level 5" or
// "--level=5").
struct ParsedArgs {
  std::vector<std::string_view> operands;
  std::vector<std::pair<std::string_view, std::string_view>> options;
  std::string error;  // set when an option lacks its value or is unknown

  bool has(std::string_view name) const;
  // The value of `name`, or `fallback` when absent.
  std::string_view value(std::string_view name, std::string_view fallback) const;
};
ParsedArgs parseArgs(const std::vector<std::string_view>& args, const std::vector<std::string_view>& flags,
                     const std::vector<std::string_view>& valued);

// A FILE operand: "-" or an empty path is standard input. Closes what it
// opened. Thread safety: one thread.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();
  // False with "<prefix><path>: <reason>" on standard error when the file
  // cannot be opened.
  bool open(std::string_view path, const std::string& prefix = {});
  std::FILE* file() const { return file_; }
  // For messages: the path, or "standard input".
  std::string label() const { return name_ == "-" ? "standard input" : name_; }

 private:
  std::FILE* file_ = nullptr;
  std::string name_;
};

// Reads a whole file ("-": standard input) into `out`. False with a message
// on standard error when it cannot be read.
bool readWhole(std::string_view path, std::string& out);

// A TEXT operand: the argument itself as UTF-8, or standard input when it
// is "-" (one trailing newline removed).
bool readTextOperand(std::string_view operand, std::string& out);

// Loads a TEXT operand (see readTextOperand) into a String value. False with
// a message on standard error and the exit code in `status` when it cannot
// be read, is not valid UTF-8, or memory runs out.
bool loadText(const Command& command, std::string_view operand, String& text, int& status);

// Strict UTF-8 to UTF-16; fails on malformed input.
bool utf8ToUtf16(std::string_view in, std::u16string& out);
// The text as UTF-8, through the string's own conversion (at most three
// bytes per UTF-16 unit). False when it fails.
bool toUtf8(const String& text, std::string& out);

// Writes to standard output; false when the write failed.
bool writeOut(std::string_view bytes);

}  // namespace tool

#endif  // RYXTEXT_TOOL_COMMAND_H_
