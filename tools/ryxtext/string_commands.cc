// Commands over the string object.
#include <ryxtext/strings.h>

#include <cinttypes>

#include "command.h"

namespace tool {
namespace {

// Loads UTF-8 TEXT into a String value. False with a message on failure.
bool loadText(const Command& command, std::string_view operand, String& text, int& status) {
  std::string utf8;
  std::u16string units;
  if (!readTextOperand(operand, utf8)) {
    status = kExitFailure;
    return false;
  }
  if (!utf8ToUtf16(utf8, units)) {
    status = fail(std::string(command.name) + ": TEXT is not valid UTF-8");
    return false;
  }
  if (text.assign(units.c_str(), static_cast<int32_t>(units.size())) != kResultOk) {
    status = fail(std::string(command.name) + ": out of memory");
    return false;
  }
  return true;
}

int runStringInfo(const std::vector<std::string_view>& args);

}  // namespace

extern const Command kStringInfoCommand = {
    "string-info", "TEXT", "print the length of TEXT in UTF-16 units and whether it is empty", runStringInfo};

namespace {

int runStringInfo(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {});
  if (!parsed.error.empty()) return usageError(kStringInfoCommand, parsed.error);
  if (parsed.operands.size() != 1) return usageError(kStringInfoCommand, "expected one TEXT");
  String text;
  int status = kExitOk;
  if (!loadText(kStringInfoCommand, parsed.operands[0], text, status)) return status;
  std::printf("length: %" PRId32 "\nempty: %s\n", text->getLength(), text->isEmpty() ? "yes" : "no");
  return kExitOk;
}

}  // namespace
}  // namespace tool
