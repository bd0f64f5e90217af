#include "xml/writer_output.h"

#include <string.h>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codecs/text_encoding.h"
#include "codecs/utf16.h"
#include "core/heap.h"
#include "strings/string_units.h"

namespace ryx {
namespace {

// The NameStartChar ranges of XML 1.0 beyond ASCII.
bool isNameStartCodePoint(uint32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameCodePoint(uint32_t c) {
  return isNameStartCodePoint(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

#if defined(__SSE2__)
// True when each of the eight units is an ASCII name character: a letter,
// a digit, "-", ".", "_" or ":".
inline bool allAsciiName(__m128i units) {
  const __m128i zero = _mm_setzero_si128();
  // x - low, saturated at 0 below high - low: 0 exactly in [low, high].
  auto within = [&](__m128i x, char low, char high) {
    return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(x, _mm_set1_epi16(low)), _mm_set1_epi16(high - low)), zero);
  };
  __m128i name = _mm_or_si128(within(_mm_or_si128(units, _mm_set1_epi16(0x20)), 'a', 'z'), within(units, '0', '9'));
  name = _mm_or_si128(
      name, _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('-')), _mm_cmpeq_epi16(units, _mm_set1_epi16('.'))));
  name = _mm_or_si128(
      name, _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('_')), _mm_cmpeq_epi16(units, _mm_set1_epi16(':'))));
  return _mm_movemask_epi8(name) == 0xFFFF;
}
#endif

// The units of a string, counted once.
struct Units {
  const char16_t* at;
  int32_t count;
  explicit Units(const String& text) : at(text.text()), count(at ? unitCount(text) : 0) {}
  Units() = default;  // unset, for the arrays filled before they are read
};

// The 32-bit hash of the string objects (h * 65599 + unit), for sorting keys.
uint32_t hashOf(const Units& text) {
  uint32_t hash = 0;
  for (int32_t i = 0; i < text.count; ++i) hash = hash * 65599 + text.at[i];
  return hash;
}

// True when the open encoding holds every character of the units: every
// unit up to `highest` (a surrogate pair lies above every narrow
// encoding's highest).
bool fitsEncoding(const char16_t* units, int32_t count, uint32_t highest) {
  if (highest >= kHighestUnicode) return true;
  for (int32_t i = 0; i < count; ++i)
    if (units[i] > highest) return false;
  return true;
}
bool fitsEncoding(const Units& text, uint32_t highest) { return fitsEncoding(text.at, text.count, highest); }

// Starts loading a string's object and the first of its units, for a call
// that reads several strings: the cache misses of a caller's strings then
// overlap instead of following one another.
inline void startLoading(const String& text) { __builtin_prefetch(text.text()); }

bool sameKey(const Units& a, const Units& b) {
  if (a.count != b.count) return false;
  for (int32_t i = 0; i < a.count; ++i)
    if (a.at[i] != b.at[i]) return false;
  return true;
}

// The attributes of one start tag, read from the dictionary once: each
// key's units counted once and each value.
// Thread safety: a local of one call.
class StartTagAttributes {
 public:
  StartTagAttributes() = default;
  ~StartTagAttributes() {
    if (items_ != inline_) heap::free(items_);
  }
  StartTagAttributes(const StartTagAttributes&) = delete;
  StartTagAttributes& operator=(const StartTagAttributes&) = delete;

  // Takes the keys and values of the `count` (> 0) entries, getKeyAt and
  // getValueAt of each index in index order, and starts loading their
  // texts. kResultOk; kOutOfMemory when more than kInline got no block.
  tresult read(IStringDictionary* attributes, int32_t count);
  // kResultOk when every key is an XML name and no key repeats;
  // kInvalidArgument otherwise; kOutOfMemory when the check of many keys
  // got no block.
  tresult checkKeys(int32_t count);
  const Units& key(int32_t i) const { return items_[i].key; }
  const Units& value(int32_t i) const { return items_[i].valueUnits; }
  // The units of every key and value, after checkKeys.
  int64_t units() const { return units_; }
  int64_t valueUnits() const { return valueUnits_; }

 private:
  static constexpr int32_t kInline = 16;
  // Filled by read; left uninitialised before (nothing reads it).
  struct Item {
    const String* keyValue;  // the dictionary's, valid while it is unchanged (throughout the call)
    const String* value;
    Units key;         // set by checkKeys
    Units valueUnits;  // set by checkKeys
  };
  Item inline_[kInline];
  Item* items_ = inline_;
  int64_t units_ = 0;       // of every key and value
  int64_t valueUnits_ = 0;  // of every value
};

