// ryxtext transcode: text from one encoding to another, streamed in blocks.
//
// Input is read through a text streamer (which detects a byte-order mark).
// The streamer's own codecs serve ASCII, Latin-1, UTF-8 and UTF-16; for the
// code pages (ansi, cp437, macroman, sjis) the streamer hands out the raw
// bytes, which the string object converts with the code page
// (appendCString), and output in a code page is converted with toCString.
// Only one block of text is in memory at a time.
#include <ryxtext/encoding.h>
#include <ryxtext/strings.h>

#include <cstring>

#include "arguments.h"
#include "command.h"
#include "file_stream.h"
#include "input_file.h"

namespace tool {
namespace {

struct EncodingName {
  const char* name;
  TextEncoding encoding;
  bool codePage;  // converted by the string object, not by a streamer codec
};

constexpr EncodingName kEncodingNames[] = {
    {"ascii", kEncodingAscii, false}, {"latin1", kEncodingLatin1, false},    {"ansi", kEncodingAnsi, true},
    {"cp437", kEncodingCp437, true},  {"macroman", kEncodingMacRoman, true}, {"sjis", kEncodingShiftJis, true},
    {"utf8", kEncodingUtf8, false},   {"utf16le", kEncodingUtf16LE, false},  {"utf16be", kEncodingUtf16BE, false},
};

const EncodingName* findEncoding(std::string_view name) {
  for (const EncodingName& entry : kEncodingNames) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

enum class LineEnds { kKeep, kCrLf, kLf, kCr };

constexpr size_t kBlockUnits = 8192;

// Receives well-formed UTF-16 in blocks and writes it in the output
// encoding. Unpaired surrogates become U+FFFD here, so every encoder gets
// whole characters. Thread safety: one thread.
class Output {
 public:
  Output(const EncodingName& encoding, IStream* stream, bool byteOrderMark) : encoding_(encoding), stream_(stream) {
    if (!encoding_.codePage) {
      streamer_ =
          CreateTextStreamer(stream, encoding_.encoding, kLineFormatNone, byteOrderMark ? 0 : kSuppressByteOrderMark);
    }
  }
  ~Output() {
    if (streamer_) streamer_->release();
  }
  bool ready() const { return encoding_.codePage || streamer_; }

  void put(char16_t unit) {
    if (pendingHigh_) {
      char16_t high = pendingHigh_;
      pendingHigh_ = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        append(high);
        append(unit);
        return;
      }
      append(0xFFFD);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      pendingHigh_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      append(0xFFFD);
    } else {
      append(unit);
    }
  }

  // As put for each unit, with plain characters going straight to the block.
  void putAll(const char16_t* units, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      char16_t unit = units[i];
      if (pendingHigh_ || (unit >= 0xD800 && unit <= 0xDFFF)) {
        put(unit);
        continue;
      }
      block_[count_++] = unit;
      if (count_ >= kBlockUnits - 1) flush();
    }
  }

  // Writes what is left; false when anything failed on the way.
  bool finish() {
    if (pendingHigh_) {
      pendingHigh_ = 0;
      append(0xFFFD);
    }
    flush();
    if (streamer_) {
      // Releasing the streamer drives its encoder to the end of the text.
      streamer_->release();
      streamer_ = nullptr;
    }
    return ok_;
  }

 private:
  void append(char16_t unit) {
    block_[count_++] = unit;
    // Room is kept for a whole pair, so a block never splits one.
    if (count_ >= kBlockUnits - 1 && !(unit >= 0xD800 && unit <= 0xDBFF)) flush();
  }

  void flush() {
    // A NUL would end the string object's text, so it goes on its own.
    size_t start = 0;
    for (size_t i = 0; i <= count_; ++i) {
      if (i < count_ && block_[i] != 0) continue;
      if (i > start) writeUnits(block_ + start, i - start);
      if (i < count_) writeNul();
      start = i + 1;
    }
    count_ = 0;
  }

  void writeUnits(const char16_t* units, size_t count) {
    if (text_.assign(units, static_cast<int32_t>(count)) != kResultOk) {
      ok_ = false;
      return;
    }
    if (streamer_) {
      if (!streamer_->writeLine(&text_, false)) ok_ = false;
      return;
    }
    // At most two bytes per UTF-16 unit in every code page here.
    bytes_.resize(2 * count + 1);
    if (text_->toCString(encoding_.encoding, bytes_.data(), static_cast<int32_t>(bytes_.size())) != kResultOk) {
      ok_ = false;
      return;
    }
    int32_t size = static_cast<int32_t>(std::strlen(bytes_.data()));
    if (stream_->write(bytes_.data(), size) != size) ok_ = false;
  }

  void writeNul() {
    if (streamer_) {
      streamer_->writeChar(0);
    } else {
      char nul = 0;
      if (stream_->write(&nul, 1) != 1) ok_ = false;
    }
  }

  const EncodingName& encoding_;
  IStream* stream_;
  ITextStreamer* streamer_ = nullptr;
  String text_;
  std::vector<char> bytes_;
  char16_t block_[kBlockUnits];
  size_t count_ = 0;
  char16_t pendingHigh_ = 0;
  bool ok_ = true;
};

// Applies the line-end convention between input and output.
// Thread safety: one thread.
class LineEndFilter {
 public:
  LineEndFilter(LineEnds mode, Output& output) : mode_(mode), output_(output) {}

  void put(char16_t unit) {
    if (mode_ == LineEnds::kKeep) {
      output_.put(unit);
      return;
    }
    if (unit == u'\n') {
      // LF alone, or the LF of CR LF: one line end either way.
      pendingCr_ = false;
      lineEnd();
      return;
    }
    if (pendingCr_) {
      pendingCr_ = false;
      lineEnd();
    }
    if (unit == u'\r') {
      pendingCr_ = true;
    } else {
      output_.put(unit);
    }
  }

