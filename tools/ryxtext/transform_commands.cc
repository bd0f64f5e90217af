// The byte filters: base64, base32, base16, deflate, inflate and crc32. Each
// reads a file or standard input block by block and writes standard
// output, running a library transformer behind a writing transform stream,
// so that no input is ever held whole in memory.
#include <ryxtext/transform.h>

#include <cinttypes>
#include <memory>

#include "command.h"
#include "file_stream.h"

namespace tool {
namespace {

// Five of the six commands end in runFilter, which pumps the input through a transformer, flushes
// it and turns the outcome into an exit status; their own functions only check arguments, open the
// input and choose the transformer and messages. The Base-N commands get there through runBaseN,
// while deflate and inflate take their window bits from a format table and their transformer from
// makeZlib. The checksum command has its own loop, since it takes several files and prints one
// line for each. Arguments are checked before any input is opened, so a usage error reads nothing.
constexpr size_t kBlockSize = 65536;

// Lets unique_ptr give back a reference with release() instead of deleting the object, which other
// holders may still be using.
template <class T>
struct Releaser {
  void operator()(T* object) const {
    if (object) object->release();
  }
};
// Takes over a reference the caller already owns and adds none, so a pointer passed in must not be
// released separately.
template <class T>
using Held = std::unique_ptr<T, Releaser<T>>;

// How a filter run ended.
struct FilterTexts {
  const char* rejected;    // the transformer stopped taking input
  const char* unfinished;  // its end could not be reached with the input given
};

// Passes the input through `transformer` to standard output. A trailing
// newline follows non-empty output when `newline` is set (text output).
int runFilter(const Command& command, Held<IDataTransformer> transformer, InputFile& input, const FilterTexts& texts,
              bool newline) {
  std::string prefix = std::string(command.name) + ": ";
  if (!transformer) return fail(prefix + "out of memory");
  Held<FileStream> out(FileStream::create(stdout));
  if (!out) return fail(prefix + "out of memory");
  Held<IStream> stream(CreateTransformStream(out.get(), transformer.get(), kTransformStreamWrite));
  if (!stream) return fail(prefix + "cannot start the transformer (out of memory)");
  // Static to keep 64 KiB off the stack. The buffer is shared by all calls, so two filters must
  // not run at once.
  static char block[kBlockSize];
  bool rejected = false;
  size_t got;
  // A write that takes fewer bytes than were read counts as rejection and ends the loop before
  // another block is read.
  while (!rejected && (got = std::fread(block, 1, sizeof block, input.file())) > 0)
    rejected = stream->write(block, static_cast<int32_t>(got)) != static_cast<int32_t>(got);
  // fread returns 0 both at the end of the input and on an error; only ferror tells them apart.
  bool readFailed = std::ferror(input.file()) != 0;
  tresult flushed = kResultOk;
  // Input that was refused or cut short by a read error is not flushed here, because its failure
  // is already known and is reported below.
  if (!rejected && !readFailed) {
    void* flushable = nullptr;
    // On success queryInterface hands over a reference, released after the flush. The flush is
    // what shows whether the transformer could reach its end.
    if (stream->queryInterface(ITransformStream::iid, &flushable) == kResultOk) {
      flushed = static_cast<ITransformStream*>(flushable)->flush();
      static_cast<ITransformStream*>(flushable)->release();
    }
  }
  // The stream works on both the transformer and out, so it goes first. out stays alive for the
  // newline and the failure checks.
  stream.reset();
  transformer.reset();
  // Empty input thus encodes to empty output, with no stray line end.
  if (newline && out->tell() > 0 && !out->failed()) out->write("\n", 1);
  // Output is judged before the other outcomes: a failing output can also surface as a short
  // write, which would otherwise be blamed on the input. The fflush brings out errors that
  // buffering has held back.
  if (out->failed() || std::fflush(stdout) != 0) return fail(prefix + "cannot write standard output");
  if (readFailed) return fail(prefix + input.label() + ": read error");
  if (rejected) return fail(prefix + texts.rejected);
  if (flushed != kResultOk) return fail(prefix + texts.unfinished);
  return kExitOk;
}

// Base-N

int runBaseN(const Command& command, const UID& classId, const char* variant,
             const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"-d", "--decode"}, {});
  if (!parsed.error.empty()) return usageError(command, parsed.error);
  if (parsed.operands.size() > 1) return usageError(command, "expected at most one FILE");
  InputFile input;
  if (!input.open(parsed.operands.empty() ? "-" : parsed.operands[0], std::string(command.name) + ": "))
    return kExitFailure;
  bool decode = parsed.has("-d") || parsed.has("--decode");
  // FilterTexts keeps bare pointers, so this string has to outlive the runFilter call. Both
  // outcomes share it, as text that stops too early is just as invalid as a wrong character.
  std::string invalid = std::string("input is not valid ") + variant + " text";
  FilterTexts texts{invalid.c_str(), invalid.c_str()};
  // A null result needs no test here; runFilter reports it.
  Held<IDataTransformer> transformer(CreateDataTransformer(&classId, decode ? kTransformDecode : kTransformEncode));
  return runFilter(command, std::move(transformer), input, texts, !decode);
}

