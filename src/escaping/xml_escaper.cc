#include "escaping/xml_escaper.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codecs/utf16.h"
#include "escaping/line_builder.h"
#include "escaping/xml_entities.h"
#include "strings/string_units.h"

namespace ryx {
namespace {

// Every operation runs twice over its input: once into a Counter to learn
// the exact length of the result, once into a Filler that writes it into a
// block of that length. One allocation per result, whatever its size.

// Counts the units a result takes. Thread safety: a local of one call.
struct Counter {
  int64_t units = 0;
  void copy(const char16_t*, int32_t count) { units += count; }
  void unit(char16_t) { units += 1; }
  void asciiBytes(const char*, int32_t count) { units += count; }
  void reference(const char* name) { units += 2 + static_cast<int64_t>(strlen(name)); }
  void number(uint32_t value) {
    char digits[10];
    units += 3 + formatDecimal(value, digits);
  }
};

// Writes a result into a block the Counter sized. `Unit` is char16_t for
// string results, char for the 8-bit one. Thread safety: a local.
template <class Unit>
struct Filler {
  Unit* at;
  void copy(const char16_t* units, int32_t count) {
    if constexpr (sizeof(Unit) == sizeof(char16_t)) {
      copyUnitsExactly(at, units, count);
    } else {
      for (int32_t i = 0; i < count; ++i) at[i] = static_cast<Unit>(units[i]);
    }
    at += count;
  }
  void unit(char16_t value) { *at++ = static_cast<Unit>(value); }
  void asciiBytes(const char* text, int32_t count) {
    for (int32_t i = 0; i < count; ++i) at[i] = static_cast<Unit>(static_cast<unsigned char>(text[i]));
    at += count;
  }
  void reference(const char* name) {
    *at++ = '&';
    while (*name) *at++ = static_cast<Unit>(*name++);
    *at++ = ';';
  }
  void number(uint32_t value) {
    char digits[10];
    int32_t count = formatDecimal(value, digits);
    *at++ = '&';
    *at++ = '#';
    for (int32_t i = 0; i < count; ++i) *at++ = static_cast<Unit>(digits[i]);
    *at++ = ';';
  }
};

// Writes a result in UTF-8 into a block with room for
// kXmlEscapedUnitsPerUnit bytes a unit of the text, counting the UTF-16
// units the result stands for (as Filler<char16_t> would write them) and
// the surrogate pairs among them. Thread safety: a local.
struct Utf8Filler {
  uint8_t* at;
  int32_t units = 0;
  int32_t pairs = 0;
  void copy(const char16_t* from, int32_t count) {
    at += copyUnitsAsUtf8(at, from, count, &pairs);
    units += count;
  }
  void unit(char16_t value) {
    *at++ = static_cast<uint8_t>(value);  // ASCII: the sinks' units are markup
    ++units;
  }
  void asciiBytes(const char* text, int32_t count) {
    for (int32_t i = 0; i < count; ++i) at[i] = static_cast<uint8_t>(text[i]);
    at += count;
    units += count;
  }
  void reference(const char* name) {
    uint8_t* start = at;
    *at++ = '&';
    while (*name) *at++ = static_cast<uint8_t>(*name++);
    *at++ = ';';
    units += static_cast<int32_t>(at - start);
  }
  void number(uint32_t value) {
    char digits[10];
    int32_t count = formatDecimal(value, digits);
    *at++ = '&';
    *at++ = '#';
    for (int32_t i = 0; i < count; ++i) *at++ = static_cast<uint8_t>(digits[i]);
    *at++ = ';';
    units += count + 3;
  }
};

const char* nameIn(const XmlEntity* table, size_t size, uint32_t unit) {
  for (size_t i = 0; i < size; ++i)
    if (table[i].codePoint == unit) return table[i].name;
  return nullptr;
}
template <size_t N>
const char* nameIn(const XmlEntity (&table)[N], uint32_t unit) {
  return nameIn(table, N, unit);
}

// The extended characters escape writes as references: the extended table
// after its tab, line feed and carriage return.
constexpr char16_t kExtended[5] = {160, 169, 174, 8364, 8482};
static_assert(sizeof kXmlExtendedEntities / sizeof(XmlEntity) == 8 &&
              kXmlExtendedEntities[3].codePoint == kExtended[0] && kXmlExtendedEntities[4].codePoint == kExtended[1] &&
              kXmlExtendedEntities[5].codePoint == kExtended[2] && kXmlExtendedEntities[6].codePoint == kExtended[3] &&
              kXmlExtendedEntities[7].codePoint == kExtended[4]);
bool isExtended(uint32_t unit) {
  return unit == kExtended[0] || unit == kExtended[1] || unit == kExtended[2] || unit == kExtended[3] ||
         unit == kExtended[4];
}

// What escape does with each ASCII unit, and the whole reference ("&" name
// ";") of the units the standard and the control tables name, made from
// those tables when compiled so that the loop neither searches nor counts.
enum AsciiAction : uint8_t {
  kAsciiCopy,       // 0x20-0x7E but the five specials
  kAsciiEnd,        // NUL: the end of the text, or a unit within it that is dropped
  kAsciiDrop,       // the other controls: no XML form
  kAsciiReference,  // the five specials, tab, line feed, carriage return
  kAsciiNumber,     // DEL, as a decimal reference
};
struct AsciiEscapes {
  AsciiAction action[128] = {};
  char reference[128][8] = {};  // NUL-padded
  uint8_t length[128] = {};     // units of reference[unit]
  constexpr AsciiEscapes() {
    for (int unit = 0; unit < 128; ++unit)
      action[unit] = unit == 0 ? kAsciiEnd : unit < 0x20 ? kAsciiDrop : unit == 0x7F ? kAsciiNumber : kAsciiCopy;
    for (const XmlEntity& entity : kXmlStandardEntities) add(entity);
    for (const XmlEntity& entity : kXmlControlReferences) add(entity);
  }
  constexpr void add(const XmlEntity& entity) {
    int unit = entity.codePoint;
    action[unit] = kAsciiReference;
    int n = 0;
    reference[unit][n++] = '&';
    for (const char* name = entity.name; *name; ++name) reference[unit][n++] = *name;
    reference[unit][n++] = ';';
    length[unit] = static_cast<uint8_t>(n);
  }
};
constexpr AsciiEscapes kAsciiEscapes;
static_assert(kAsciiEscapes.action['&'] == kAsciiReference && kAsciiEscapes.length['&'] == 5 &&
              kAsciiEscapes.length['\n'] == 5 && kAsciiEscapes.action['a'] == kAsciiCopy &&
              kAsciiEscapes.action[1] == kAsciiDrop && kAsciiEscapes.action[0x7F] == kAsciiNumber);

// A unit from U+0080 on that escape copies as it stands, below `highest`.
inline bool isPlainAbove127(char16_t unit, uint32_t highest) {
  return unit <= highest && !isExtended(unit) && !utf16::isHighSurrogate(unit) && !utf16::isLowSurrogate(unit) &&
         unit < 0xFFFE;
}

// A unit escape copies as it stands, below `highest`.
inline bool isPlain(char16_t unit, uint32_t highest) {
  if (unit < 0x80) return kAsciiEscapes.action[unit] == kAsciiCopy;
  return isPlainAbove127(unit, highest);
}

// Writes the reference of a unit in the standard or the control table (the
// apostrophe as a number when asked); false for any other unit.
template <class Sink>
bool markupReference(char16_t unit, int32_t options, Sink& sink) {
  if (const char* name = nameIn(kXmlStandardEntities, unit)) {
    if (unit == '\'' && (options & kXmlEscapeNumericApostrophe)) {
      sink.number(unit);
    } else {
      sink.reference(name);
    }
    return true;
  }
  if (const char* control = nameIn(kXmlControlReferences, unit)) {
    sink.reference(control);
    return true;
  }
  return false;
}

// The first unit in [p, end) that escape does not copy as plain ASCII
// (below 0x20, above 0x7E, or one of " & ' < >), or end. [begin, p)
// are units already taken, of any kind: a load may reach back into them to
// avoid a short tail, never before begin or at or past end.
inline const char16_t* findUnitToEscape(const char16_t* begin, const char16_t* p, const char16_t* end) {
#if defined(__SSE2__)
  if (end - begin >= 8) {
    // Signed compares: a unit from 0x8000 on reads as negative, "below 0x20".
    auto hits = [](const char16_t* at) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      __m128i found =
          _mm_or_si128(_mm_cmplt_epi16(chunk, _mm_set1_epi16(0x20)), _mm_cmpgt_epi16(chunk, _mm_set1_epi16(0x7E)));
      found = _mm_or_si128(found, _mm_or_si128(_mm_cmpeq_epi16(chunk, _mm_set1_epi16('"')),
                                               _mm_cmpeq_epi16(chunk, _mm_set1_epi16('&'))));
      found = _mm_or_si128(found, _mm_or_si128(_mm_cmpeq_epi16(chunk, _mm_set1_epi16('\'')),
                                               _mm_cmpeq_epi16(chunk, _mm_set1_epi16('<'))));
      found = _mm_or_si128(found, _mm_cmpeq_epi16(chunk, _mm_set1_epi16('>')));
      return static_cast<unsigned>(_mm_movemask_epi8(found));  // two bits a unit
    };
    for (; end - p >= 8; p += 8)
      if (unsigned mask = hits(p)) return p + (__builtin_ctz(mask) >> 1);
    if (p == end) return end;
    // The last eight units, less the ones before p already looked at.
    unsigned mask = hits(end - 8) >> (2 * (8 - (end - p)));
    return mask ? p + (__builtin_ctz(mask) >> 1) : end;
  }
#else
  (void)begin;
#endif
  for (; p < end; ++p)
    if (*p >= 0x80 || kAsciiEscapes.action[*p] != kAsciiCopy) return p;
  return end;
}

// Escapes the units of `text` before `stop` (a String's units, whose NUL
// lies at `stop`; null is empty). A NUL before `stop` is dropped like the
// other controls, and the text after it escaped. With kScan, runs of plain
// ASCII are found eight units at a time and copied whole; without, every
// unit is taken on its own (the plain path the scan is tested against).
// The units taken one by one are not compared against `stop`, since the
// NUL at it ends every run.
template <bool kScan, class Sink>
void escapeUnits(const char16_t* text, const char16_t* stop, uint32_t highest, int32_t options, Sink& sink) {
  if (!text) return;
  const char16_t* run = text;
  const char16_t* at = text;
  for (;;) {
    // The scan reads nothing at or past `stop` and returns it when it
    // finds nothing before: then the NUL there ends the text.
    if constexpr (kScan) at = findUnitToEscape(text, at, stop);
    char16_t unit = *at;
    if (unit < 0x80) {
      AsciiAction action = kAsciiEscapes.action[unit];
      if (action == kAsciiCopy) {
        ++at;
        continue;
      }
      if (at > run) sink.copy(run, static_cast<int32_t>(at - run));
      ++at;
      if (action == kAsciiEnd && at > stop) return;
      if (action == kAsciiReference) {
        if (unit == '\'' && (options & kXmlEscapeNumericApostrophe)) {
          sink.number(unit);
        } else {
          sink.asciiBytes(kAsciiEscapes.reference[unit], kAsciiEscapes.length[unit]);
        }
      } else if (action == kAsciiNumber) {
        sink.number(unit);
      }
      // kAsciiDrop, and kAsciiEnd within the text: controls have no XML form.
      run = at;
      continue;
    }
    if (isPlainAbove127(unit, highest)) {
      // The rest of an accented or CJK run unit by unit: the scan would
      // stop at each of them.
      do {
        ++at;
      } while (*at >= 0x80 && isPlainAbove127(*at, highest));
      continue;
    }
    if (at > run) sink.copy(run, static_cast<int32_t>(at - run));
    ++at;
    if (isExtended(unit)) {
      if ((options & kXmlEscapeNumericExtended) || unit > highest) {
        sink.number(unit);
      } else {
        sink.reference(nameIn(kXmlExtendedEntities, unit));
      }
    } else if (utf16::isHighSurrogate(unit)) {
      if (utf16::isLowSurrogate(*at)) {
        uint32_t codePoint = utf16::combineSurrogates(unit, *at);
        if (codePoint > highest) {
          sink.number(codePoint);
        } else {
          sink.copy(at - 1, 2);
        }
        ++at;
      }
      // An unpaired high surrogate is dropped.
    } else if (utf16::isLowSurrogate(unit) || unit >= 0xFFFE) {
      // Unpaired low surrogates, U+FFFE and U+FFFF: not XML characters.
    } else {
      sink.number(unit);  // above what the output encoding holds
    }
    run = at;
  }
}

template <class Sink>
void escapeUnitsToAscii(const char16_t* text, int32_t length, int32_t options, Sink& sink) {
  for (int32_t i = 0; i < length; ++i) {
    char16_t unit = text[i];
    if (markupReference(unit, options, sink)) {
      // the five specials, tab, line feed, carriage return
    } else if (isExtended(unit) && !(options & kXmlEscapeNumericExtended)) {
      sink.reference(nameIn(kXmlExtendedEntities, unit));
    } else if (unit < 32 || unit > 126) {
      sink.number(unit);  // each half of a pair on its own: the stored key form
    } else {
      sink.unit(unit);
    }
  }
}

// Units that may stand in a reference's name: ASCII letters, digits, "#",
// "_", "-", ".", ":" and everything from U+0080 on.
inline bool isNameUnit(char16_t unit) {
  return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9') || unit == '#' ||
         unit == '_' || unit == '-' || unit == '.' || unit == ':' || unit >= 0x80;
}

// The value of a numeric reference's name ("#233", "#x41", "#-1"), or 0
// when it names nothing: zero, negative, above U+10FFFF, or not a number.
// Surrogates are returned: the caller pairs them or drops them.
uint32_t numericReference(const char16_t* name, int32_t length) {
  int32_t i = 1;  // after "#"
  bool hex = i < length && (name[i] == 'x' || name[i] == 'X');
  if (hex) ++i;
  bool negative = false;
  if (!hex && i < length && (name[i] == '-' || name[i] == '+')) negative = name[i++] == '-';
  uint64_t value = 0;
  int32_t digits = 0;
  for (; i < length; ++i, ++digits) {
    char16_t unit = name[i];
    uint32_t digit;
    if (unit >= '0' && unit <= '9') {
      digit = unit - '0';
    } else if (hex && unit >= 'a' && unit <= 'f') {
      digit = unit - 'a' + 10;
    } else if (hex && unit >= 'A' && unit <= 'F') {
      digit = unit - 'A' + 10;
    } else {
      break;
    }
    value = value * (hex ? 16 : 10) + digit;
    if (value > kHighestUnicode) value = kHighestUnicode + 1;  // saturates: no overflow
  }
  // Digits followed by something else still read, as "%d" would.
  if (digits == 0 || negative || value > kHighestUnicode) return 0;
  return static_cast<uint32_t>(value);
}

// A reference found in text: [start, end) is its name, `next` the index
// after it (and after its ";").
struct Reference {
  int32_t start;
  int32_t end;
  int32_t next;
  bool terminated;
};

// The reference whose "&" is at `at`; its name is empty when none starts
// there.
Reference referenceAt(const char16_t* text, int32_t length, int32_t at) {
  Reference reference{at + 1, at + 1, at + 1, false};
  while (reference.end < length && isNameUnit(text[reference.end])) ++reference.end;
  reference.terminated = reference.end < length && text[reference.end] == ';';
  reference.next = reference.terminated ? reference.end + 1 : reference.end;
  return reference;
}

// The code point of a named reference, by exact case; 0 when unknown.
uint32_t namedReference(const char16_t* name, int32_t length) {
  for (const XmlEntity* table : {kXmlStandardEntities, kXmlExtendedEntities}) {
    size_t size = table == kXmlStandardEntities ? sizeof kXmlStandardEntities / sizeof(XmlEntity)
                                                : sizeof kXmlExtendedEntities / sizeof(XmlEntity);
    for (size_t e = 0; e < size; ++e) {
      const char* entity = table[e].name;
      int32_t k = 0;
      while (k < length && entity[k] && name[k] == static_cast<unsigned char>(entity[k])) ++k;
      if (k == length && entity[k] == 0) return table[e].codePoint;
    }
  }
  return 0;
}

template <class Sink>
void unescapeUnits(const char16_t* text, int32_t length, Sink& sink) {
  int32_t i = 0;
  while (i < length) {
    int32_t run = i;
    while (run < length && text[run] != '&') ++run;
    if (run > i) sink.copy(text + i, run - i);
    i = run;
    if (i == length) break;
    // "&" and the name after it, up to ";", the end, or a unit that cannot
    // be part of a name.
    Reference reference = referenceAt(text, length, i);
    int32_t nameLength = reference.end - reference.start;
    if (nameLength == 0) {
      sink.unit('&');  // "&" on its own ("Fish & Chips") is text
      ++i;
      continue;
    }
    const char16_t* name = text + reference.start;
    uint32_t codePoint = name[0] == '#' ? numericReference(name, nameLength) : namedReference(name, nameLength);
    if (utf16::isHighSurrogate(codePoint)) {
      // Two references to the halves of a pair (the key form of
      // escapeToCString) read back as the pair; a half alone is dropped.
      Reference low = referenceAt(text, length, reference.next);
      uint32_t second = 0;
      if (reference.next < length && text[reference.next] == '&' && low.end > low.start && text[low.start] == '#')
        second = numericReference(text + low.start, low.end - low.start);
      if (utf16::isLowSurrogate(second)) {
        sink.unit(static_cast<char16_t>(codePoint));
        sink.unit(static_cast<char16_t>(second));
        i = low.next;
      } else {
        i = reference.next;
      }
      continue;
    }
    if (codePoint > 0xFFFF) {
      sink.unit(static_cast<char16_t>(utf16::highSurrogate(codePoint)));
      sink.unit(static_cast<char16_t>(utf16::lowSurrogate(codePoint)));
    } else if (codePoint != 0 && !utf16::isLowSurrogate(codePoint)) {
      sink.unit(static_cast<char16_t>(codePoint));
    } else if (!reference.terminated && codePoint == 0) {
      sink.copy(text + i, reference.end - i);  // not a reference after all: kept as written
    }
    // A reference with ";" that names nothing, or a lone low half, is dropped.
    i = reference.next;
  }
}

// Runs `operation` once to count and once to fill a new string; `out` is
// replaced only on success. An unchanged text shares `text`'s object.
template <class Operation>
tresult buildString(String& out, const String& text, Operation operation) {
  const char16_t* units = text.text();
  int32_t length = unitCount(text);
  Counter counter;
  operation(units, length, counter);
  if (counter.units > INT32_MAX - 1) return kOutOfMemory;
  int32_t count = static_cast<int32_t>(counter.units);
  if (count == 0) {
    String empty;
    if (!empty.get()) return kOutOfMemory;
    out = empty;
    return kResultOk;
  }
  String result;
  char16_t* block = newStringUnits(&result, count);
  if (!block) return kOutOfMemory;
  Filler<char16_t> filler{block};
  operation(units, length, filler);
  if (count == length && memcmp(block, units, sizeof(char16_t) * static_cast<size_t>(count)) == 0) {
    out = text;  // nothing changed: share the caller's object, drop ours
  } else {
    out = static_cast<String&&>(result);
  }
  return kResultOk;
}

}  // namespace