tresult StartTagAttributes::read(IStringDictionary* attributes, int32_t count) {
  if (count > kInline) {
    items_ = static_cast<Item*>(heap::allocate(sizeof(Item) * static_cast<size_t>(count)));
    if (!items_) {
      items_ = inline_;
      return kOutOfMemory;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    const String& key = attributes->getKeyAt(i);
    const String& value = attributes->getValueAt(i);
    items_[i].keyValue = &key;
    items_[i].value = &value;
    startLoading(key);
    startLoading(value);
  }
  return kResultOk;
}

tresult StartTagAttributes::checkKeys(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    Item& item = items_[i];
    item.key = Units(*item.keyValue);
    if (!isXmlName(item.key.at, item.key.count)) return kInvalidArgument;
    item.valueUnits = Units(*item.value);
    units_ += item.key.count;
    valueUnits_ += item.valueUnits.count;
  }
  // Few attributes: every pair. Many: sorted by hash, neighbours compared,
  // so that a huge element costs n log n and not n squared.
  if (count <= kInline) {
    for (int32_t i = 1; i < count; ++i)
      for (int32_t j = 0; j < i; ++j)
        if (sameKey(items_[i].key, items_[j].key)) return kInvalidArgument;
    return kResultOk;
  }
  struct Key {
    uint32_t hash;
    int32_t index;
  };
  Key* keys = static_cast<Key*>(heap::allocate(sizeof(Key) * static_cast<size_t>(count)));
  if (!keys) return kOutOfMemory;
  for (int32_t i = 0; i < count; ++i) keys[i] = {hashOf(items_[i].key), i};
  std::sort(keys, keys + count, [](const Key& a, const Key& b) { return a.hash < b.hash; });
  tresult result = kResultOk;
  for (int32_t i = 0; i < count && result == kResultOk; ++i)
    for (int32_t j = i + 1; j < count && keys[j].hash == keys[i].hash; ++j)
      if (sameKey(items_[keys[i].index].key, items_[keys[j].index].key)) {
        result = kInvalidArgument;
        break;
      }
  heap::free(keys);
  return result;
}

// A tag's line in a buffer of fixed size, written without a check per
// append: a tag takes it when its longest form (every unit of every value
// escaped to the longest reference) fits, which is nearly always; any other
// takes a LineBuilder. The operations are those of LineBuilder the tags use.
// Thread safety: a local of one call.
class TagLine {
 public:
  static constexpr int32_t kUnits = 1024;

  void copy(const char16_t* units, int32_t count) {
    copyUnitsExactly(at_, units, count);
    at_ += count;
  }
  void unit(char16_t value) { *at_++ = value; }
  void asciiBytes(const char* text, int32_t count) {
    for (int32_t i = 0; i < count; ++i) at_[i] = static_cast<unsigned char>(text[i]);
    at_ += count;
  }
  // Eight units a store: the last store may run up to 7 units past the
  // line into kSlack, which what follows overwrites.
  void repeat(char16_t value, int32_t count) {
    char16_t eight[8];
    for (char16_t& unit : eight) unit = value;
    for (int32_t i = 0; i < count; i += 8) memcpy(at_ + i, eight, sizeof eight);
    at_ += count;
  }
  void escaped(XmlEscaper* escaper, const Units& text, uint32_t highest) {
    at_ = escaper->escapeInto(at_, text.at, text.count, highest);
  }
  const char16_t* units() const { return units_; }
  int32_t length() const { return static_cast<int32_t>(at_ - units_); }
  bool failed() const { return false; }
  void clear() { at_ = units_; }

 private:
  static constexpr int32_t kSlack = 7;
  char16_t units_[kUnits + kSlack];
  char16_t* at_ = units_;
};

// TagLine's line in UTF-8, for a streamer that takes UTF-8 lines
// (TextOutput::utf8Lines): the bytes it would make of TagLine's units, so
// that they skip the UTF-16 line. length() is still in UTF-16 units, for
// the wrapping. A tag takes it when its longest form fits kBytes: 3 bytes a
// unit copied, kXmlEscapedUnitsPerUnit a unit escaped.
// Thread safety: a local of one call.
class Utf8TagLine {
 public:
  static constexpr int32_t kBytes = 3 * TagLine::kUnits;

