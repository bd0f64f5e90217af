// ryxtext string-info: the length of a text in the string object's units.
#include <ryxtext/strings.h>

#include <cinttypes>
#include <cstdio>

#include "arguments.h"
#include "command.h"
#include "text_operand.h"

namespace tool {
namespace {

int runStringInfo(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() != 1) return usageError("expected one TEXT");
  String text;
  int status = kExitOk;
  // For the operand "-" the text comes from standard input without its final line end, so "abc"
  // and a newline count as 3. On failure status already holds the exit code to return.
  if (!loadText(parsed.operands[0], text, status)) return status;
  std::printf("length: %" PRId32 "\nempty: %s\n", text->getLength(), text->isEmpty() ? "yes" : "no");
  return kExitOk;
}

}  // namespace

// Without extern this const would be local to the file and could not be linked from elsewhere.
extern const Command kStringInfoCommand = {
    "string-info", "TEXT", "print the length of TEXT in UTF-16 units and if it is empty",
    "A character outside the Basic Multilingual Plane counts as two units.\n", runStringInfo};

}  // namespace tool
