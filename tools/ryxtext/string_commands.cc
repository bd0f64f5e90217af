// Commands over the string object.
#include <ryxtext/strings.h>

#include <cinttypes>

#include "command.h"

namespace tool {
namespace {

// Declared ahead because the command table below stores its address, while its body passes that
// same table entry to usageError and loadText.
int runStringInfo(const std::vector<std::string_view>& args);

}  // namespace

// A namespace-scope const has internal linkage by default; extern lets other source files link to
// it.
extern const Command kStringInfoCommand = {
    "string-info", "TEXT", "print the length of TEXT in UTF-16 units and whether it is empty", runStringInfo};

namespace {

int runStringInfo(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {});
  if (!parsed.error.empty()) return usageError(kStringInfoCommand, parsed.error);
  if (parsed.operands.size() != 1) return usageError(kStringInfoCommand, "expected one TEXT");
  String text;
  int status = kExitOk;
  // On failure loadText has already put the exit code in status.
  if (!loadText(kStringInfoCommand, parsed.operands[0], text, status)) return status;
  std::printf("length: %" PRId32 "\nempty: %s\n", text->getLength(), text->isEmpty() ? "yes" : "no");
  return kExitOk;
}

}  // namespace
}  // namespace tool