  // Names and keys: XML names, so no lone surrogate.
  void copy(const char16_t* units, int32_t count) {
    at_ += copyUnitsAsUtf8(at_, units, count, &pairs_);
    units_ += count;
  }
  void unit(char16_t value) {  // ASCII markup
    *at_++ = static_cast<uint8_t>(value);
    ++units_;
  }
  void asciiBytes(const char* text, int32_t count) {
    for (int32_t i = 0; i < count; ++i) at_[i] = static_cast<uint8_t>(text[i]);
    at_ += count;
    units_ += count;
  }
  // Sixteen bytes a store: the last may run up to 15 bytes past the line
  // into kSlack, which what follows overwrites.
  void repeat(char16_t value, int32_t count) {
    uint8_t sixteen[16];
    memset(sixteen, static_cast<uint8_t>(value), sizeof sixteen);
    for (int32_t i = 0; i < count; i += 16) memcpy(at_ + i, sixteen, sizeof sixteen);
    at_ += count;
    units_ += count;
  }
  void escaped(XmlEscaper* escaper, const Units& text, uint32_t highest) {
    Utf8Escaped escaped = escaper->escapeIntoUtf8(at_, text.at, text.count, highest);
    at_ = escaped.end;
    units_ += escaped.units;
    pairs_ += escaped.units - escaped.codePoints;
  }
  const uint8_t* bytes() const { return bytes_; }
  int32_t size() const { return static_cast<int32_t>(at_ - bytes_); }
  int32_t codePoints() const { return units_ - pairs_; }
  int32_t length() const { return units_; }
  bool failed() const { return false; }
  void clear() {
    at_ = bytes_;
    units_ = 0;
    pairs_ = 0;
  }

 private:
  static constexpr int32_t kSlack = 15;
  uint8_t bytes_[kBytes + kSlack];
  uint8_t* at_ = bytes_;
  int32_t units_ = 0;  // UTF-16 units the bytes stand for
  int32_t pairs_ = 0;  // surrogate pairs among them (one code point each)
};

// The three kinds of line, for the tag builders below.
void appendEscapedText(LineBuilder& line, XmlEscaper* escaper, const Units& text, uint32_t highest) {
  escaper->appendEscapedUnits(line, text.at, text.count, highest);
}
void appendEscapedText(TagLine& line, XmlEscaper* escaper, const Units& text, uint32_t highest) {
  line.escaped(escaper, text, highest);
}
void appendEscapedText(Utf8TagLine& line, XmlEscaper* escaper, const Units& text, uint32_t highest) {
  line.escaped(escaper, text, highest);
}
tresult emitLine(TextOutput& output, const LineBuilder& line) { return output.emit(line, true); }
tresult emitLine(TextOutput& output, const TagLine& line) {
  return output.emitUnits(line.units(), line.length(), true);
}
tresult emitLine(TextOutput& output, const Utf8TagLine& line) {
  return output.emitUtf8(line.bytes(), line.size(), line.codePoints(), true);
}

// The longest a tag can grow, in units, when `escapedUnits` units are
// escaped in it and `plainUnits` copied: past TagLine::kUnits it takes a
// LineBuilder. (64-bit: the counts are a caller's.)
bool fitsTagLine(int64_t plainUnits, int64_t escapedUnits) {
  return plainUnits + kXmlEscapedUnitsPerUnit * escapedUnits <= TagLine::kUnits;
}
bool fitsUtf8TagLine(int64_t plainUnits, int64_t escapedUnits) {
  return 3 * plainUnits + kXmlEscapedUnitsPerUnit * escapedUnits <= Utf8TagLine::kBytes;
}

// Builds a tag with `finish` in the line its longest form fits: a
// Utf8TagLine when the output takes UTF-8 lines, else a TagLine, else a
// LineBuilder.
template <class Finish>
tresult buildInLine(const TextOutput& output, int64_t plainUnits, int64_t escapedUnits, Finish&& finish) {
  if (output.utf8Lines()) {
    if (fitsUtf8TagLine(plainUnits, escapedUnits)) {
      Utf8TagLine line;
      return finish(line);
    }
  } else if (fitsTagLine(plainUnits, escapedUnits)) {
    TagLine line;
    return finish(line);
  }
  LineBuilder line;
  return finish(line);
}

