// ryxtext transcode: text from one encoding to another, in blocks, losing
// nothing unless --replace allows it.
//
// Each block of input bytes is decoded to UTF-16, checked against what the
// output encoding can hold, given its line ends, and encoded. UTF-8 and
// Shift-JIS convert through the string object (appendCString, toCString);
// the single-byte code pages through tables that the same conversion fills
// at start (one lookup a byte or unit); Latin-1, ASCII and UTF-16 are
// copies. What the library's conversions would silently substitute (a
// malformed sequence, a character the output lacks) is found here first: it
// stops the output, or with --replace becomes U+FFFD or "?", and is counted.
// Only one block of text is in memory at a time.
#include <ryxtext/encoding.h>
#include <ryxtext/strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "arguments.h"
#include "command.h"
#include "input_file.h"
#include "unicode.h"

namespace tool {
namespace {

enum class Kind { kAscii, kLatin1, kSingleByte, kShiftJis, kUtf8, kUtf16LE, kUtf16BE };

struct EncodingName {
  const char* name;  // ours, as --help lists it
  TextEncoding encoding;
  Kind kind;
  const char* aliases;  // iconv's and IANA's names, space-separated, any case
  // The generic UTF-16, whose byte order a mark gives: read big-endian
  // without one (RFC 2781), written little-endian after one (as iconv
  // writes it here). It stands for utf16be or utf16le once the run begins.
  bool generic = false;
};

constexpr EncodingName kEncodingNames[] = {
    {"ascii", kEncodingAscii, Kind::kAscii, "US-ASCII ASCII ANSI_X3.4-1968 646"},
    {"latin1", kEncodingLatin1, Kind::kLatin1, "ISO-8859-1 ISO8859-1 ISO_8859-1 L1 LATIN1"},
    {"ansi", kEncodingAnsi, Kind::kSingleByte, "CP1252 WINDOWS-1252"},
    {"cp437", kEncodingCp437, Kind::kSingleByte, "CP437 IBM437 437"},
    {"macroman", kEncodingMacRoman, Kind::kSingleByte, "MACINTOSH MAC MACROMAN"},
    {"sjis", kEncodingShiftJis, Kind::kShiftJis, "SHIFT_JIS SHIFT-JIS SJIS CP932 WINDOWS-31J"},
    {"utf8", kEncodingUtf8, Kind::kUtf8, "UTF-8"},
    {"utf16le", kEncodingUtf16LE, Kind::kUtf16LE, "UTF-16LE"},
    {"utf16be", kEncodingUtf16BE, Kind::kUtf16BE, "UTF-16BE"},
    {"utf16", kEncodingUtf16BE, Kind::kUtf16BE, "UTF-16", true},
};

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

const EncodingName* findEncoding(std::string_view name) {
  for (const EncodingName& entry : kEncodingNames) {
    if (sameLetters(name, entry.name)) return &entry;
    std::string_view aliases = entry.aliases;
    while (!aliases.empty()) {
      size_t end = aliases.find(' ');
      if (sameLetters(name, aliases.substr(0, end))) return &entry;
      aliases = end == std::string_view::npos ? std::string_view() : aliases.substr(end + 1);
    }
  }
  return nullptr;
}

std::string hexBytes(const uint8_t* bytes, size_t count) {
  std::string out;
  char hex[4];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", bytes[i]);
    out += hex;
  }
  return out;
}

// What could not be converted: the first case in words, and how many.
struct Problems {
  int64_t count = 0;
  std::string first;

