// FILE operands: a path, or "-" for standard input.
#ifndef RYXTEXT_TOOL_INPUT_FILE_H_
#define RYXTEXT_TOOL_INPUT_FILE_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace tool {

// A FILE operand: "-" or an empty path is standard input. Closes what it
// opened. Thread safety: one thread.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();
  // False with "ryxtext: COMMAND: <path>: <reason>" on standard error when
  // the file cannot be opened or is a directory.
  bool open(std::string_view path);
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

}  // namespace tool

#endif  // RYXTEXT_TOOL_INPUT_FILE_H_