// The start tag in `line`, wrapping before an attribute once the line
// holds kWrapUnits; the last line is left to the caller.
template <class Line>
tresult buildStartTag(TextOutput& output, Line& line, XmlEscaper* escaper, uint32_t highest, const Units& name,
                      const StartTagAttributes& list, int32_t count, int32_t wrapUnits) {
  const int32_t indentation = output.indentation();
  line.repeat('\t', indentation);
  line.unit('<');
  line.copy(name.at, name.count);
  for (int32_t i = 0; i < count; ++i) {
    line.unit(' ');
    line.copy(list.key(i).at, list.key(i).count);
    line.asciiBytes("=\"", 2);
    appendEscapedText(line, escaper, list.value(i), highest);
    line.unit('"');
    if (i + 1 < count && line.length() >= wrapUnits) {
      // The next attribute goes on a line of its own, under the first.
      tresult written = emitLine(output, line);
      if (written != kResultOk) return written;
      line.clear();
      line.repeat('\t', indentation);
      line.repeat(' ', name.count + 1);
    }
  }
  return kResultOk;
}

// PubidChar of XML 1.0: what a public identifier may hold.
bool isPublicIdUnit(char16_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (c == 0x20 || c == 0xD || c == 0xA) return true;
  return c < 0x80 && c != 0 && strchr("-'()+,./:=?;!*#@$_%", static_cast<char>(c)) != nullptr;
}

// Whether XML 1.0 allows the code point in a document.
inline bool isXmlCharacter(uint32_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  return (c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

constexpr char16_t kReplacementCharacter = 0xFFFD;

}  // namespace

const char* lineEndText(LineFormat format) {
  return format == kLineFormatCRLF ? "\r\n" : format == kLineFormatCR ? "\r" : "\n";
}

bool isXmlName(const String& text) {
  Units units(text);
  return isXmlName(units.at, units.count);
}

bool isXmlName(const char16_t* units, int32_t count) {
  if (!units || count <= 0) return false;
  // Most names are ASCII: letters, digits and the four punctuation marks.
  static constexpr auto kAsciiName = [] {
    struct Table {
      uint8_t kind[128] = {};  // 2: may start a name, 1: may follow
    } table;
    for (int c = 'a'; c <= 'z'; ++c) table.kind[c] = 2;
    for (int c = 'A'; c <= 'Z'; ++c) table.kind[c] = 2;
    table.kind['_'] = table.kind[':'] = 2;
    for (int c = '0'; c <= '9'; ++c) table.kind[c] = 1;
    table.kind['-'] = table.kind['.'] = 1;
    return table;
  }();
  if (units[0] >= 0x80 || kAsciiName.kind[units[0]] != 2) return isXmlNameByCodePoint(units, count);
#if defined(__SSE2__)
  // Four units and more: eight at a time, the last eight (or the first
  // and the last four) read again rather than a short tail.
  if (count >= 8) {
    int32_t i = 0;
    while (i + 8 < count && allAsciiName(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i)))) i += 8;
    if (i + 8 >= count && allAsciiName(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + count - 8))))
      return true;
    return isXmlNameByCodePoint(units, count);
  }
  if (count >= 4) {
    __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units));
    __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units + count - 4));
    return allAsciiName(_mm_unpacklo_epi64(first, last)) || isXmlNameByCodePoint(units, count);
  }
#endif
  int32_t i = 1;
  while (i < count && units[i] < 0x80 && kAsciiName.kind[units[i]] != 0) ++i;
  if (i == count) return true;
  return isXmlNameByCodePoint(units, count);
}

bool isXmlNameByCodePoint(const char16_t* units, int32_t count) {
  if (!units || count <= 0) return false;
  bool first = true;
  for (int32_t i = 0; i < count;) {
    uint32_t c = units[i++];
    if (utf16::isHighSurrogate(c)) {
      if (i == count || !utf16::isLowSurrogate(units[i])) return false;
      c = utf16::combineSurrogates(c, units[i++]);
    } else if (utf16::isLowSurrogate(c)) {
      return false;
    }
    if (first ? !isNameStartCodePoint(c) : !isNameCodePoint(c)) return false;
    first = false;
  }
  return true;
}

// TextOutput.

tresult TextOutput::openOutput(IStream* stream, TextEncoding encoding) {
  if (isOpen()) return kUnexpected;
  if (!stream) return kInvalidArgument;
  TextStreamer* streamer = TextStreamer::create(stream, encoding, lineFormat_, 0);
  if (!streamer) return kOutOfMemory;
  streamer_ = RefPtr<TextStreamer>::adopt(streamer);
  encoding_ = encoding;
  highest_ = highestCodePointOf(encoding);
  writeFailed_ = false;
  xmlSyntax_ = false;
  return kResultOk;
}

