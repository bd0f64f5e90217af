// The zlib filters: deflate compresses, inflate decompresses, in the zlib,
// gzip or raw deflate format.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "arguments.h"
#include "command.h"
#include "filter.h"
#include "held.h"

namespace tool {
namespace {

// One row of the format table. The bits are zlib window bits, whose value also picks the wrapper:
// 15 is zlib, 15 + 16 = 31 is gzip, and -15 is raw deflate with neither header nor trailer.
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

// Exact, case-sensitive lookup. The pointer goes into the static table, so it stays good for the
// whole run; an unknown name gives null, which both callers turn into a usage error.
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
  if (Held<IZlibSettings> settings = queried<IZlibSettings>(transformer.get())) settings->setWindowBits(windowBits);
  Held<ICompressionLevel> compression = level >= 0 ? queried<ICompressionLevel>(transformer.get()) : nullptr;
  if (compression) compression->setCompressionLevel(static_cast<float>(level) / 9.0f);
  return transformer;
}

// deflate and gzip: FILE compressed to standard output. "-1" to "-9" and
// "--level N" set the level (the last one given counts).
int compress(const std::vector<std::string_view>& args, const char* defaultFormat, int defaultLevel) {
  ParsedArgs parsed =
      parseArgs(args, {"-1", "-2", "-3", "-4", "-5", "-6", "-7", "-8", "-9", "-c"}, {"--format", "--level"});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 1) return usageError("expected at most one FILE");
  const ZlibFormat* format = findFormat(parsed.value("--format", defaultFormat));
  // Zero bits mark "auto", which only makes sense for reading, so it is refused here like an
  // unknown name.
  if (!format || format->deflateBits == 0) return usageError("--format takes zlib, gzip or raw");
  int level = defaultLevel;
  for (const auto& [name, value] : parsed.options) {
    // Each match overwrites the one before, so "--level 3 -9" ends at 9. "-c" also has two
    // characters but fails the digit test.
    if (name.size() == 2 && name[1] >= '1' && name[1] <= '9') level = name[1] - '0';
    if (name != "--level") continue;
    // One digit exactly: "10" fails on its size and an empty value is caught before value[0] is
    // read.
    if (value.size() != 1 || value[0] < '0' || value[0] > '9') return usageError("--level takes 0 to 9");
    level = value[0] - '0';
  }
  InputFile input;
  if (!input.open(parsed.operands.empty() ? "-" : parsed.operands[0])) return kExitFailure;
  FilterTexts texts{"the compressor stopped taking input", "the compressor could not finish its stream"};
  return runFilter(makeZlib(kTransformEncode, format->deflateBits, level), input, texts);
}

int runDeflate(const std::vector<std::string_view>& args) { return compress(args, "zlib", 9); }

// The input of inflate: a window of bytes over the file, refilled on demand.
// Thread safety: one thread.
class InflateInput {
 public:
  // The block starts uninitialised; only bytes below end_ are ever handed out. The file is
  // borrowed and must stay open as long as this object is used.
  explicit InflateInput(std::FILE* file) : file_(file), block_(new uint8_t[kSize]) {}

  // The pointer holds only until the next more() or need(), which may move the bytes; callers copy
  // what they need before that.
  const uint8_t* data() const { return block_.get() + start_; }
  size_t available() const { return end_ - start_; }
  // There is no check here: count must not exceed available(), or start_ would pass end_ and
  // available() would wrap to a huge size.
  void take(size_t count) {
    start_ += count;
    position_ += count;
  }
  // Reads more, keeping what is not yet taken; false at the end of the file
  // (or on a read error, which readFailed tells).
  bool more() {
    // Moves the untaken bytes to the front to make room behind them. position_ stays as it is,
    // since it counts taken bytes and not places in the block.
    std::memmove(block_.get(), block_.get() + start_, available());
    end_ -= start_;
    start_ = 0;
    // Call this only with room in the block: if it were full, fread would be asked for 0 bytes and
    // the result would look like the end of the file.
    size_t got = std::fread(block_.get() + end_, 1, kSize - end_, file_);
    end_ += got;
    return got > 0;
  }
  // Makes `count` (<= 64) bytes available if the file holds them.
  bool need(size_t count) {
    // Loops because one fread may return fewer bytes than asked. On false, the bytes that did
    // arrive stay available, so need(1) can still succeed after need(2) failed.
    while (available() < count)
      if (!more()) return false;
    return true;
  }
  bool readFailed() const { return std::ferror(file_) != 0; }
  int64_t position() const { return position_; }