// Declared ahead because the command tables need these functions and the functions need the tables
// for their usage errors.
int runBase64(const std::vector<std::string_view>& args);
int runBase32(const std::vector<std::string_view>& args);
int runBase16(const std::vector<std::string_view>& args);
int runDeflate(const std::vector<std::string_view>& args);
int runInflate(const std::vector<std::string_view>& args);
int runCrc32(const std::vector<std::string_view>& args);

}  // namespace

// The extern is needed because a const object at namespace scope is otherwise local to its source
// file.
extern const Command kBase64Command = {
    "base64", "[-d] [FILE]", "encode FILE as Base64 text, or decode it with -d (white space is skipped)", runBase64};
extern const Command kBase32Command = {
    "base32", "[-d] [FILE]", "encode FILE as Base32 text, or decode it with -d (white space is skipped)", runBase32};
extern const Command kBase16Command = {
    "base16", "[-d] [FILE]", "encode FILE as Base16 (hex) text, or decode it with -d (white space is skipped)",
    runBase16};
extern const Command kDeflateCommand = {"deflate", "[--format zlib|gzip|raw] [--level 0-9] [FILE]",
                                        "compress FILE (zlib format and level 9 unless told otherwise)", runDeflate};
extern const Command kInflateCommand = {"inflate", "[--format zlib|gzip|raw|auto] [FILE]",
                                        "decompress FILE (auto, the default, takes zlib or gzip)", runInflate};
extern const Command kCrc32Command = {"crc32", "[FILE...]",
                                      "print the CRC-32 of each FILE as eight hex digits and its name", runCrc32};

namespace {

int runBase64(const std::vector<std::string_view>& args) {
  return runBaseN(kBase64Command, kBase64TransformerClass, "Base64", args);
}
int runBase32(const std::vector<std::string_view>& args) {
  return runBaseN(kBase32Command, kBase32TransformerClass, "Base32", args);
}
int runBase16(const std::vector<std::string_view>& args) {
  return runBaseN(kBase16Command, kBase16TransformerClass, "Base16", args);
}

// zlib

struct ZlibFormat {
  const char* name;
  int32_t deflateBits;  // 0: not for deflate
  int32_t inflateBits;
  const char* label;  // in messages
};
// Window bits in zlib's own notation: 15 is the largest window, adding 16 selects gzip (31), a
// negative value means no header (-15), and adding 32 detects zlib or gzip when inflating (47).
const ZlibFormat kFormats[] = {
    {"zlib", 15, 15, "zlib"},
    {"gzip", 31, 31, "gzip"},
    {"raw", -15, -15, "raw deflate"},
    {"auto", 0, 47, "zlib or gzip"},
};

// Matches the exact, case-sensitive name and returns null for an unknown one. It also finds auto,
// which deflate has to refuse itself.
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
    // Scales zlib's 0 to 9 onto 0.0 to 1.0: level 9 gives 1.0, level 6 about 0.67. A negative
    // level never gets here and leaves the transformer's own setting.
    static_cast<ICompressionLevel*>(compression)->setCompressionLevel(static_cast<float>(level) / 9.0f);
    static_cast<ICompressionLevel*>(compression)->release();
  }
  return transformer;
}