tresult TextOutput::closeOutput() {
  if (!isOpen()) return kResultOk;
  bool flushed = streamer_->flushBuffer();
  // Releasing the streamer releases its transform stream, whose flush
  // ends the encoder, and the caller's stream.
  streamer_.reset();
  bool failed = writeFailed_ || !flushed;
  writeFailed_ = false;
  return failed ? kResultFalse : kResultOk;
}

tresult TextOutput::emit(const LineBuilder& line, bool appendLineEnd) {
  if (!isOpen()) return kUnexpected;
  if (line.failed()) return kOutOfMemory;
  if (streamer_->writeUnits(line.units(), line.length(), appendLineEnd)) return kResultOk;
  writeFailed_ = true;
  return kResultFalse;
}

tresult TextOutput::emitUnits(const char16_t* units, int32_t count, bool appendLineEnd) {
  if (!isOpen()) return kUnexpected;
  if (streamer_->writeUnits(units, count, appendLineEnd)) return kResultOk;
  writeFailed_ = true;
  return kResultFalse;
}

tresult TextOutput::emitUtf8(const uint8_t* bytes, int32_t size, int32_t codePoints, bool appendLineEnd) {
  if (streamer_->writeUtf8(bytes, size, codePoints, appendLineEnd)) return kResultOk;
  writeFailed_ = true;
  return kResultFalse;
}

tresult TextOutput::emitText(const String& text, bool appendLineEnd) {
  if (!isOpen()) return kUnexpected;
  if (streamer_->writeUnits(text.text(), unitCount(text), appendLineEnd)) return kResultOk;
  writeFailed_ = true;
  return kResultFalse;
}

void TextOutput::appendIndentation(LineBuilder& line) const {
  if (!indentationDisabled_ && depth_ > 0) line.repeat('\t', depth_);
}

tresult TextOutput::emitIndented(const String& text) {
  if (!isOpen()) return kUnexpected;
  LineBuilder line;
  appendIndentation(line);
  line.append(text);
  return emit(line, true);
}

// MarkupOutput.

void MarkupOutput::appendEscaped(LineBuilder& line, const String& text) {
  String escaped;
  if (escaper_->escape(escaped, text) != kResultOk) {
    line.fail();
    return;
  }
  line.append(escaped);
}

tresult MarkupOutput::emitEscapedLine(const String& text) {
  if (!isOpen()) return kUnexpected;
  LineBuilder line;
  appendIndentation(line);
  appendEscaped(line, text);
  return emit(line, true);
}

// TagOutput.

void TagOutput::appendEscaped(LineBuilder& line, const String& text) {
  xmlEscaper()->appendEscaped(line, text, highestCodePoint());
}

tresult TagOutput::emitDocType(const String& name, const String& publicId, const String& systemId,
                               const String& internalSubset) {
  if (!isOpen()) return kUnexpected;
  Units nameUnits(name), publicUnits(publicId), systemUnits(systemId), subsetUnits(internalSubset);
  if (!isXmlName(nameUnits.at, nameUnits.count)) return kInvalidArgument;
  for (int32_t i = 0; i < publicUnits.count; ++i)
    if (!isPublicIdUnit(publicUnits.at[i])) return kInvalidArgument;
  // The system identifier goes between double quotes, or between
  // apostrophes when it holds a double one; it can hold one kind only.
  bool doubleQuote = false, apostrophe = false;
  for (int32_t i = 0; i < systemUnits.count; ++i) {
    char16_t c = systemUnits.at[i];
    doubleQuote = doubleQuote || c == '"';
    apostrophe = apostrophe || c == '\'';
    uint32_t codePoint = c;
    if (utf16::isHighSurrogate(c) && i + 1 < systemUnits.count && utf16::isLowSurrogate(systemUnits.at[i + 1]))
      codePoint = utf16::combineSurrogates(c, systemUnits.at[++i]);
    if (!isXmlCharacter(codePoint)) return kInvalidArgument;
  }
  if (doubleQuote && apostrophe) return kInvalidArgument;
  // XML has no public identifier without a system one (HTML 4 has).
  if (xmlSyntax_ && publicUnits.count > 0 && systemUnits.count == 0) return kInvalidArgument;
  const uint32_t highest = highestCodePoint();
  if (!fitsEncoding(nameUnits, highest) || !fitsEncoding(systemUnits, highest) || !fitsEncoding(subsetUnits, highest))
    return kResultFalse;
  const char16_t quote = doubleQuote ? '\'' : '"';
  LineBuilder line;
  line.ascii("<!DOCTYPE ");
  line.copy(nameUnits.at, nameUnits.count);
  line.unit(' ');
  if (publicUnits.count > 0) {
    line.ascii("PUBLIC \"");
    line.copy(publicUnits.at, publicUnits.count);
    line.unit('"');
    if (systemUnits.count > 0) {
      line.ascii(lineEndText(lineFormat_));
      line.ascii("  ");
    }
  }
  if (systemUnits.count > 0) {
    if (publicUnits.count == 0) line.ascii("SYSTEM ");
    line.unit(quote);
    line.copy(systemUnits.at, systemUnits.count);
    line.unit(quote);
  }
  if (subsetUnits.count > 0) {
    line.ascii(" [");
    line.ascii(lineEndText(lineFormat_));
    line.copy(subsetUnits.at, subsetUnits.count);
    line.unit(']');
  }
  line.unit('>');
  return emit(line, true);
}