uint32_t highestCodePointOf(TextEncoding encoding) {
  switch (encoding) {
    case kEncodingUtf8:
    case kEncodingUtf16LE:
    case kEncodingUtf16BE:
      return kHighestUnicode;
    case kEncodingLatin1:
      return 0xFF;
    default:
      return 0x7F;
  }
}

XmlEscaper* XmlEscaper::create(int32_t options) { return new (std::nothrow) XmlEscaper(options); }

tresult XmlEscaper::escapeWithin(String& out, const String& text, uint32_t highest) {
  // Most text needs nothing escaped: then the result is the text itself.
  const char16_t* units = text.text();
  const int32_t count = unitCount(text);
  int32_t length = 0;
  if (units) {
    while (units[length] && isPlain(units[length], highest)) ++length;
    if (length >= count) {
      out = text;
      return kResultOk;
    }
  }
  int32_t options = options_;
  return buildString(out, text, [highest, options](const char16_t* at, int32_t length, auto& sink) {
    escapeUnits<true>(at, at + length, highest, options, sink);
  });
}

void XmlEscaper::appendEscaped(LineBuilder& line, const String& text, uint32_t highest) {
  const char16_t* units = text.text();
  if (units) escapeUnits<true>(units, units + unitCount(text), highest, options_, line);
}

