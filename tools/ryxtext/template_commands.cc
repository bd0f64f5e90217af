// The template commands: `format` fills a template with arguments, `scan`
// reads arguments back out of a text.
#include <ryxtext/strings.h>

#include <cinttypes>
#include <string>
#include <vector>

#include "command.h"
#include "text_operand.h"

namespace tool {
namespace {

// Placeholders %(1) to %(kMaxArguments) can be scanned.
constexpr int32_t kMaxArguments = 99;

// The formatter interface of a string value's object, or null.
IStringFormatter* formatterOf(const String& value) {
  void* formatter = nullptr;
  if (!value.get() || value->queryInterface(IStringFormatter::iid, &formatter) != kResultOk) return nullptr;
  return static_cast<IStringFormatter*>(formatter);
}

// The operands, without one leading "--" (which lets a TEMPLATE begin
// with "-").
std::vector<std::string_view> operandsOf(const std::vector<std::string_view>& args) {
  std::vector<std::string_view> operands(args);
  if (!operands.empty() && operands.front() == "--") operands.erase(operands.begin());
  return operands;
}

int runFormat(const std::vector<std::string_view>& args) {
  std::vector<std::string_view> operands = operandsOf(args);
  if (operands.empty()) return usageError("expected a TEMPLATE");
  String format;
  int status = kExitOk;
  if (!loadText(operands[0], format, status)) return status;
  // Each argument's string stays alive in `texts` while the variants refer
  // to it without a reference.
  std::vector<String> texts(operands.size() - 1);
  std::vector<Variant> variants(operands.size() - 1);
  for (size_t i = 1; i < operands.size(); ++i) {
    std::u16string units;
    if (!utf8ToUtf16(operands[i], units)) return fail("ARG " + std::to_string(i) + " is not valid UTF-8");
    if (!units.empty() && texts[i - 1].assign(units.c_str(), static_cast<int32_t>(units.size())) != kResultOk)
      return fail("out of memory");
    variants[i - 1].type = kVariantEmpty;
    variants[i - 1].intValue = 0;
    ParseVariantString(variants[i - 1], texts[i - 1]);
  }
  if (format.isEmpty()) return writeOut("\n") ? kExitOk : kExitFailure;
  String out;
  if (!out.unshare()) return fail("out of memory");
  IStringFormatter* formatter = formatterOf(out);
  if (!formatter) return fail("the string offers no formatter");
  tresult result = formatter->appendFormat(format.get(), variants.data(), static_cast<int32_t>(variants.size()));
  formatter->release();
  if (result == kResultFalse)
    return fail(
        "format: TEMPLATE cannot be filled (a \"%\" without \"(\" and \")\", an argument number out of range, or a "
        "number too long to print)");
  if (result != kResultOk) return fail("formatting failed");
  std::string utf8;
  if (!toUtf8(out, utf8)) return fail("the result cannot be converted to UTF-8");
  return writeOut(utf8 + "\n") ? kExitOk : kExitFailure;
}

int runScan(const std::vector<std::string_view>& args) {
  std::vector<std::string_view> operands = operandsOf(args);
  if (operands.size() != 2) return usageError("expected TEMPLATE and TEXT");
  if (operands[0] == "-" && operands[1] == "-") return usageError("only one operand can be \"-\"");
  String format, text;
  int status = kExitOk;
  if (!loadText(operands[0], format, status) || !loadText(operands[1], text, status)) return status;
  if (!text.unshare()) return fail("out of memory");  // a string of its own, even when empty
  Variant variants[kMaxArguments];
  for (Variant& variant : variants) {
    variant.type = kVariantEmpty;
    variant.intValue = 0;
  }
  IStringFormatter* formatter = formatterOf(text);
  if (!formatter) return fail("the string offers no formatter");
  int32_t filled = formatter->scanFormat(format.get(), variants, kMaxArguments);
  formatter->release();
  std::string report = "filled: " + std::to_string(filled) + "\n";
  bool converted = true;
  for (int32_t i = 0; i < kMaxArguments; ++i) {
    Variant& variant = variants[i];
    char line[128];
    switch (variant.kind()) {
      case kVariantInt:
        std::snprintf(line, sizeof line, "%" PRId32 ": int %" PRId64 "\n", i + 1, variant.intValue);
        report += line;
        break;
      case kVariantFloat:
        std::snprintf(line, sizeof line, "%" PRId32 ": float %.17g\n", i + 1, variant.floatValue);
        report += line;
        break;
      case kVariantString: {
        String value(variant.string);
        std::string utf8;
        converted = (value.isEmpty() || toUtf8(value, utf8)) && converted;
        report += std::to_string(i + 1) + ": string " + utf8 + "\n";
        break;
      }
      default:
        break;
    }
    variant.clear();
  }
  if (!converted) return fail("a string argument cannot be converted to UTF-8");
  return writeOut(report) ? kExitOk : kExitFailure;
}

}  // namespace

extern const Command kFormatCommand = {"format", "TEMPLATE [ARG...]", "fill the placeholders of TEMPLATE with the ARGs",
                                       "Placeholders: %(1) the first ARG as it reads, %int(2:3) a number in at\n"
                                       "least 3 digits, %hex(1:4) in hex, %float(1:2) with 2 decimals,\n"
                                       "%string(1) as text, %% a percent sign.\n"
                                       "An ARG that reads as a number is passed as that number, any other as text.\n"
                                       "Every argument is an operand; \"-\" as TEMPLATE reads standard input.\n",
                                       runFormat};

extern const Command kScanCommand = {"scan", "TEMPLATE TEXT", "read the values of TEXT back with TEMPLATE",
                                     "Prints \"filled: N\", then one line per value found: its placeholder\n"
                                     "number, its kind (int, float or string) and the value.\n",
                                     runScan};

}  // namespace tool