tresult TagOutput::emitStartTag(const String& name, IStringDictionary* attributes, bool empty) {
  if (!isOpen()) return kUnexpected;
  // Every string of the tag starts loading before any is looked at.
  startLoading(name);
  int32_t count = attributes ? attributes->countEntries() : 0;
  if (count < 0) count = 0;
  StartTagAttributes list;
  if (count > 0) {
    tresult read = list.read(attributes, count);
    if (read != kResultOk) return read;
  }
  Units nameUnits(name);
  if (!isXmlName(nameUnits.at, nameUnits.count)) return kInvalidArgument;
  if (count > 0) {
    tresult checked = list.checkKeys(count);
    if (checked != kResultOk) return checked;
  }
  const uint32_t highest = highestCodePoint();
  if (highest < kHighestUnicode) {
    // A name the encoding cannot hold has no other form: refused whole.
    if (!fitsEncoding(nameUnits, highest)) return kResultFalse;
    for (int32_t i = 0; i < count; ++i)
      if (!fitsEncoding(list.key(i), highest)) return kResultFalse;
  }
  auto finish = [&](auto& line) {
    tresult built = buildStartTag(*this, line, xmlEscaper(), highest, nameUnits, list, count, kWrapUnits);
    if (built != kResultOk) return built;
    if (empty) {
      line.asciiBytes("/>", 2);
    } else {
      line.unit('>');
    }
    if (line.failed()) return kOutOfMemory;
    if (!empty) ++depth_;
    return emitLine(*this, line);
  };
  // "<", ">" or "/>", and each attribute's " ", "=\"" and "\"" around its
  // key and value.
  const int64_t plainUnits =
      int64_t{indentation()} + 3 + nameUnits.count + (list.units() - list.valueUnits()) + 4 * int64_t{count};
  return buildInLine(*this, plainUnits, list.valueUnits(), finish);
}

tresult TagOutput::emitEndTag(const String& name) {
  if (!isOpen()) return kUnexpected;
  Units nameUnits(name);
  if (!isXmlName(nameUnits.at, nameUnits.count)) return kInvalidArgument;
  if (!fitsEncoding(nameUnits, highestCodePoint())) return kResultFalse;
  --depth_;
  auto finish = [&](auto& line) {
    line.repeat('\t', indentation());
    line.asciiBytes("</", 2);
    line.copy(nameUnits.at, nameUnits.count);
    line.unit('>');
    return emitLine(*this, line);
  };
  return buildInLine(*this, int64_t{indentation()} + 3 + nameUnits.count, 0, finish);
}

tresult TagOutput::emitElement(const String& name, const String& text) {
  if (!isOpen()) return kUnexpected;
  startLoading(text);  // while the name is checked
  Units nameUnits(name);
  if (!isXmlName(nameUnits.at, nameUnits.count)) return kInvalidArgument;
  if (!fitsEncoding(nameUnits, highestCodePoint())) return kResultFalse;
  Units textUnits(text);
  auto finish = [&](auto& line) {
    line.repeat('\t', indentation());
    line.unit('<');
    line.copy(nameUnits.at, nameUnits.count);
    line.unit('>');
    appendEscapedText(line, xmlEscaper(), textUnits, highestCodePoint());
    line.asciiBytes("</", 2);
    line.copy(nameUnits.at, nameUnits.count);
    line.unit('>');
    return emitLine(*this, line);
  };
  return buildInLine(*this, int64_t{indentation()} + 5 + 2 * int64_t{nameUnits.count}, textUnits.count, finish);
}