  void add(int64_t offset, const std::string& what) {
    if (count++ == 0) first = "byte " + std::to_string(offset) + ": " + what;
  }
};

// The tables of a code page, filled at start from the library's own
// conversions (appendCString of each byte and byte pair, toCString of each
// character the page holds), so that converting is one lookup per
// character. Thread safety: one thread.
class CodePage {
 public:
  // `doubleByte`: Shift-JIS, whose lead bytes take a trail byte.
  // `forEncoding`: fill the table from characters to bytes too. False when
  // memory runs out.
  bool load(TextEncoding encoding, bool doubleByte, bool forEncoding) {
    encoding_ = encoding;
    if (!text_.unshare()) return false;
    for (int b = 0; b < 256; ++b) lead_[b] = doubleByte && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC));
    single_[0] = 0;
    for (int b = 1; b < 256; ++b) {
      char byte = static_cast<char>(b);
      single_[b] = lead_[b] ? 0xFFFD : decodeOne(&byte, 1);
    }
    // Windows code page 1252 leaves five bytes without a character; the
    // library's conversion passes them through as the C1 controls of the
    // same value (as Windows does), which iconv and Python refuse both
    // ways. Here they are malformed input, and those controls are
    // characters the page lacks.
    if (encoding == kEncodingAnsi) {
      for (uint8_t undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) single_[undefined] = 0xFFFD;
    }
    if (doubleByte) {
      pairs_.reset(new char16_t[65536]);
      for (int i = 0; i < 65536; ++i) pairs_[i] = 0xFFFD;
      for (int lead = 0x81; lead < 0x100; ++lead) {
        if (!lead_[lead]) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
          char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
          if (isTrail(static_cast<uint8_t>(trail))) pairs_[lead << 8 | trail] = decodeOne(pair, 2);
        }
      }
    }
    if (!forEncoding) return !failed_;
    encode_.reset(new uint16_t[65536]());
    auto hold = [&](char16_t unit) {
      if (unit == 0xFFFD || unit == 0 || unicode::isSurrogate(unit) || encode_[unit]) return;
      encode_[unit] = encodeOne(unit);
    };
    for (int b = 1; b < 256; ++b) hold(single_[b]);
    if (doubleByte) {
      for (int i = 0x8100; i < 65536; ++i) hold(pairs_[i]);
    }
    return !failed_;
  }

  bool isLead(uint8_t byte) const { return lead_[byte]; }
  static bool isTrail(uint8_t byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }
  char16_t single(uint8_t byte) const { return single_[byte]; }
  char16_t pair(uint8_t lead, uint8_t trail) const { return pairs_[lead << 8 | trail]; }
  // The bytes of `unit` (a pair as lead << 8 | trail), 0 when the page
  // lacks it; NUL is held too.
  uint16_t encode(char16_t unit) const { return encode_[unit]; }
  bool holds(char16_t unit) const { return unit == 0 || encode_[unit] != 0; }

 private:
  // The one character that `count` bytes decode to, or U+FFFD.
  char16_t decodeOne(const char* bytes, int32_t count) {
    if (text_.length() > 0 && text_.get()->truncate(0) != kResultOk) failed_ = true;
    tresult result = text_.appendCString(encoding_, bytes, count);
    if (result == kOutOfMemory) failed_ = true;
    if (result != kResultOk || text_.length() != 1) return 0xFFFD;
    return text_.text()[0];
  }

  // The bytes that toCString gives `unit`, or 0 when it gives "?" for it.
  uint16_t encodeOne(char16_t unit) {
    char bytes[4] = {};
    if (text_.assign(&unit, 1) != kResultOk || text_->toCString(encoding_, bytes, sizeof bytes) != kResultOk) {
      failed_ = true;
      return 0;
    }
    uint8_t first = static_cast<uint8_t>(bytes[0]), second = static_cast<uint8_t>(bytes[1]);
    if (first == '?' && unit != u'?') return 0;
    return second ? static_cast<uint16_t>(first << 8 | second) : first;
  }

  TextEncoding encoding_ = 0;
  String text_;
  bool failed_ = false;
  bool lead_[256];
  char16_t single_[256];
  std::unique_ptr<char16_t[]> pairs_;  // by lead << 8 | trail
  std::unique_ptr<uint16_t[]> encode_;
};

// The byte-order marks a reader recognises: a mark names the encoding of
// the text after it, whatever --from said.
const EncodingName* markedEncoding(const uint8_t* bytes, size_t count, size_t& markLength) {
  markLength = 0;
  if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return markLength = 2, findEncoding("utf16be");
  if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return markLength = 2, findEncoding("utf16le");
  if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    return markLength = 3, findEncoding("utf8");
  return nullptr;
}