 private:
  static constexpr size_t kSize = 262144;
  std::FILE* file_;
  std::unique_ptr<uint8_t[]> block_;
  size_t start_ = 0, end_ = 0;
  int64_t position_ = 0;  // bytes taken so far
};

// Continues a running Adler-32, with the plain sum in the low half and the sum of sums in the high
// half. From the start value 1, the single byte 97 gives a = 98 and b = 98, so 0x00620062.
uint32_t adler32(uint32_t adler, const uint8_t* data, size_t size) {
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  while (size > 0) {
    size_t run = size < 5552 ? size : 5552;  // the most that cannot overflow b
    size -= run;
    for (size_t i = 0; i < run; ++i) {
      a += data[i];
      b += a;
    }
    data += run;
    a %= 65521;
    b %= 65521;
  }
  return b << 16 | a;
}

uint32_t littleEndian32(const uint8_t* bytes) {
  // The top byte is widened to unsigned first, since shifting a value of 128 or more by 24 would
  // reach the sign bit of int. Bytes 01 02 00 00 give 0x0201, that is 513.
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

enum class Container { kZlib, kGzip, kRaw };

// inflate: the headers and trailers of zlib and gzip read here, the deflate
// data between them by the library's raw inflater, so that each ending is
// told apart: a corrupt stream, one cut short, a check value that does not
// match, further gzip members (read on, as gzip -d does) or other bytes.
// Thread safety: one thread.
class Inflate {
 public:
  // `source` names the input in messages ("standard input" or the file).
  Inflate(const ZlibFormat& format, std::FILE* file, std::string source)
      : format_(format), source_(std::move(source)), input_(file), output_(new uint8_t[kOut]) {}

  int run() {
    inflater_ = makeZlib(kTransformDecode, -15, -1);
    if (!inflater_ || inflater_->open(16384, 16384) != kResultOk) return fail("out of memory");
    std::string_view name = format_.name;
    for (int member = 1;; ++member) {
      Container container = name == "zlib" ? Container::kZlib : name == "gzip" ? Container::kGzip : Container::kRaw;
      if (name == "auto") {
        if (!input_.need(2)) return truncated();
        container = input_.data()[0] == 0x1F && input_.data()[1] == 0x8B ? Container::kGzip : Container::kZlib;
      }
      if (member > 1) container = Container::kGzip;
      int status = container == Container::kGzip ? gzipHeader() : container == Container::kZlib ? zlibHeader() : 0;
      if (status >= 0) status = deflateData(container);
      if (status >= 0) status = trailer(container);
      if (status >= 0 && !flush()) status = fail("cannot write standard output");
      if (status >= 0 && container == Container::kGzip && input_.need(2) && input_.data()[0] == 0x1F &&
          input_.data()[1] == 0x8B) {
        inflater_->reset();  // another member follows
        continue;
      }
      if (status < 0) {
        flush();
        return input_.readFailed() ? failInput("read error") : kExitFailure;
      }
      if (input_.need(1))
        return failInput(std::string("the ") + label() + " stream is followed by further bytes (at byte " +
                         std::to_string(input_.position()) + ")");
      return input_.readFailed() ? failInput("read error") : kExitOk;
    }
  }

 private:
  static constexpr size_t kOut = 262144;

  const char* label() const { return format_.label; }
  // A message about the input, which it names.
  int failInput(const std::string& message) { return fail(source_ + ": " + message); }
  int truncated() {
    failInput(std::string("input ends before the end of the ") + label() + " stream");
    return -1;
  }
  int invalid(const std::string& why) {
    failInput(std::string("input is not valid ") + label() + " data: " + why + " (at byte " +
              std::to_string(input_.position()) + ")");
    return -1;
  }

  int zlibHeader() {
    if (!input_.need(2)) return truncated();
    const uint8_t* h = input_.data();
    // Method 8 is deflate, the high nibble may name a window of at most 32 KiB, and the two bytes
    // as a big-endian number must divide by 31. For 78 9C: 0x789C = 30876 = 31 * 996, so it
    // passes.
    if ((h[0] & 0x0F) != 8 || (h[0] >> 4) > 7 || (h[0] << 8 | h[1]) % 31 != 0) return invalid("no zlib header");
    if (h[1] & 0x20) return invalid("it needs a preset dictionary");
    input_.take(2);
    // Adler-32 starts from 1, not 0.
    adler_ = 1;
    return 0;
  }

  int gzipHeader() {
    if (!input_.need(10)) return truncated();
    const uint8_t* h = input_.data();
    // Checks the magic, method 8 and that the reserved flag bits are clear. The other fixed bytes
    // (time, extra flags, system) are skipped.
    if (h[0] != 0x1F || h[1] != 0x8B || h[2] != 8 || (h[3] & 0xE0)) return invalid("no gzip header");
    // Copied now because the need() calls below may move the block under h. The optional fields
    // must be read in the order they are stored, which is not the order of their flag bits.
    uint8_t flags = h[3];
    input_.take(10);
    if (flags & 4) {  // FEXTRA: a length and that many bytes
      if (!input_.need(2)) return truncated();
      // Little-endian: bytes 05 01 mean 0x0105 = 261 bytes to skip.
      size_t length = input_.data()[0] | input_.data()[1] << 8;
      input_.take(2);
      // The field can be up to 65535 bytes, far beyond what need() may be asked for, so it is
      // skipped in pieces of whatever is available.
      while (length > 0) {
        if (!input_.need(1)) return truncated();
        size_t step = input_.available() < length ? input_.available() : length;
        input_.take(step);
        length -= step;
      }
    }
    for (uint8_t field : {uint8_t{8}, uint8_t{16}}) {  // FNAME, FCOMMENT: up to a NUL
      if (!(flags & field)) continue;
      // Byte by byte, since the text has no stated length and may run across a refill.
      for (;;) {
        if (!input_.need(1)) return truncated();
        bool nul = input_.data()[0] == 0;
        input_.take(1);
        if (nul) break;
      }
    }
    if (flags & 2) {  // FHCRC
      if (!input_.need(2)) return truncated();
      input_.take(2);
    }
    // Each member has its own CRC, so it starts afresh here; size_ is likewise cleared in
    // deflateData.
    crc_ = 0;
    return 0;
  }

  // Inflates up to the end of the deflate data; the output goes to standard
  // output as it comes, with its check value and size counted.
  int deflateData(Container container) {
    size_ = 0;
    for (;;) {
      // Refills only when everything is taken. If nothing comes, available() stays 0 and the last
      // field of the buffers tells the transformer that the input is over.
      if (input_.available() == 0) input_.more();
      // The output is appended after what is already waiting. The room is never 0, because a full
      // buffer is flushed below before the next call.
      TransformBuffers buffers{input_.data(), output_.get() + outCount_, static_cast<uint32_t>(input_.available()),
                               static_cast<uint32_t>(kOut - outCount_), static_cast<uint8_t>(input_.available() == 0)};
      int32_t consumed = 0, produced = 0;
      tresult result = inflater_->transform(&buffers, &consumed, &produced);
      input_.take(static_cast<size_t>(consumed));
      // Must be taken before outCount_ grows: the check values cover just the bytes this call
      // produced.
      const uint8_t* fresh = output_.get() + outCount_;
      if (container == Container::kGzip) crc_ = Crc32(fresh, static_cast<uint32_t>(produced), crc_);
      if (container == Container::kZlib) adler_ = adler32(adler_, fresh, static_cast<size_t>(produced));
      size_ += static_cast<uint32_t>(produced);
      outCount_ += static_cast<size_t>(produced);
      // The comma makes the result -1, whatever fail() returns, so that run() sees a negative
      // status.
      if (outCount_ == kOut && !flush()) return fail("cannot write standard output"), -1;
      // An error with no input left means the stream was cut short; with bytes still to come the
      // data itself is bad.
      if (result != kResultOk) {
        if (input_.available() == 0 && !input_.more()) return truncated();
        return invalid("corrupt deflate data");
      }
      // With input and room, no progress means the deflate data has ended.
      if (consumed == 0 && produced == 0 && input_.available() > 0 && outCount_ < kOut) return 0;
      // If more() does bring bytes, the loop simply goes on with them. Raw data normally ends by
      // this path; a zlib or gzip stream gets here only when its trailer is absent, which
      // trailer() then reports.
      if (consumed == 0 && produced == 0 && input_.available() == 0 && !input_.more()) {
        // Nothing more to read: either the data ended exactly here or it
        // was cut short; a call with no input tells.
        TransformBuffers probe{input_.data(), output_.get() + outCount_, 0, static_cast<uint32_t>(kOut - outCount_), 1};
        consumed = produced = 0;
        return inflater_->transform(&probe, &consumed, &produced) == kResultOk && produced == 0 ? 0 : truncated();
      }
    }
  }

  // Compares the stored check values with those counted in deflateData. Raw deflate has no trailer
  // and passes straight through.
  int trailer(Container container) {
    // Room for the longest message: the length mismatch with two ten-digit numbers takes 85
    // characters and the NUL.
    char text[96];
    if (container == Container::kZlib) {
      if (!input_.need(4)) return truncated();
      const uint8_t* t = input_.data();
      // zlib stores its check value big-endian, unlike gzip below: 00 62 00 62 is 0x00620062.
      uint32_t stored = static_cast<uint32_t>(t[0]) << 24 | t[1] << 16 | t[2] << 8 | t[3];
      input_.take(4);
      if (stored == adler_) return 0;
      std::snprintf(text, sizeof text, "checksum mismatch: the data's Adler-32 is %08x, the trailer says %08x", adler_,
                    stored);
      return invalid(text);
    }
    if (container == Container::kGzip) {
      if (!input_.need(8)) return truncated();
      // The CRC comes first, then the length, both little-endian.
      uint32_t storedCrc = littleEndian32(input_.data()), storedSize = littleEndian32(input_.data() + 4);
      input_.take(8);
      if (storedCrc != crc_) {
        std::snprintf(text, sizeof text, "checksum mismatch: the data's CRC-32 is %08x, the trailer says %08x", crc_,
                      storedCrc);
        return invalid(text);
      }
      // Both sides wrap at 2^32, so large data still matches: 5368709120 bytes (5 GiB) count as
      // 1073741824.
      if (storedSize != size_) {
        std::snprintf(text, sizeof text, "length mismatch: the data is %u bytes (mod 2^32), the trailer says %u", size_,
                      storedSize);
        return invalid(text);
      }
    }
    return 0;
  }

  bool flush() {
    bool ok = outCount_ == 0 || std::fwrite(output_.get(), 1, outCount_, stdout) == outCount_;
    // Cleared even when the write failed, so that a later flush does not write the same bytes
    // again.
    outCount_ = 0;
    return ok;
  }

  const ZlibFormat& format_;
  std::string source_;
  InflateInput input_;
  Held<IDataTransformer> inflater_;
  std::unique_ptr<uint8_t[]> output_;
  size_t outCount_ = 0;
  // Running check values; only the one that belongs to the current container is updated.
  uint32_t crc_ = 0, adler_ = 1;
  uint32_t size_ = 0;  // of the member's data, mod 2^32
};

int decompress(const std::vector<std::string_view>& args, std::string_view formatName) {
  ParsedArgs parsed = parseArgs(args, {"-c", "-d"}, {"--format"});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 1) return usageError("expected at most one FILE");
  const ZlibFormat* format = findFormat(parsed.value("--format", formatName));
  if (!format) return usageError("--format takes zlib, gzip, raw or auto");
  InputFile input;
  if (!input.open(parsed.operands.empty() ? "-" : parsed.operands[0])) return kExitFailure;
  return Inflate(*format, input.file(), input.label()).run();
}