int runDeflate(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {"--format", "--level"});
  if (!parsed.error.empty()) return usageError(kDeflateCommand, parsed.error);
  if (parsed.operands.size() > 1) return usageError(kDeflateCommand, "expected at most one FILE");
  const ZlibFormat* format = findFormat(parsed.value("--format", "zlib"));
  // "auto" is in the table but has deflateBits 0, so it gets the same message as an unknown name.
  if (!format || format->deflateBits == 0) return usageError(kDeflateCommand, "--format takes zlib, gzip or raw");
  std::string_view levelText = parsed.value("--level", "9");
  // The length is tested first, so an empty value is never indexed and "10" is refused rather than
  // read as 1.
  if (levelText.size() != 1 || levelText[0] < '0' || levelText[0] > '9')
    return usageError(kDeflateCommand, "--level takes 0 to 9");
  InputFile input;
  if (!input.open(parsed.operands.empty() ? "-" : parsed.operands[0], std::string(kDeflateCommand.name) + ": "))
    return kExitFailure;
  FilterTexts texts{"the compressor stopped taking input", "the compressor could not finish its stream"};
  return runFilter(kDeflateCommand, makeZlib(kTransformEncode, format->deflateBits, levelText[0] - '0'), input, texts,
                   false);
}

int runInflate(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {"--format"});
  if (!parsed.error.empty()) return usageError(kInflateCommand, parsed.error);
  if (parsed.operands.size() > 1) return usageError(kInflateCommand, "expected at most one FILE");
  const ZlibFormat* format = findFormat(parsed.value("--format", "auto"));
  if (!format) return usageError(kInflateCommand, "--format takes zlib, gzip, raw or auto");
  InputFile input;
  if (!input.open(parsed.operands.empty() ? "-" : parsed.operands[0], std::string(kInflateCommand.name) + ": "))
    return kExitFailure;
  // Named locals, since texts only points into them. With auto the message begins "input is not
  // valid zlib or gzip data".
  std::string rejected =
      std::string("input is not valid ") + format->label + " data (corrupt, or followed by further bytes)";
  std::string unfinished = std::string("input ends before the end of the ") + format->label + " stream";
  FilterTexts texts{rejected.c_str(), unfinished.c_str()};
  // Level -1 skips the compression setting, which has no use when decoding.
  return runFilter(kInflateCommand, makeZlib(kTransformDecode, format->inflateBits, -1), input, texts, false);
}

// CRC-32

int runCrc32(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {});
  if (!parsed.error.empty()) return usageError(kCrc32Command, parsed.error);
  std::vector<std::string_view> paths = parsed.operands;
  if (paths.empty()) paths.push_back("-");
  int status = kExitOk;
  static uint8_t block[kBlockSize];
  for (std::string_view path : paths) {
    InputFile input;
    if (!input.open(path, std::string(kCrc32Command.name) + ": ")) {
      // One bad file does not stop the rest, and no later success sets status back to kExitOk.
      status = kExitFailure;
      continue;
    }
    // Each block continues from the previous result, so the block size does not affect the
    // checksum. An empty file keeps the starting 0 and prints 00000000.
    uint32_t crc = 0;
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, input.file())) > 0)
      crc = Crc32(block, static_cast<uint32_t>(got), crc);
    // Checked before printing, so a partly read file gets an error and no checksum line.
    if (std::ferror(input.file())) {
      status = fail(std::string(kCrc32Command.name) + ": " + input.label() + ": read error");
      continue;
    }
    // The path is copied because a string_view need not end in the null that %s relies on.
    // Standard input is listed as "-".
    std::printf("%08" PRIx32 "  %s\n", crc, std::string(path).c_str());
  }
  return status;
}

}  // namespace
}  // namespace tool