enum class LineEnds { kKeep, kCrLf, kLf, kCr };

// The input bytes are read in blocks of this size.
constexpr size_t kBlockBytes = 65536;

// One run of transcode: blocks of bytes in, blocks of bytes to standard
// output. Thread safety: one thread.
class Transcoder {
 public:
  Transcoder(const EncodingName& from, const EncodingName& to, LineEnds lineEnds, bool replace, bool mark)
      : from_(&from), to_(to), lineEnds_(lineEnds), replace_(replace), mark_(mark) {}

  // Loads the tables the two encodings need; false when memory runs out.
  bool prepare() {
    // The two swap in endLines, so each holds a block with its line ends
    // doubled.
    units_.reset(new char16_t[2 * (kBlockBytes + 16)]);
    lines_.reset(new char16_t[2 * (kBlockBytes + 16)]);
    bytes_.reset(new char[4 * (2 * (kBlockBytes + 16)) + 4]);
    return loadPage(*from_, fromPage_, false) && loadPage(to_, toPage_, true);
  }

  // Takes the byte-order mark at the start of the input, if any (it names
  // the encoding of what follows); returns its length.
  size_t takeMark(const uint8_t* bytes, size_t count) {
    size_t markLength;
    if (const EncodingName* marked = markedEncoding(bytes, count, markLength)) {
      from_ = marked;
      if (!loadPage(*from_, fromPage_, false)) failed_ = true;
    }
    offset_ = static_cast<int64_t>(markLength);
    return markLength;
  }

  // Converts up to `count` (<= kBlockBytes + 8) bytes, the input from byte
  // offset_ on. Returns the bytes consumed; the rest (a character cut by
  // the block's end) comes again with more. With `final`, all are consumed.
  size_t put(const uint8_t* bytes, size_t count, bool final) {
    unitCount_ = 0;
    size_t used = decode(bytes, count, final);
    check();
    if (stopping_) {
      // Not replacing: the output is the text before the first problem.
      unitCount_ = cut_;
      stopping_ = false;
      endLines(true);
      encode();
      stopped_ = true;
    } else {
      endLines(final);
      encode();
    }
    offset_ += static_cast<int64_t>(used);
    return used;
  }

  bool failed() const { return failed_; }
  bool writeFailed() const { return writeFailed_; }
  const Problems& problems() const { return problems_; }

 private:
  bool loadPage(const EncodingName& encoding, CodePage& page, bool forEncoding) {
    if (encoding.kind != Kind::kSingleByte && encoding.kind != Kind::kShiftJis) return true;
    return page.load(encoding.encoding, encoding.kind == Kind::kShiftJis, forEncoding);
  }

  // Counts a problem at byte `offset` of this block; `cut` is where the
  // output stops in units_ when it is the first and nothing is replaced.
  void report(size_t offset, const std::string& what, size_t cut) {
    if (problems_.count == 0 && !replace_) {
      stopping_ = true;
      cut_ = cut;
    }
    problems_.add(offset_ + static_cast<int64_t>(offset), what);
  }

  // ---- decoding: bytes to units_ ----

  size_t decode(const uint8_t* bytes, size_t count, bool final) {
    switch (from_->kind) {
      case Kind::kAscii:
      case Kind::kLatin1:
        for (size_t i = 0; i < count; ++i) units_[i] = bytes[i];
        unitCount_ = count;
        if (from_->kind == Kind::kAscii) {
          for (size_t i = 0; i < count; ++i) {
            if (bytes[i] < 0x80) continue;
            report(i, "byte " + hexBytes(bytes + i, 1) + " is not ASCII", i);
            units_[i] = 0xFFFD;
          }
        }
        return count;
      case Kind::kSingleByte:
        for (size_t i = 0; i < count; ++i) units_[i] = fromPage_.single(bytes[i]);
        unitCount_ = count;
        for (size_t i = 0; i < count; ++i) {
          if (units_[i] == 0xFFFD)
            report(i, "byte " + hexBytes(bytes + i, 1) + " has no character in " + from_->name, i);
        }
        return count;
      case Kind::kShiftJis:
        return decodeShiftJis(bytes, count, final);
      case Kind::kUtf8:
        return decodeUtf8(bytes, count, final);
      case Kind::kUtf16LE:
      case Kind::kUtf16BE:
        return decodeUtf16(bytes, count, final);
    }
    return count;
  }

