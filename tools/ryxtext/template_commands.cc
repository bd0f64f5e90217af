// The template commands: `format` fills a template with arguments, `scan`
// reads arguments back out of a text.
#include <ryxtext/strings.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "held.h"
#include "text_operand.h"
#include "unicode.h"

namespace tool {
namespace {

// Placeholders %(1) to %(kMaxArguments) can be scanned.
constexpr int32_t kMaxArguments = 99;

// A placeholder of a TEMPLATE, "%type(number[:width])", as the library's
// template parser reads it.
struct PlaceholderText {
  size_t start, end;   // of the whole placeholder in the template
  std::string type;    // the word before "("
  size_t numberStart;  // where the argument number begins
  size_t numberEnd;
  long number;  // as written (0 when none)
};

// The placeholders of `format` in order; stops at one without ")".
std::vector<PlaceholderText> placeholdersOf(std::string_view format) {
  std::vector<PlaceholderText> found;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (i + 1 < format.size() && format[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t open = format.find('(', i + 1);
    if (open == std::string_view::npos) break;
    size_t close = format.find(')', open + 1);
    if (close == std::string_view::npos) break;
    PlaceholderText placeholder{i, close + 1, std::string(format.substr(i + 1, open - i - 1)), open + 1, open + 1, 0};
    size_t q = open + 1;
    while (q < close && (format[q] == ' ' || (format[q] >= '\t' && format[q] <= '\r'))) ++q;
    placeholder.numberStart = q;
    if (q < close && (format[q] == '+' || format[q] == '-')) ++q;
    while (q < close && format[q] >= '0' && format[q] <= '9' && q - placeholder.numberStart < 10) ++q;
    placeholder.numberEnd = q;
    placeholder.number =
        std::atol(std::string(format.substr(placeholder.numberStart, q - placeholder.numberStart)).c_str());
    found.push_back(placeholder);
    i = close;
  }
  return found;
}

bool isStringType(const std::string& type) { return type == "string" || type == "s"; }

enum class Wanted { kAuto, kWhole, kReal, kText };

// What a placeholder's type word asks of its argument (the library's words;
// any other is the type the argument reads as).
Wanted wantedBy(const std::string& type) {
  if (isStringType(type)) return Wanted::kText;
  if (type == "int" || type == "i" || type == "hex" || type == "x") return Wanted::kWhole;
  if (type == "float" || type == "f") return Wanted::kReal;
  return Wanted::kAuto;
}

enum class Reading { kNotNumber, kFraction, kTooBig, kOk };

// An ARG as a whole number: an optional sign and digits only, within 64 bits.
Reading readWhole(std::string_view text, int64_t& value) {
  size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (digits == text.size()) return Reading::kNotNumber;
  for (size_t i = digits; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return Reading::kNotNumber;
  std::string copy(text);
  errno = 0;
  value = std::strtoll(copy.c_str(), nullptr, 10);
  return errno == ERANGE ? Reading::kTooBig : Reading::kOk;
}

// An ARG as a number in the library's narrow sense (digits, signs, ".",
// "E", "e"), read whole, within the range of a double.
Reading readReal(std::string_view text, double& value) {
  if (text.empty() || text.find_first_not_of("0123456789+-.Ee") != std::string_view::npos) return Reading::kNotNumber;
  std::string copy(text);
  char* end = nullptr;
  errno = 0;
  value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return Reading::kNotNumber;
  return errno == ERANGE && std::isinf(value) ? Reading::kTooBig : Reading::kOk;
}

// Whether ARG `text` can fill a placeholder that wants a whole number, a
// number or what the ARG reads as (`wanted`); else the message. A number
// with a fraction fills a whole-number placeholder with its whole part, as
// the library truncates it. `asText` is set when a kAuto placeholder is to
// print the ARG as text: it is not a number (the library reads "1-2" as 1).
// `variant` becomes the number a number placeholder prints.
std::string checkArgument(std::string_view text, Wanted wanted, Variant& variant, bool& asText) {
  asText = false;
  int64_t whole = 0;
  double real = 0;
  Reading asWhole = readWhole(text, whole);
  Reading asReal = asWhole == Reading::kOk ? Reading::kOk : readReal(text, real);
  if (asWhole == Reading::kOk) real = static_cast<double>(whole);
  if (wanted == Wanted::kAuto) {
    bool numeric = variant.kind() == kVariantInt || variant.kind() == kVariantFloat;
    if (!numeric || (variant.kind() == kVariantInt && asWhole == Reading::kNotNumber) ||
        (variant.kind() == kVariantFloat && asReal == Reading::kNotNumber)) {
      asText = true;
      return "";
    }
    if (asWhole == Reading::kTooBig) return "does not fit a 64-bit integer";
    if (asReal == Reading::kTooBig) return "does not fit a double";
    return "";
  }
  if (asWhole == Reading::kTooBig) return "does not fit a 64-bit integer";
  if (asReal == Reading::kTooBig) return "does not fit a double";
  if (asReal == Reading::kNotNumber) return "is not a number";
  if (wanted == Wanted::kWhole && asWhole != Reading::kOk) {
    // Truncated toward zero; beyond 64 bits the whole part cannot be held.
    if (!(real > -9223372036854775808.0 && real < 9223372036854775808.0)) return "does not fit a 64-bit integer";
    if (variant.kind() != kVariantFloat) {
      variant.clear();
      variant.type = kVariantFloat;
      variant.floatValue = real;
    }
    return "";
  }
  if (asWhole == Reading::kOk) {
    if (variant.kind() != kVariantInt || variant.intValue != whole) {
      variant.clear();
      variant.type = kVariantInt;
      variant.intValue = whole;
    }
  } else if (variant.kind() != kVariantFloat) {
    variant.clear();
    variant.type = kVariantFloat;
    variant.floatValue = real;
  }
  return "";
}

// The formatter interface of a string value's object, or empty.
Held<IStringFormatter> formatterOf(const String& value) { return queried<IStringFormatter>(value.get()); }

// The operands, without one leading "--" (which lets a TEMPLATE begin
// with "-").
std::vector<std::string_view> operandsOf(const std::vector<std::string_view>& args) {
  std::vector<std::string_view> operands(args);
  if (!operands.empty() && operands.front() == "--") operands.erase(operands.begin());
  return operands;
}

int cannotFill() {
  return fail(
      "TEMPLATE cannot be filled (a \"%\" without \"(\" and \")\", an argument number out of range, or a "
      "number too long to print)");
}

int runFormat(const std::vector<std::string_view>& args) {
  std::vector<std::string_view> operands = operandsOf(args);
  if (operands.empty()) return usageError("expected a TEMPLATE");
  std::string templateText;
  if (!readTextOperand(operands[0], templateText)) return kExitFailure;
  size_t count = operands.size() - 1;
  // An ARG reads as a number where one is wanted; a %string placeholder is
  // pointed at a second argument holding the ARG's own text, so that
  // "%string(1)" of 42 prints 42 (the number would print nothing).
  // Each argument's string stays alive in `texts` while the variants refer
  // to it without a reference.
  std::vector<String> texts(count);
  std::vector<Variant> variants(2 * count);
  for (size_t i = 0; i < count; ++i) {
    std::u16string units;
    if (!unicode::utf8ToUtf16(operands[i + 1], units))
      return fail("ARG " + std::to_string(i + 1) + " is not valid UTF-8");
    if (!texts[i].unshare() || texts[i].assign(units.c_str(), static_cast<int32_t>(units.size())) != kResultOk)
      return fail("out of memory");
    ParseVariantString(variants[i], texts[i]);
    variants[count + i].type = kVariantString;
    variants[count + i].string = texts[i].get();
  }
  // An ARG that a number placeholder cannot hold (not a number, or beyond
  // 64 bits or a double) is an error, where the library would print 0 or a
  // wrapped number.
  std::string rewritten;
  size_t copied = 0;
  for (const PlaceholderText& placeholder : placeholdersOf(templateText)) {
    if (placeholder.number < 1 || static_cast<size_t>(placeholder.number) > count) return cannotFill();
    size_t index = static_cast<size_t>(placeholder.number) - 1;
    Wanted wanted = wantedBy(placeholder.type);
    bool asText = wanted == Wanted::kText;
    if (!asText) {
      std::string why = checkArgument(operands[index + 1], wanted, variants[index], asText);
      if (!why.empty())
        return fail(templateText.substr(placeholder.start, placeholder.end - placeholder.start) + ": ARG " +
                    std::to_string(index + 1) + " (" + std::string(operands[index + 1]) + ") " + why);
    }
    if (!asText) continue;
    rewritten += templateText.substr(copied, placeholder.numberStart - copied);
    rewritten += std::to_string(count + index + 1);
    copied = placeholder.numberEnd;
  }
  rewritten += templateText.substr(copied);
  String format;
  int status = kExitOk;
  if (!loadUtf8(rewritten, format, status)) return status;
  if (format.isEmpty()) return writeOut("\n") ? kExitOk : kExitFailure;
  String out;
  if (!out.unshare()) return fail("out of memory");
  Held<IStringFormatter> formatter = formatterOf(out);
  if (!formatter) return fail("the string offers no formatter");
  // Only the rewritten %string placeholders reach the second half.
  tresult result = formatter->appendFormat(format.get(), variants.data(), static_cast<int32_t>(variants.size()));
  if (result == kResultFalse) return cannotFill();
  if (result != kResultOk) return fail("formatting failed");
  std::string utf8;
  if (!toUtf8(out, utf8)) return fail("the result cannot be converted to UTF-8");
  return writeOut(utf8 + "\n") ? kExitOk : kExitFailure;
}

// The number at the point of the text where the number placeholder
// `stopped` ended a scan of `templateText` that filled `filled`
// placeholders: the same scan up to that placeholder, then the text there
// as a string, cut to the characters a number of its type takes. Empty
// when there is no number there (or the probe fails).
std::string numberWhereTheScanStopped(IStringFormatter* formatter, const std::string& templateText,
                                      const PlaceholderText& stopped, int32_t filled) {
  String probe;
  int status = kExitOk;
  std::string probeText = templateText.substr(0, stopped.start) + "%s(" + std::to_string(kMaxArguments + 1) + ")";
  Variant probed[kMaxArguments + 1];
  std::string number;
  if (loadUtf8(probeText, probe, status) &&
      formatter->scanFormat(probe.get(), probed, kMaxArguments + 1) == filled + 1) {
    std::string there;
    String value(probed[kMaxArguments].string);
    if (!value.isEmpty() && toUtf8(value, there)) {
      bool hex = stopped.type == "hex" || stopped.type == "x";
      bool isFloat = stopped.type == "float" || stopped.type == "f";
      size_t digits = there[0] == '+' || there[0] == '-' ? 1 : 0;
      size_t end = digits;
      while (end < there.size() && (std::isdigit(static_cast<unsigned char>(there[end])) ||
                                    (hex && std::isxdigit(static_cast<unsigned char>(there[end]))) ||
                                    (isFloat && std::strchr(".eE+-", there[end]))))
        ++end;
      bool isNumber = end > digits && (std::isdigit(static_cast<unsigned char>(there[digits])) ||
                                       (hex && std::isxdigit(static_cast<unsigned char>(there[digits]))) ||
                                       (isFloat && there[digits] == '.'));
      if (isNumber) number = there.substr(0, end);
    }
  }
  for (Variant& variant : probed) variant.clear();
  return number;
}

int runScan(const std::vector<std::string_view>& args) {
  std::vector<std::string_view> operands = operandsOf(args);
  if (operands.size() != 2) return usageError("expected TEMPLATE and TEXT");
  if (operands[0] == "-" && operands[1] == "-") return usageError("only one operand can be \"-\"");
  std::string templateText;
  if (!readTextOperand(operands[0], templateText)) return kExitFailure;
  String format, text;
  int status = kExitOk;
  if (!loadUtf8(templateText, format, status) || !loadText(operands[1], text, status)) return status;
  if (!text.unshare()) return fail("out of memory");  // a string of its own, even when empty
  Variant variants[kMaxArguments + 1];                // the last for the probe below
  Held<IStringFormatter> formatter = formatterOf(text);
  if (!formatter) return fail("the string offers no formatter");
  int32_t filled = formatter->scanFormat(format.get(), variants, kMaxArguments);
  // A number placeholder that stopped the scan with a number in the text
  // met one beyond its type's range: that is an error, not a short match.
  std::vector<PlaceholderText> placeholders = placeholdersOf(templateText);
  std::string tooBig;
  if (filled >= 0 && static_cast<size_t>(filled) < placeholders.size() &&
      !isStringType(placeholders[static_cast<size_t>(filled)].type))
    tooBig =
        numberWhereTheScanStopped(formatter.get(), templateText, placeholders[static_cast<size_t>(filled)], filled);
  formatter.reset();
  if (!tooBig.empty()) {
    for (Variant& variant : variants) variant.clear();
    const PlaceholderText& stopped = placeholders[static_cast<size_t>(filled)];
    return fail("the number " + tooBig + " does not fit " +
                templateText.substr(stopped.start, stopped.end - stopped.start) + " (" +
                (stopped.type == "float" || stopped.type == "f" ? "a double" : "64 bits") + ")");
  }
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
                                       "%int, %hex and %float need a number (%int and %hex print its whole part);\n"
                                       "one that is not, or that does not fit 64 bits or a double, is an error.\n"
                                       "Every argument is an operand; \"-\" as TEMPLATE reads standard input.\n",
                                       runFormat};

extern const Command kScanCommand = {"scan", "TEMPLATE TEXT", "read the values of TEXT back with TEMPLATE",
                                     "Prints \"filled: N\", then one line per value found: its placeholder\n"
                                     "number, its kind (int, float or string) and the value.\n",
                                     runScan};

}  // namespace tool