tresult TagOutput::emitEscapedLine(const String& text) {
  if (!isOpen()) return kUnexpected;
  Units textUnits(text);
  auto finish = [&](auto& line) {
    line.repeat('\t', indentation());
    appendEscapedText(line, xmlEscaper(), textUnits, highestCodePoint());
    return emitLine(*this, line);
  };
  return buildInLine(*this, indentation(), textUnits.count, finish);
}

tresult TagOutput::emitComment(const String& text) {
  if (!isOpen()) return kUnexpected;
  // Escaped for an encoding that holds everything: a comment reads no
  // references, so a character the open encoding lacks has no form in it.
  LineBuilder body;
  xmlEscaper()->appendEscaped(body, text, kHighestUnicode);
  if (body.failed()) return kOutOfMemory;
  if (!fitsEncoding(body.units(), body.length(), highestCodePoint())) return kResultFalse;
  LineBuilder line;
  appendIndentation(line);
  line.ascii("<!-- ");
  // "--" may not occur inside a comment: a space goes between the dashes.
  // (Escaping makes no dash, and the " -->" after the text keeps a final
  // dash from touching the end.)
  const char16_t* units = body.units();
  for (int32_t i = 0; i < body.length(); ++i) {
    line.unit(units[i]);
    if (units[i] == '-' && i + 1 < body.length() && units[i + 1] == '-') line.unit(' ');
  }
  line.ascii(" -->");
  return emit(line, true);
}

// XmlOutput.

tresult XmlOutput::openXmlOutput(IStream* stream, TextEncoding encoding) {
  if (isOpen()) return kUnexpected;
  if (encoding == kEncodingUnknown) encoding = kEncodingUtf16LE;
  const char* name = xmlEncodingNameOf(encoding);
  if (!name) return kInvalidArgument;
  tresult opened = openOutput(stream, encoding);
  if (opened != kResultOk) return opened;
  xmlSyntax_ = true;
  LineBuilder line;
  line.ascii("<?xml version=\"1.0\" encoding=\"");
  line.ascii(name);
  line.ascii("\"?>");
  return emit(line, true);
}

tresult XmlOutput::emitCData(IStream* content, TextEncoding encoding) {
  if (!isOpen()) return kUnexpected;
  if (!content) return kInvalidArgument;
  // Every check before "<![CDATA[": a refused call leaves no section open.
  RefPtr<IMemoryStream> memory;
  if (encoding != kEncodingUnknown) {
    if (encoding != encoding_) return kInvalidArgument;
    memory = queryRef<IMemoryStream>(content);
    if (!memory) return kNotImplemented;
  }
  LineBuilder open;
  open.ascii("<![CDATA[");
  tresult result = emit(open, false);
  if (result != kResultOk) return result;
  result = memory ? copyBytes(memory.get()) : copyUnits(content);
  LineBuilder close;
  close.ascii("]]>");
  tresult closed = emit(close, true);
  return result != kResultOk ? result : closed;
}