  size_t decodeUtf8(const uint8_t* bytes, size_t count, bool final) {
    char16_t* out = units_.get();
    size_t i = 0;
    while (i < count) {
      // Eight ASCII bytes at a time.
      while (i + 8 <= count) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (word & 0x8080808080808080ull) break;
        for (int k = 0; k < 8; ++k) out[k] = bytes[i + k];
        out += 8;
        i += 8;
      }
      if (i >= count) break;
      if (bytes[i] < 0x80) {
        *out++ = bytes[i++];
        continue;
      }
      unicode::Utf8Step step = unicode::decodeUtf8(bytes + i, count - i);
      if (step.result != unicode::Utf8Result::kOk) [[unlikely]] {
        if (step.result == unicode::Utf8Result::kTruncated && !final)
          break;  // the rest of the character comes with the next block
        report(i, "invalid UTF-8 sequence " + hexBytes(bytes + i, static_cast<size_t>(step.length)),
               static_cast<size_t>(out - units_.get()));
        *out++ = unicode::kReplacement;
      } else if (step.length < 4) {
        *out++ = static_cast<char16_t>(step.codePoint);
      } else {  // four bytes: beyond U+FFFF
        unicode::SurrogatePair pair = unicode::split(step.codePoint);
        *out++ = pair.high;
        *out++ = pair.low;
      }
      i += static_cast<size_t>(step.length);
    }
    unitCount_ = static_cast<size_t>(out - units_.get());
    return i;
  }

  size_t decodeShiftJis(const uint8_t* bytes, size_t count, bool final) {
    size_t i = 0, n = 0;
    while (i < count) {
      uint8_t byte = bytes[i];
      if (!fromPage_.isLead(byte)) {
        units_[n] = fromPage_.single(byte);
        if (units_[n] == 0xFFFD) report(i, "invalid Shift-JIS byte " + hexBytes(bytes + i, 1), n);
        ++n, ++i;
        continue;
      }
      if (i + 1 >= count && !final) break;  // the trail byte comes next
      if (i + 1 < count && CodePage::isTrail(bytes[i + 1])) {
        units_[n] = fromPage_.pair(byte, bytes[i + 1]);
        if (units_[n] == 0xFFFD) report(i, "invalid Shift-JIS sequence " + hexBytes(bytes + i, 2), n);
        ++n, i += 2;
        continue;
      }
      report(i, "invalid Shift-JIS byte " + hexBytes(bytes + i, 1), n);
      units_[n++] = 0xFFFD;
      ++i;
    }
    unitCount_ = n;
    return i;
  }

  size_t decodeUtf16(const uint8_t* bytes, size_t count, bool final) {
    bool big = from_->kind == Kind::kUtf16BE;
    size_t pairs = count / 2;
    if (!big) {
      std::memcpy(units_.get(), bytes, pairs * 2);
    } else {
      for (size_t i = 0; i < pairs; ++i) units_[i] = static_cast<char16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
    size_t used = pairs * 2;
    // A pair cut by the end of the block waits for the next one.
    if (!final && pairs > 0 && unicode::isHighSurrogate(units_[pairs - 1])) {
      --pairs;
      used -= 2;
    }
    for (size_t i = 0; i < pairs; ++i) {
      char16_t unit = units_[i];
      if (!unicode::isSurrogate(unit)) continue;
      if (unicode::isHighSurrogate(unit) && i + 1 < pairs && unicode::isLowSurrogate(units_[i + 1])) {
        ++i;
        continue;
      }
      report(2 * i, "unpaired surrogate " + hexBytes(bytes + 2 * i, 2), i);
      units_[i] = 0xFFFD;
    }
    unitCount_ = pairs;
    if (final && used < count) {
      report(used, "the text ends inside a UTF-16 unit", pairs);
      units_[unitCount_++] = 0xFFFD;
      used = count;
    }
    return used;
  }

  // ---- what the output can hold ----

  // Replaces each character the output encoding lacks with "?".
  void check() {
    switch (to_.kind) {
      case Kind::kAscii:
        return checkWith(0xFF80FF80FF80FF80ull, [](char16_t unit) { return unit < 0x80; });
      case Kind::kLatin1:
        return checkWith(0xFF00FF00FF00FF00ull, [](char16_t unit) { return unit < 0x100; });
      case Kind::kSingleByte:
      case Kind::kShiftJis:
        // Every page here holds ASCII as itself.
        return checkWith(0xFF80FF80FF80FF80ull, [this](char16_t unit) { return toPage_.holds(unit); });
      default:
        return;
    }
  }

  // check() with `holds` for the output encoding; four units at a time
  // pass while none has a bit of `mask` (which the encoding holds all of).
  template <class Holds>
  void checkWith(uint64_t mask, Holds holds) {
    size_t i = 0;
    while (i + 4 <= unitCount_) {
      uint64_t word;
      std::memcpy(&word, units_.get() + i, 8);
      if (word & mask) break;
      i += 4;
    }
    size_t out = i;
    for (; i < unitCount_; ++i) {
      char16_t unit = units_[i];
      if (holds(unit)) {
        units_[out++] = unit;
        continue;
      }
      size_t start = i;
      char32_t codePoint = unicode::nextCodePoint(units_.get(), unitCount_, i);
      --i;  // the loop steps past the character's last unit
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
      // Only the first is placed: the units before it are still as decoded.
      report(problems_.count == 0 ? byteOffsetOf(start) : 0, std::string(name) + " cannot be written in " + to_.name,
             out);
      units_[out++] = u'?';
    }
    unitCount_ = out;
  }

  // The offset in this block of the bytes of the character that starts at
  // unit `index`, every unit before it as decoded (nothing replaced).
  size_t byteOffsetOf(size_t index) const {
    switch (from_->kind) {
      case Kind::kUtf16LE:
      case Kind::kUtf16BE:
        return 2 * index;
      case Kind::kUtf8: {
        size_t bytes = 0;
        for (size_t i = 0; i < index; ++i) {
          char16_t u = units_[i];
          bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : unicode::isHighSurrogate(u) ? 4 : unicode::isLowSurrogate(u) ? 0 : 3;
        }
        return bytes;
      }
      case Kind::kShiftJis: {
        size_t bytes = 0;
        for (size_t i = 0; i < index; ++i)
          bytes += units_[i] < 0x80 || (units_[i] >= 0xFF61 && units_[i] <= 0xFF9F) ? 1 : 2;
        return bytes;
      }
      default:
        return index;
    }
  }

  // ---- line ends ----

  void endLines(bool final) {
    if (lineEnds_ == LineEnds::kKeep) return;
    const char16_t* end = lineEnds_ == LineEnds::kCrLf ? u"\r\n" : lineEnds_ == LineEnds::kLf ? u"\n" : u"\r";
    size_t endLength = lineEnds_ == LineEnds::kCrLf ? 2 : 1;
    char16_t* out = lines_.get();
    auto lineEnd = [&] {
      for (size_t k = 0; k < endLength; ++k) *out++ = end[k];
    };
    for (size_t i = 0; i < unitCount_; ++i) {
      char16_t unit = units_[i];
      if (unit == u'\n') {  // LF alone, or the LF of CR LF
        pendingCr_ = false;
        lineEnd();
        continue;
      }
      if (pendingCr_) {
        pendingCr_ = false;
        lineEnd();
      }
      if (unit == u'\r') {
        pendingCr_ = true;
      } else {
        *out++ = unit;
      }
    }
    if (final && pendingCr_) {
      pendingCr_ = false;
      lineEnd();
    }
    unitCount_ = static_cast<size_t>(out - lines_.get());
    units_.swap(lines_);
  }

  // ---- encoding: units_ to bytes ----

  void encode() {
    if (unitCount_ == 0 || stopped_ || failed_) return;
    char* out = bytes_.get();
    if (!wroteMark_) {
      wroteMark_ = true;
      const char* mark = !mark_                       ? ""
                         : to_.kind == Kind::kUtf8    ? "\xEF\xBB\xBF"
                         : to_.kind == Kind::kUtf16LE ? "\xFF\xFE"
                         : to_.kind == Kind::kUtf16BE ? "\xFE\xFF"
                                                      : "";
      while (*mark) *out++ = *mark++;
    }
    const char16_t* units = units_.get();
    size_t n = unitCount_;
    switch (to_.kind) {
      case Kind::kAscii:
      case Kind::kLatin1:
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(units[i]);
        out += n;
        break;
      case Kind::kSingleByte:
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(toPage_.encode(units[i]));
        out += n;
        break;
      case Kind::kShiftJis:
        for (size_t i = 0; i < n; ++i) {
          uint16_t code = toPage_.encode(units[i]);
          if (code > 0xFF) *out++ = static_cast<char>(code >> 8);
          *out++ = static_cast<char>(code);
        }
        break;
      case Kind::kUtf16LE:
        std::memcpy(out, units, 2 * n);
        out += 2 * n;
        break;
      case Kind::kUtf16BE:
        for (size_t i = 0; i < n; ++i) {
          out[2 * i] = static_cast<char>(units[i] >> 8);
          out[2 * i + 1] = static_cast<char>(units[i]);
        }
        out += 2 * n;
        break;
      case Kind::kUtf8:
        out = encodeUtf8(units, n, out);
        break;
    }
    size_t size = static_cast<size_t>(out - bytes_.get());
    if (std::fwrite(bytes_.get(), 1, size, stdout) != size) writeFailed_ = true;
  }

  // Well-formed UTF-16 (decoding replaced every unpaired surrogate; a block
  // never ends inside a pair) to UTF-8.
  static char* encodeUtf8(const char16_t* units, size_t n, char* out) {
    size_t i = 0;
    while (i < n) {
      // Four ASCII units at a time.
      while (i + 4 <= n) {
        uint64_t word;
        std::memcpy(&word, units + i, 8);
        if (word & 0xFF80FF80FF80FF80ull) break;
        for (int k = 0; k < 4; ++k) out[k] = static_cast<char>(units[i + k]);
        out += 4;
        i += 4;
      }
      if (i >= n) break;
      out += unicode::encodeUtf8(unicode::nextCodePoint(units, n, i), out);
    }
    return out;
  }

  const EncodingName* from_;
  const EncodingName& to_;
  LineEnds lineEnds_;
  bool replace_;
  bool mark_;
  CodePage fromPage_, toPage_;
  // The block's text: unitCount_ units in units_ (lines_ is the second
  // buffer of the line ends); bytes_ holds the block's output.
  std::unique_ptr<char16_t[]> units_, lines_;
  std::unique_ptr<char[]> bytes_;
  size_t unitCount_ = 0;
  int64_t offset_ = 0;  // of the block in the input
  Problems problems_;
  bool stopping_ = false;  // the first problem came in this block...
  bool stopped_ = false;   // ...and the output has ended before it
  size_t cut_ = 0;         // units_ before that problem
  bool pendingCr_ = false;
  bool wroteMark_ = false;
  bool writeFailed_ = false;
  bool failed_ = false;  // memory ran out
};

