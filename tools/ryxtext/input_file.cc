/*
 * Resolves a FILE operand to a stdio stream, borrowing stdin or opening a path, and can drain it
 * into a string: readWhole goes through InputFile::open, which prints its own failure, and leaves
 * closing to the destructor.
 */
#include "input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "command.h"

namespace tool {

InputFile::~InputFile() {
  if (file_ && file_ != stdin) std::fclose(file_);
}

bool InputFile::open(std::string_view path) {
  name_ = path.empty() ? "-" : std::string(path);
  file_ = name_ == "-" ? stdin : std::fopen(name_.c_str(), "rb");
  // errno is saved at once, before fstat or fclose can change it.
  int error = file_ ? 0 : errno;
  // fopen opens a directory for reading; its first read would fail.
  struct stat status;
  if (file_ && fstat(fileno(file_), &status) == 0 && S_ISDIR(status.st_mode)) error = EISDIR;
  if (error == 0) return true;
  if (file_ && file_ != stdin) std::fclose(file_);
  file_ = nullptr;
  fail(label() + ": " + std::strerror(error));
  return false;
}

bool readWhole(std::string_view path, std::string& out) {
  out.clear();
  InputFile input;
  if (!input.open(path)) return false;
  char block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, input.file())) > 0) out.append(block, got);
  bool ok = !std::ferror(input.file());
  if (!ok) fail(input.label() + ": read error");
  return ok;
}

}  // namespace tool
