// ryxtext crc32: the CRC-32 of files, as zlib computes it.
#include <ryxtext/transform.h>

#include <cinttypes>
#include <cstdio>

#include "arguments.h"
#include "command.h"
#include "input_file.h"

namespace tool {
namespace {

int runCrc32(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {});
  if (!parsed.error.empty()) return usageError(parsed.error);
  std::vector<std::string_view> paths = parsed.operands;
  if (paths.empty()) paths.push_back("-");
  // One bad file does not end the run: the rest are still printed, and the exit code remembers the
  // failure.
  int status = kExitOk;
  static uint8_t block[65536];
  for (std::string_view path : paths) {
    InputFile input;
    if (!input.open(path)) {
      status = kExitFailure;
      continue;
    }
    // Each block continues from the CRC of the one before, so the result covers the whole file:
    // "123456789" prints cbf43926. An empty file never enters the loop and prints 00000000.
    uint32_t crc = 0;
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, input.file())) > 0)
      crc = Crc32(block, static_cast<uint32_t>(got), crc);
    // fread returns 0 at the end and on an error alike; without this test the CRC of a partly read
    // file would be printed.
    if (std::ferror(input.file())) {
      status = fail(input.label() + ": read error");
      continue;
    }
    std::printf("%08" PRIx32 "  %s\n", crc, std::string(path).c_str());
  }
  return status;
}

}  // namespace

extern const Command kCrc32Command = {"crc32", "[FILE...]", "print the CRC-32 of each FILE and its name",
                                      "The CRC-32 is zlib's, printed as eight hex digits.\n", runCrc32};

}  // namespace tool