int runTranscode(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"--bom", "--no-bom", "--replace"}, {"--from", "--to", "--line-ends"});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 1) return usageError("expected at most one FILE");
  if (!parsed.has("--from") || !parsed.has("--to")) return usageError("--from and --to are required");
  const EncodingName* from = findEncoding(parsed.value("--from", ""));
  if (!from) return usageError("unknown encoding " + std::string(parsed.value("--from", "")));
  const EncodingName* to = findEncoding(parsed.value("--to", ""));
  if (!to) return usageError("unknown encoding " + std::string(parsed.value("--to", "")));
  if (parsed.has("--bom") && parsed.has("--no-bom")) return usageError("--bom and --no-bom contradict each other");
  if (from->generic) from = findEncoding("utf16be");  // a mark in the input may still say otherwise
  if (to->generic) {
    if (parsed.has("--no-bom"))
      return usageError("UTF-16 output begins with a byte-order mark (UTF-16LE and UTF-16BE have none)");
    to = findEncoding("utf16le");
  }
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
  // UTF-16 is written with its mark unless --no-bom; UTF-8 only with --bom.
  bool mark = to->kind == Kind::kUtf8 ? parsed.has("--bom") : !parsed.has("--no-bom");

  InputFile input;
  if (!input.open(parsed.operands.empty() ? "-" : parsed.operands[0])) return kExitFailure;
  Transcoder transcoder(*from, *to, mode, parsed.has("--replace"), mark);
  if (!transcoder.prepare()) return fail("out of memory");
  static uint8_t block[65536 + 8];
  // fread fills the block unless the input ends, so the first one holds a
  // whole mark if there is one.
  size_t count = std::fread(block, 1, 65536, input.file());
  size_t used = transcoder.takeMark(block, count);
  bool end = count == 0;
  while (!transcoder.failed()) {
    used += transcoder.put(block + used, count - used, end);
    if (end) break;
    size_t kept = count - used;  // an incomplete character, carried over
    std::memmove(block, block + used, kept);
    size_t got = std::fread(block + kept, 1, 65536, input.file());
    end = got == 0;
    count = kept + got;
    used = 0;
  }
  if (std::ferror(input.file())) return fail(input.label() + ": read error");
  if (transcoder.failed()) return fail("out of memory");
  if (transcoder.writeFailed() || std::fflush(stdout) != 0) return fail("cannot write standard output");
  const Problems& problems = transcoder.problems();
  if (problems.count == 0) return kExitOk;
  std::string total = std::to_string(problems.count) + (problems.count == 1 ? " character" : " characters");
  if (parsed.has("--replace")) {
    warn(input.label() + ": replaced " + total + " that could not be converted (the first at " + problems.first + ")");
    return kExitOk;
  }
  fail(input.label() + ": " + problems.first);
  return fail(total + " could not be converted; the output stops before the first (--replace substitutes them)");
}

}  // namespace

