// The zlib filters: deflate compresses, inflate decompresses, in the zlib,
// gzip or raw deflate format.
#include <string>

#include "arguments.h"
#include "command.h"
#include "filter.h"

namespace tool {
namespace {

struct ZlibFormat {
  const char* name;
  int32_t deflateBits;  // 0: not for deflate
  int32_t inflateBits;
  const char* label;  // in messages
};
const ZlibFormat kFormats[] = {
    {"zlib", 15, 15, "zlib"},
    {"gzip", 31, 31, "gzip"},
    {"raw", -15, -15, "raw deflate"},
    {"auto", 0, 47, "zlib or gzip"},
};

const ZlibFormat* findFormat(std::string_view name) {
  for (const ZlibFormat& format : kFormats)
    if (name == format.name) return &format;
  return nullptr;
}

// Makes the zlib transformer for `mode` with the window bits and, when
// level is 0 to 9, that zlib level.
Held<IDataTransformer> makeZlib(int32_t mode, int32_t windowBits, int level) {
  Held<IDataTransformer> transformer(CreateDataTransformer(&kZlibTransformerClass, mode));
  if (!transformer) return transformer;
  void* settings = nullptr;
  if (transformer->queryInterface(IZlibSettings::iid, &settings) == kResultOk) {
    static_cast<IZlibSettings*>(settings)->setWindowBits(windowBits);
    static_cast<IZlibSettings*>(settings)->release();
  }
  void* compression = nullptr;
  if (level >= 0 && transformer->queryInterface(ICompressionLevel::iid, &compression) == kResultOk) {
    static_cast<ICompressionLevel*>(compression)->setCompressionLevel(static_cast<float>(level) / 9.0f);
    static_cast<ICompressionLevel*>(compression)->release();
  }
  return transformer;
}

int runDeflate(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {"--format", "--level"});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 1) return usageError("expected at most one FILE");
  const ZlibFormat* format = findFormat(parsed.value("--format", "zlib"));
  if (!format || format->deflateBits == 0) return usageError("--format takes zlib, gzip or raw");
  std::string_view levelText = parsed.value("--level", "9");
  if (levelText.size() != 1 || levelText[0] < '0' || levelText[0] > '9') return usageError("--level takes 0 to 9");
  InputFile input;
  if (!input.open(parsed.operands.empty() ? "-" : parsed.operands[0])) return kExitFailure;
  FilterTexts texts{"the compressor stopped taking input", "the compressor could not finish its stream"};
  return runFilter(makeZlib(kTransformEncode, format->deflateBits, levelText[0] - '0'), input, texts, false);
}

int runInflate(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {"--format"});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 1) return usageError("expected at most one FILE");
  const ZlibFormat* format = findFormat(parsed.value("--format", "auto"));
  if (!format) return usageError("--format takes zlib, gzip, raw or auto");
  InputFile input;
  if (!input.open(parsed.operands.empty() ? "-" : parsed.operands[0])) return kExitFailure;
  std::string rejected =
      std::string("input is not valid ") + format->label + " data (corrupt, or followed by further bytes)";
  std::string unfinished = std::string("input ends before the end of the ") + format->label + " stream";
  FilterTexts texts{rejected.c_str(), unfinished.c_str()};
  return runFilter(makeZlib(kTransformDecode, format->inflateBits, -1), input, texts, false);
}

}  // namespace

extern const Command kDeflateCommand = {"deflate", "[--format zlib|gzip|raw] [--level 0-9] [FILE]",
                                        "compress FILE (zlib format, level 9, by default)",
                                        "  --format F  zlib (the default), gzip or raw deflate\n"
                                        "  --level N   0 (store) to 9 (smallest, the default)\n",
                                        runDeflate};
extern const Command kInflateCommand = {"inflate", "[--format zlib|gzip|raw|auto] [FILE]", "decompress FILE",
                                        "  --format F  zlib, gzip, raw deflate, or auto (zlib or gzip,\n"
                                        "              the default)\n",
                                        runInflate};

}  // namespace tool
