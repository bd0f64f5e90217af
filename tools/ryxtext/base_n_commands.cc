// The Base-N filters: base64, base32 and base16 text from bytes and back.
#include <string>

#include "arguments.h"
#include "command.h"
#include "filter.h"

namespace tool {
namespace {

int runBaseN(const UID& classId, const char* variant, const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"-d", "--decode"}, {});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 1) return usageError("expected at most one FILE");
  InputFile input;
  if (!input.open(parsed.operands.empty() ? "-" : parsed.operands[0])) return kExitFailure;
  bool decode = parsed.has("-d") || parsed.has("--decode");
  std::string invalid = std::string("input is not valid ") + variant + " text";
  FilterTexts texts{invalid.c_str(), invalid.c_str()};
  Held<IDataTransformer> transformer(CreateDataTransformer(&classId, decode ? kTransformDecode : kTransformEncode));
  return runFilter(std::move(transformer), input, texts, !decode);
}

int runBase64(const std::vector<std::string_view>& args) { return runBaseN(kBase64TransformerClass, "Base64", args); }
int runBase32(const std::vector<std::string_view>& args) { return runBaseN(kBase32TransformerClass, "Base32", args); }
int runBase16(const std::vector<std::string_view>& args) { return runBaseN(kBase16TransformerClass, "Base16", args); }

}  // namespace

extern const Command kBase64Command = {"base64", "[-d] [FILE]", "encode FILE as Base64 text, or decode it",
                                       "  -d, --decode  decode (white space in the text is skipped)\n", runBase64};
extern const Command kBase32Command = {"base32", "[-d] [FILE]", "encode FILE as Base32 text, or decode it",
                                       "  -d, --decode  decode (white space in the text is skipped)\n", runBase32};
extern const Command kBase16Command = {"base16", "[-d] [FILE]", "encode FILE as Base16 (hex) text, or decode it",
                                       "  -d, --decode  decode (white space in the text is skipped)\n", runBase16};

}  // namespace tool
