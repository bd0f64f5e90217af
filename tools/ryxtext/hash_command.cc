// ryxtext hash: the 8-bit text hash that keys the library's constant and
// translation tables.
#include <ryxtext/strings.h>

#include <string>

#include "arguments.h"
#include "command.h"
#include "text_operand.h"

namespace tool {
namespace {

// Text goes from the single operand to `bytes`, then to the hash; each step that fails ends the
// command.
int runHash(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() != 1) return usageError("expected one TEXT");
  std::string bytes;
  if (!readTextOperand(parsed.operands[0], bytes)) return kExitFailure;
  // HashCString gets no length and stops at the first NUL, so "ab\0cd" would give the hash of
  // "ab"; such text is refused instead.
  if (bytes.find('\0') != std::string::npos) return fail("TEXT holds a NUL byte");
  return writeOut(std::to_string(HashCString(bytes.c_str())) + "\n") ? kExitOk : kExitFailure;
}

}  // namespace

// A const at namespace scope has internal linkage by default; extern lets other source files refer
// to this command.
extern const Command kHashCommand = {"hash", "TEXT", "print the hash that keys the library's string tables",
                                     "The hash of the UTF-8 bytes of TEXT (0 to 2147483647) that the library's\n"
                                     "constant-string and translation tables are keyed by; for finding which\n"
                                     "bucket a key falls in, not for security or file checksums (see crc32).\n",
                                     runHash};

}  // namespace tool
