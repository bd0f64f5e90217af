// The Base-N filters: base64, base32 and base16 text from bytes and back.
#include <string>

#include "arguments.h"
#include "command.h"
#include "filter.h"
#include "held.h"

namespace tool {
namespace {

constexpr const char kBaseNDetails[] =
    "  -d, --decode     decode (line breaks and other white space are skipped)\n"
    "  -w, --wrap COLS  break encoded lines after COLS characters (76, the\n"
    "                   default, as coreutils does; 0: one line)\n";

// Shared by the three commands, which differ only in the transformer class and the name used in
// the error text. The command line is checked in full before the input is opened.
int runBaseN(const UID& classId, const char* variant, const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"-d", "--decode"}, {"-w", "--wrap"});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 1) return usageError("expected at most one FILE");
  FilterLayout layout{true, 76};
  // Walks the options instead of asking value(), so "-w" and "--wrap" count as one option, the
  // last one wins, and a bad value is refused even when a later one would replace it.
  for (const auto& [name, value] : parsed.options) {
    if (name != "-w" && name != "--wrap") continue;
    layout.wrap = 0;
    // Nine digits at most keep the sum below at 999999999 or less, so it cannot overflow. "76" is
    // built as 7, then 7 * 10 + 6.
    if (value.empty() || value.size() > 9) return usageError("-w takes a number of columns (0: no wrapping)");
    for (char digit : value) {
      if (digit < '0' || digit > '9') return usageError("-w takes a number of columns (0: no wrapping)");
      layout.wrap = layout.wrap * 10 + (digit - '0');
    }
  }
  InputFile input;
  if (!input.open(parsed.operands.empty() ? "-" : parsed.operands[0])) return kExitFailure;
  bool decode = parsed.has("-d") || parsed.has("--decode");
  std::string invalid = std::string("input is not valid ") + variant + " text";
  // Holds bare pointers into `invalid`, which therefore has to live until runFilter returns.
  FilterTexts texts{invalid.c_str(), invalid.c_str()};
  // May be null; runFilter checks for that and reports it.
  Held<IDataTransformer> transformer(CreateDataTransformer(&classId, decode ? kTransformDecode : kTransformEncode));
  // Decoded output is raw bytes, so no newline may be added. A -w given along with -d is still
  // checked above, then dropped here.
  if (decode) layout = FilterLayout{};
  return runFilter(std::move(transformer), input, texts, layout);
}

int runBase64(const std::vector<std::string_view>& args) { return runBaseN(kBase64TransformerClass, "Base64", args); }
int runBase32(const std::vector<std::string_view>& args) { return runBaseN(kBase32TransformerClass, "Base32", args); }
int runBase16(const std::vector<std::string_view>& args) { return runBaseN(kBase16TransformerClass, "Base16", args); }

}  // namespace

extern const Command kBase64Command = {"base64", "[-d] [-w COLS] [FILE]", "encode FILE as Base64 text, or decode it",
                                       kBaseNDetails, runBase64};
extern const Command kBase32Command = {"base32", "[-d] [-w COLS] [FILE]", "encode FILE as Base32 text, or decode it",
                                       kBaseNDetails, runBase32};
extern const Command kBase16Command = {"base16", "[-d] [-w COLS] [FILE]",
                                       "encode FILE as Base16 (hex) text, or decode it", kBaseNDetails, runBase16};

}  // namespace tool
