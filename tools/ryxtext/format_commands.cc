// The number and template commands: `format` fills a template with
// arguments, `scan` reads arguments back out of a text, `hash` prints the
// 8-bit hash of the constant tables.
#include <ryxtext/strings.h>

#include <cinttypes>
#include <string>
#include <vector>

#include "command.h"

namespace tool {
namespace {

// Placeholders %(1) to %(kMaxArguments) can be scanned.
constexpr int32_t kMaxArguments = 99;

// Declared ahead because the command objects below need these addresses, while the function bodies
// in turn name the command objects.
int runFormat(const std::vector<std::string_view>& args);
int runScan(const std::vector<std::string_view>& args);
int runHash(const std::vector<std::string_view>& args);

}  // namespace

extern const Command kFormatCommand = {
    "format", "TEMPLATE [ARG...]",
    "fill TEMPLATE (%(1), %int(2:3), %hex(1:4), %float(1:2), %string(1), %% for %) with the ARGs; an ARG that reads "
    "as a number is passed as that number, any other as a string; every argument is an operand (\"-\" as TEMPLATE: "
    "standard input)",
    runFormat};

extern const Command kScanCommand = {
    "scan", "TEMPLATE TEXT",
    "read TEXT with TEMPLATE and print the number of arguments filled, then one line per filled argument: its "
    "number, its kind (int, float, string) and its value",
    runScan};

extern const Command kHashCommand = {"hash", "TEXT", "print HashCString of the UTF-8 bytes of TEXT (0 to 2147483647)",
                                     runHash};

namespace {

// The formatter interface of a string value's object, or null.
IStringFormatter* formatterOf(const String& value) {
  // A value without an object has no formatter, so both callers run unshare() on their string
  // first. The reference obtained here passes to the caller, who has to release it.
  void* formatter = nullptr;
  if (!value.get() || value->queryInterface(IStringFormatter::iid, &formatter) != kResultOk) return nullptr;
  return static_cast<IStringFormatter*>(formatter);
}

// The operands, without one leading "--" (which lets a TEMPLATE begin
// with "-").
std::vector<std::string_view> operandsOf(const std::vector<std::string_view>& args) {
  std::vector<std::string_view> operands(args);
  // Only the first "--" goes; a second one stays as an operand. Nothing else is treated as an
  // option, so an ARG such as "-5" needs no "--" before it.
  if (!operands.empty() && operands.front() == "--") operands.erase(operands.begin());
  return operands;
}

int runFormat(const std::vector<std::string_view>& args) {
  std::vector<std::string_view> operands = operandsOf(args);
  if (operands.empty()) return usageError(kFormatCommand, "expected a TEMPLATE");
  String format;
  int status = kExitOk;
  if (!loadText(kFormatCommand, operands[0], format, status)) return status;
  // Each argument's string stays alive in `texts` while the variants refer
  // to it without a reference.
  std::vector<String> texts(operands.size() - 1);
  // Both vectors get their final size at once, so no string moves while a variant refers to it.
  // Operand i fills slot i - 1, as operand 0 is the TEMPLATE.
  std::vector<Variant> variants(operands.size() - 1);
  for (size_t i = 1; i < operands.size(); ++i) {
    std::u16string units;
    if (!utf8ToUtf16(operands[i], units)) return fail("format: ARG " + std::to_string(i) + " is not valid UTF-8");
    // An empty ARG skips the assignment but still gets its variant, so the ARGs after it keep
    // their numbers.
    if (!units.empty() && texts[i - 1].assign(units.c_str(), static_cast<int32_t>(units.size())) != kResultOk)
      return fail("format: out of memory");
    variants[i - 1].type = kVariantEmpty;
    variants[i - 1].intValue = 0;
    ParseVariantString(variants[i - 1], texts[i - 1]);
  }
  // An empty TEMPLATE gives an empty line without using the formatter, though the ARGs have been
  // checked by then.
  if (format.isEmpty()) return writeOut("\n") ? kExitOk : kExitFailure;
  String out;
  if (!out.unshare()) return fail("format: out of memory");
  IStringFormatter* formatter = formatterOf(out);
  if (!formatter) return fail("format: the string offers no formatter");
  tresult result = formatter->appendFormat(format.get(), variants.data(), static_cast<int32_t>(variants.size()));
  // Released before the result is looked at, so the returns below need no cleanup; `out` still
  // holds the string.
  formatter->release();
  if (result == kResultFalse)
    return fail(
        "format: TEMPLATE cannot be filled (a \"%\" without \"(\" and \")\", an argument number out of range, or a "
        "number too long to print)");
  if (result != kResultOk) return fail("format: formatting failed");
  std::string utf8;
  if (!toUtf8(out, utf8)) return fail("format: the result cannot be converted to UTF-8");
  return writeOut(utf8 + "\n") ? kExitOk : kExitFailure;
}

int runScan(const std::vector<std::string_view>& args) {
  std::vector<std::string_view> operands = operandsOf(args);
  if (operands.size() != 2) return usageError(kScanCommand, "expected TEMPLATE and TEXT");
  // Standard input can be read to its end only once, so it cannot supply both operands.
  if (operands[0] == "-" && operands[1] == "-") return usageError(kScanCommand, "only one operand can be \"-\"");
  String format, text;
  int status = kExitOk;
  // TEXT is loaded only after TEMPLATE has succeeded, so `status` belongs to the operand that
  // failed.
  if (!loadText(kScanCommand, operands[0], format, status) || !loadText(kScanCommand, operands[1], text, status))
    return status;
  if (!text.unshare()) return fail("scan: out of memory");  // a string of its own, even when empty
  Variant variants[kMaxArguments];
  // Slots start out empty so that the loop below can tell the filled ones from those scanFormat
  // left alone.
  for (Variant& variant : variants) {
    variant.type = kVariantEmpty;
    variant.intValue = 0;
  }
  IStringFormatter* formatter = formatterOf(text);
  if (!formatter) return fail("scan: the string offers no formatter");
  int32_t filled = formatter->scanFormat(format.get(), variants, kMaxArguments);
  formatter->release();
  std::string report = "filled: " + std::to_string(filled) + "\n";
  bool converted = true;
  // Looks at every slot instead of the first `filled` ones, since a filled slot may follow empty
  // ones: if only variants[2] has a value, the single line printed starts with "3:".
  for (int32_t i = 0; i < kMaxArguments; ++i) {
    Variant& variant = variants[i];
    // Only numbers go through this buffer: the longest int line, "99: int -9223372036854775808"
    // with its newline, takes 29 characters. Strings have no such limit and are appended to
    // `report` directly.
    char line[128];
    switch (variant.kind()) {
      case kVariantInt:
        std::snprintf(line, sizeof line, "%" PRId32 ": int %" PRId64 "\n", i + 1, variant.intValue);
        report += line;
        break;
      case kVariantFloat:
        // 17 significant digits are enough for a double to read back as the same value.
        std::snprintf(line, sizeof line, "%" PRId32 ": float %.17g\n", i + 1, variant.floatValue);
        report += line;
        break;
      case kVariantString: {
        String value(variant.string);
        std::string utf8;
        // The conversion stands before `&& converted`, so it runs for each string even after one
        // has failed. The failure is reported only after the loop, once every variant has been
        // cleared.
        converted = (value.isEmpty() || toUtf8(value, utf8)) && converted;
        report += std::to_string(i + 1) + ": string " + utf8 + "\n";
        break;
      }
      default:
        break;
    }
    variant.clear();
  }
  if (!converted) return fail("scan: a string argument cannot be converted to UTF-8");
  return writeOut(report) ? kExitOk : kExitFailure;
}

int runHash(const std::vector<std::string_view>& args) {
  std::vector<std::string_view> operands = operandsOf(args);
  if (operands.size() != 1) return usageError(kHashCommand, "expected one TEXT");
  std::string bytes;
  if (!readTextOperand(operands[0], bytes)) return kExitFailure;
  // HashCString gets a pointer without a length, so a text with a NUL inside would be hashed only
  // up to that byte.
  if (bytes.find('\0') != std::string::npos) return fail("hash: TEXT holds a NUL byte");
  return writeOut(std::to_string(HashCString(bytes.c_str())) + "\n") ? kExitOk : kExitFailure;
}

}  // namespace
}  // namespace tool