extern const Command kTranscodeCommand = {
    "transcode", "--from ENC --to ENC [OPTION...] [FILE]", "convert text between encodings",
    "  --from ENC        the encoding of the input\n"
    "  --to ENC          the encoding of the output\n"
    "  --replace         write U+FFFD for malformed input and \"?\" for characters\n"
    "                    the output lacks, and count them, instead of failing\n"
    "  --line-ends MODE  keep (the default), crlf, lf or cr\n"
    "  --bom             begin UTF-8 output with a byte-order mark\n"
    "  --no-bom          no byte-order mark before UTF-16 output\n"
    "\n"
    "Encodings (and the names iconv knows them by, in any case):\n"
    "  ascii     US-ASCII, ASCII\n"
    "  latin1    ISO-8859-1, LATIN1, L1\n"
    "  ansi      Windows code page 1252: CP1252, WINDOWS-1252\n"
    "  cp437     DOS code page 437: CP437, IBM437\n"
    "  macroman  Mac OS Roman: MACINTOSH, MAC\n"
    "  sjis      Shift-JIS, Windows code page 932: SHIFT_JIS, CP932\n"
    "  utf8      UTF-8\n"
    "  utf16le   UTF-16LE\n"
    "  utf16be   UTF-16BE\n"
    "  utf16     UTF-16: read in the order its byte-order mark gives, big-endian\n"
    "            without one; written as a mark and little-endian\n"
    "\n"
    "A byte-order mark at the start of the input names its encoding and is not\n"
    "copied. Without --replace, text that cannot be converted is an error (exit\n"
    "1) naming the first case and its byte offset; what came before it is\n"
    "written.\n",
    runTranscode};

}  // namespace tool