int runInflate(const std::vector<std::string_view>& args) { return decompress(args, "auto"); }

// gzip's habits: level 6 and the gzip format; -d decompresses.
int runGzip(const std::vector<std::string_view>& args) {
  for (std::string_view arg : args) {
    // What follows "--" is an operand, so "gzip -- -d" compresses a file named -d.
    if (arg == "--") break;
    if (arg == "-d" || arg == "--decompress") {
      // The flag is dropped before the rest is passed on, because decompress() does not know the
      // long spelling.
      std::vector<std::string_view> rest;
      for (std::string_view other : args)
        if (other != arg) rest.push_back(other);
      return decompress(rest, "gzip");
    }
  }
  return compress(args, "gzip", 6);
}

// The same path as gzip -d: zlib data is refused here unless --format says otherwise.
int runGunzip(const std::vector<std::string_view>& args) { return decompress(args, "gzip"); }

}  // namespace

// A const object at namespace scope is local to its file by default; extern makes this one, and
// those below, visible to the rest of the program.
extern const Command kDeflateCommand = {"deflate", "[-1...-9] [--level N] [--format zlib|gzip|raw] [FILE]",
                                        "compress FILE (zlib format, level 9, unless told otherwise)",
                                        "Writes the zlib format (RFC 1950), not gzip's, unless --format says so;\n"
                                        "`ryxtext gzip` writes what gzip writes.\n"
                                        "  -1 ... -9, --level N  0 (store) to 9 (smallest, the default)\n"
                                        "  --format F            zlib (the default), gzip or raw deflate\n"
                                        "  -c                    accepted for gzip's sake: output is always\n"
                                        "                        standard output\n",
                                        runDeflate};