tresult XmlOutput::copyUnits(IStream* content) {
  content->seek(0, 0);
  const uint32_t highest = highestCodePoint();
  LineBuilder block;
  int32_t brackets = 0;      // "]" just written, up to 2: a ">" now would end the section
  uint32_t pendingHigh = 0;  // a high surrogate waiting for its low half
  int32_t oddByte = -1;      // a byte waiting for the second of its unit
  tresult result = kResultOk;
  auto put = [&](uint32_t c) {
    if (!isXmlCharacter(c)) return;  // NUL, the other controls, U+FFFE, U+FFFF: nothing XML holds
    if (c == '>' && brackets >= 2) block.ascii("]]><![CDATA[");
    if (c > highest) {
      // The output encoding cannot hold it: a reference between sections.
      block.ascii("]]>");
      block.number(c);
      block.ascii("<![CDATA[");
      brackets = 0;
      return;
    }
    if (c > 0xFFFF) {
      block.unit(static_cast<char16_t>(utf16::highSurrogate(c)));
      block.unit(static_cast<char16_t>(utf16::lowSurrogate(c)));
    } else {
      block.unit(static_cast<char16_t>(c));
    }
    brackets = c == ']' ? (brackets < 2 ? brackets + 1 : 2) : 0;
  };
  auto takeUnit = [&](uint32_t unit) {
    if (pendingHigh) {
      uint32_t high = pendingHigh;
      pendingHigh = 0;
      if (utf16::isLowSurrogate(unit)) {
        put(utf16::combineSurrogates(high, unit));
        return;
      }
      put(kReplacementCharacter);  // a high half alone
    }
    if (utf16::isHighSurrogate(unit)) {
      pendingHigh = unit;
    } else if (utf16::isLowSurrogate(unit)) {
      put(kReplacementCharacter);  // a low half alone
    } else {
      put(unit);
    }
  };
  uint8_t bytes[4096];
  for (;;) {
    // A short read is not the end: only 0 or less is.
    int32_t n = content->read(bytes, static_cast<int32_t>(sizeof bytes));
    if (n <= 0 || result != kResultOk) break;
    if (n > static_cast<int32_t>(sizeof bytes)) n = static_cast<int32_t>(sizeof bytes);
    int32_t at = 0;
    if (oddByte >= 0) {
      takeUnit(static_cast<uint32_t>(oddByte) | (static_cast<uint32_t>(bytes[0]) << 8));
      oddByte = -1;
      at = 1;
    }
    for (; at + 1 < n; at += 2) takeUnit(bytes[at] | (static_cast<uint32_t>(bytes[at + 1]) << 8));
    if (at < n) oddByte = bytes[at];
    // Whole characters only go out, so a pair is never split.
    if (block.length() >= 1024) {
      tresult written = emit(block, false);
      if (written != kResultOk && result == kResultOk) result = written;
      block.clear();
    }
  }
  if (pendingHigh) put(kReplacementCharacter);
  // A trailing odd byte is half a unit: no character.
  if (block.length() > 0) {
    tresult written = emit(block, false);
    if (written != kResultOk && result == kResultOk) result = written;
  }
  return result;
}

tresult XmlOutput::copyBytes(IMemoryStream* memory) {
  // The streamer's code points go out first, then the bytes bypass the
  // encoder: they are in the writer's encoding already.
  if (!streamer_->flushBuffer()) writeFailed_ = true;
  IStream* target = streamer_->stream();
  const uint8_t* bytes = static_cast<const uint8_t*>(memory->getBuffer());
  int32_t size = memory->getBufferSize();
  if (!bytes || size <= 0) return writeFailed_ ? kResultFalse : kResultOk;
  // "]]>" and the split marker in the encoding's code units.
  int32_t width = encoding_ == kEncodingUtf16LE || encoding_ == kEncodingUtf16BE ? 2 : 1;
  bool bigEndian = encoding_ == kEncodingUtf16BE;
  uint8_t end[6];
  uint8_t marker[24];
  const char* endText = "]]>";
  const char* markerText = "]]><![CDATA[";
  for (int32_t i = 0; i < 3; ++i) {
    if (width == 1) {
      end[i] = static_cast<uint8_t>(endText[i]);
    } else {
      end[2 * i + (bigEndian ? 1 : 0)] = static_cast<uint8_t>(endText[i]);
      end[2 * i + (bigEndian ? 0 : 1)] = 0;
    }
  }
  for (int32_t i = 0; i < 12; ++i) {
    if (width == 1) {
      marker[i] = static_cast<uint8_t>(markerText[i]);
    } else {
      marker[2 * i + (bigEndian ? 1 : 0)] = static_cast<uint8_t>(markerText[i]);
      marker[2 * i + (bigEndian ? 0 : 1)] = 0;
    }
  }
  const int32_t endSize = 3 * width;
  const int32_t markerSize = 12 * width;
  bool written = true;
  auto put = [&](const uint8_t* from, int32_t count) {
    if (count > 0 && written && target->write(from, count) != count) written = false;
  };
  int32_t start = 0;  // first byte not yet written
  for (int32_t at = 0; at + endSize <= size; at += width) {
    if (memcmp(bytes + at, end, static_cast<size_t>(endSize)) != 0) continue;
    // "]]" ends this section, the marker opens the next, ">" follows.
    put(bytes + start, at + 2 * width - start);
    put(marker, markerSize);
    start = at + 2 * width;
  }
  put(bytes + start, size - start);
  if (!written) writeFailed_ = true;
  return written ? kResultOk : kResultFalse;
}

}  // namespace ryx