  void putAll(const char16_t* units, size_t count) {
    if (mode_ == LineEnds::kKeep) {
      output_.putAll(units, count);
      return;
    }
    for (size_t i = 0; i < count; ++i) put(units[i]);
  }

  void finish() {
    if (pendingCr_) lineEnd();
    pendingCr_ = false;
  }

 private:
  void lineEnd() {
    if (mode_ != LineEnds::kLf) output_.put(u'\r');
    if (mode_ != LineEnds::kCr) output_.put(u'\n');
  }

  LineEnds mode_;
  Output& output_;
  bool pendingCr_ = false;
};

// Bytes of a code page, gathered and converted in blocks that end on a
// character boundary (Shift-JIS lead bytes take the next byte with them).
// Thread safety: one thread.
class CodePageInput {
 public:
  CodePageInput(TextEncoding encoding, LineEndFilter& sink) : encoding_(encoding), sink_(sink) {}

  bool put(uint8_t byte) {
    if (byte == 0) {
      // A NUL would end the converted text: it passes on its own.
      if (!convert()) return false;
      sink_.put(0);
      return true;
    }
    bytes_[count_++] = static_cast<char>(byte);
    if (trailNext_) {
      trailNext_ = false;
    } else if (encoding_ == kEncodingShiftJis && ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC))) {
      trailNext_ = true;
    }
    if (count_ >= sizeof bytes_ - 1 && !trailNext_) return convert();
    return true;
  }

  bool finish() { return convert(); }

 private:
  bool convert() {
    if (count_ == 0) return true;
    text_.clear();
    bool ok = text_.appendCString(encoding_, bytes_, static_cast<int32_t>(count_)) == kResultOk;
    count_ = 0;
    if (!ok) return false;
    const char16_t* units = text_.text();
    for (int32_t i = 0, n = text_.length(); i < n; ++i) sink_.put(units[i]);
    return true;
  }

  TextEncoding encoding_;
  LineEndFilter& sink_;
  String text_;
  char bytes_[8192];
  size_t count_ = 0;
  bool trailNext_ = false;  // the last byte was a Shift-JIS lead byte
};

int runTranscode(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"--no-bom"}, {"--from", "--to", "--line-ends"});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 1) return usageError("expected at most one FILE");
  if (!parsed.has("--from") || !parsed.has("--to")) return usageError("--from and --to are required");
  const EncodingName* from = findEncoding(parsed.value("--from", ""));
  if (!from) return usageError("unknown encoding " + std::string(parsed.value("--from", "")));
  const EncodingName* to = findEncoding(parsed.value("--to", ""));
  if (!to) return usageError("unknown encoding " + std::string(parsed.value("--to", "")));
  std::string_view lineEnds = parsed.value("--line-ends", "keep");
  LineEnds mode;
  if (lineEnds == "keep") {
    mode = LineEnds::kKeep;
  } else if (lineEnds == "crlf") {
    mode = LineEnds::kCrLf;
  } else if (lineEnds == "lf") {
    mode = LineEnds::kLf;
  } else if (lineEnds == "cr") {
    mode = LineEnds::kCr;
  } else {
    return usageError("--line-ends takes keep, crlf, lf or cr");
  }

  InputFile input;
  if (!input.open(parsed.operands.empty() ? "-" : parsed.operands[0])) return kExitFailure;
  FileStream* in = FileStream::create(input.file());
  FileStream* out = FileStream::create(stdout);
  ITextStreamer* reader = in ? CreateTextStreamer(in, from->encoding, kLineFormatNone, 0) : nullptr;
  int status = kExitOk;
  if (!in || !out || !reader) {
    status = fail("out of memory");
  } else {
    Output output(*to, out, !parsed.has("--no-bom"));
    LineEndFilter filter(mode, output);
    CodePageInput codePageInput(from->encoding, filter);
    bool ok = output.ready();
    // The raw bytes of a code page arrive as units below 0x100, unless a
    // byte-order mark switched the streamer to a Unicode encoding.
    bool viaCodePage = false;
    bool first = true;
    char16_t units[4096];
    size_t count;
    do {
      count = 0;
      while (count < sizeof units / sizeof units[0] && reader->readChar(&units[count])) ++count;
      if (first && count > 0) {
        viaCodePage = from->codePage && reader->getEncoding() == from->encoding;
        first = false;
      }
      if (viaCodePage) {
        for (size_t i = 0; ok && i < count; ++i) ok = codePageInput.put(static_cast<uint8_t>(units[i]));
      } else {
        filter.putAll(units, count);
      }
    } while (ok && count > 0);
    if (ok && viaCodePage) ok = codePageInput.finish();
    filter.finish();
    bool written = output.finish();
    if (in->failed()) {
      status = fail(input.label() + ": read error");
    } else if (!ok) {
      status = fail("the text could not be converted");
    } else if (!written || out->failed() || std::fflush(stdout) != 0) {
      status = fail("standard output: write error");
    }
  }
  if (reader) reader->release();
  if (in) in->release();
  if (out) out->release();
  return status;
}

}  // namespace

extern const Command kTranscodeCommand = {
    "transcode", "--from ENC --to ENC [OPTION...] [FILE]",
    "convert text between encodings",
    "  --from ENC        the encoding of the input\n"
    "  --to ENC          the encoding of the output\n"
    "  --line-ends MODE  keep (the default), crlf, lf or cr\n"
    "  --no-bom          no byte-order mark in Unicode output\n"
    "Encodings: ascii latin1 ansi cp437 macroman sjis utf8 utf16le utf16be\n",
    runTranscode};

}  // namespace tool