extern const Command kInflateCommand = {"inflate", "[--format zlib|gzip|raw|auto] [FILE]",
                                        "decompress zlib, gzip or raw deflate data",
                                        "  --format F  auto (zlib or gzip, the default), zlib, gzip or raw deflate\n"
                                        "  -c          accepted for gzip's sake: output is always standard output\n"
                                        "Concatenated gzip members are read one after another, as gzip -d does; a\n"
                                        "checksum or length that does not match the data is an error.\n",
                                        runInflate};
// The arguments go to the same parsers as those of deflate and inflate, so --format works here
// too, and --level when compressing.
extern const Command kGzipCommand = {"gzip", "[-d] [-1...-9] [FILE]", "compress FILE as gzip does (level 6)",
                                     "deflate --format gzip at gzip's level 6; with -d, inflate --format gzip.\n"
                                     "  -d, --decompress  decompress\n"
                                     "  -1 ... -9         the level (1 fastest, 9 smallest, 6 the default)\n"
                                     "  -c                accepted: output is always standard output\n",
                                     runGzip};
extern const Command kGunzipCommand = {"gunzip", "[FILE]", "decompress gzip data (every member)",
                                       "inflate --format gzip.\n"
                                       "  -c  accepted: output is always standard output\n",
                                       runGunzip};

}  // namespace tool