void XmlEscaper::appendEscapedUnits(LineBuilder& line, const char16_t* units, int32_t count, uint32_t highest) {
  if (units) escapeUnits<true>(units, units + count, highest, options_, line);
}

char16_t* XmlEscaper::escapeInto(char16_t* out, const char16_t* units, int32_t count, uint32_t highest) {
  Filler<char16_t> filler{out};
  if (units) escapeUnits<true>(units, units + count, highest, options_, filler);
  return filler.at;
}

Utf8Escaped XmlEscaper::escapeIntoUtf8(uint8_t* out, const char16_t* units, int32_t count, uint32_t highest) {
  Utf8Filler filler{out};
  if (units) escapeUnits<true>(units, units + count, highest, options_, filler);
  return {filler.at, filler.units, filler.units - filler.pairs};
}

void XmlEscaper::appendEscapedUnitByUnit(LineBuilder& line, const String& text, uint32_t highest) {
  const char16_t* units = text.text();
  if (units) escapeUnits<false>(units, units + unitCount(text), highest, options_, line);
}

tresult XmlEscaper::unescape(String& out, const String& text) {
  const char16_t* units = text.text();
  int32_t at = 0;
  if (units) {
    while (units[at] && units[at] != '&') ++at;
    if (at >= unitCount(text)) {
      out = text;
      return kResultOk;
    }
  }
  return buildString(out, text, [](const char16_t* at, int32_t count, auto& sink) { unescapeUnits(at, count, sink); });
}

tresult XmlEscaper::escapeToCString(CString& out, const String& text) {
  const char16_t* units = text.text();
  int32_t length = unitCount(text);
  Counter counter;
  escapeUnitsToAscii(units, length, options_, counter);
  if (counter.units > INT32_MAX - 16) return kOutOfMemory;
  int32_t count = static_cast<int32_t>(counter.units);
  if (count == 0) {
    out.clear();
    return kResultOk;
  }
  IMutableCString* string = CreateMutableCString(nullptr);
  if (!string) return kOutOfMemory;
  if (!string->resize(count)) {
    string->release();
    return kOutOfMemory;
  }
  char* bytes = string->getText();
  Filler<char> filler{bytes};
  escapeUnitsToAscii(units, length, options_, filler);
  bytes[count] = 0;
  out = CString::adopt(string);
  return kResultOk;
}

}  // namespace ryx
