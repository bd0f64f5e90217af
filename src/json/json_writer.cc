#include "json/json_writer.h"

#include <math.h>
#include <string.h>

#include <charconv>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/writer_handler.h"

namespace ryx::text::json {
namespace {

// The room of a number text with its NUL.
constexpr int32_t kNumberFieldBytes = Writer::kNumberField + 1;

// What each byte is written as inside quotation marks: 0 copied, 'u' as
// \u00XX, any other letter as a backslash and that letter.
struct EscapeTable {
  char escape[256] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 0x20; ++c) escape[c] = 'u';
    escape[0x08] = 'b';
    escape[0x09] = 't';
    escape[0x0A] = 'n';
    escape[0x0C] = 'f';
    escape[0x0D] = 'r';
    escape[static_cast<unsigned char>('"')] = '"';
    escape[static_cast<unsigned char>('\\')] = '\\';
  }
};
constexpr EscapeTable kEscapes;

}  // namespace

tresult Writer::setLayout(int32_t indent, int32_t layout) {
  if (indent < 0 || indent > 16) return kInvalidArgument;
  setLineLayout((layout & kJsonLayoutLineFeed) != 0, indent);
  inline_ = (layout & kJsonLayoutInline) != 0;
  shortest_ = (layout & kJsonLayoutShortestNumbers) != 0;
  plain_ = compact() && !inline_;
  return kResultOk;
}

bool Writer::separator() {
  if (first_) {
    first_ = false;
    if (openPending_) {
      openPending_ = false;
      return writeLineBreak();
    }
    return !failed();
  }
  return writeText(",", 1, true);
}

bool Writer::member(Utf8View name, bool hasText) {
  if (inObject_) {
    // Compact inline output has no space after the colon either.
    bool space = !inline_ || !compact();
    return writeIndentation() && appendByte('"') && escaped(name.bytes, name.length) && append("\": ", space ? 3 : 2);
  }
  return !(hasText || inline_) || writeIndentation();
}

namespace {

#if defined(__SSE2__)
// Bit 2i (and 2i + 1) set when unit i of `chunk` is not copied as one byte:
// outside 0x20-0x7F (signed compares: from 0x8000 on a unit reads as
// negative, below 0x20), a quotation mark or a backslash.
inline unsigned unitMask(__m128i chunk) {
  __m128i outside =
      _mm_or_si128(_mm_cmplt_epi16(chunk, _mm_set1_epi16(0x20)), _mm_cmpgt_epi16(chunk, _mm_set1_epi16(0x7F)));
  __m128i quote = _mm_cmpeq_epi16(chunk, _mm_set1_epi16('"'));
  __m128i backslash = _mm_cmpeq_epi16(chunk, _mm_set1_epi16('\\'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(outside, _mm_or_si128(quote, backslash))));
}
#endif

// Most names and many values are a few plain ASCII units in a block that
// may be read further: such a text of at most sixteen units goes in one
// step without a call, eight or sixteen units loaded and narrowed, the
// lanes from `count` on ignored (the store of eight passes the text's room
// of six bytes a unit by at most two bytes, the store of sixteen stays
// within it). Returns its end; null for any other text (nothing counted:
// putEscaped16 writes it from the start).
[[gnu::always_inline]] inline char* putShortUnits(char* out, const char16_t* units, int32_t count, int32_t room) {
#if defined(__SSE2__)
  if (count <= 8 && room >= 8) {
    __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(eight, eight));
    if (!(unitMask(eight) & ((1u << 2 * count) - 1))) return out + count;
  } else if (count <= 16 && room >= 16) {
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
    uint32_t mask = unitMask(low) | unitMask(high) << 16;
    if (!(mask & static_cast<uint32_t>((uint64_t{1} << 2 * count) - 1))) return out + count;
  }
#else
  (void)out, (void)units, (void)count, (void)room;
#endif
  return nullptr;
}

int32_t length(Utf8View text) { return text.length; }
int32_t length(Utf16View text) { return text.count; }
char* putText(char* out, Utf8View text) { return Writer::putEscaped(out, text.bytes, text.length); }
[[gnu::always_inline]] inline char* putText(char* out, Utf16View text) {
  if (char* end = putShortUnits(out, text.units, text.count, text.room)) return end;
  return Writer::putEscaped16(out, text.units, text.count, text.room);
}

}  // namespace

// ---- In place: what separator(), member() and escaped() append, written
// straight into the block when the piece's worst case fits before its end
// (the same bytes; an agreement test holds the two ways together).

// The most bytes putLead writes for `name`: a comma and a line break, the
// indentation, and for a member the quoted name escaped (six bytes a byte
// at most) with ": ".
int64_t Writer::leadBound(int32_t nameLength) const {
  int64_t member = inObject_ ? 4 + 6 * static_cast<int64_t>(nameLength) : 0;
  return plain_ ? 1 + member : 3 + indentationBytes() + member;
}

[[gnu::always_inline]] inline char* Writer::putSeparator(char* out) {
  if (plain_) {
    // No line breaks, and no open container waits for one.
    if (first_) {
      first_ = false;
      return out;
    }
    *out = ',';
    return out + 1;
  }
  if (first_) {
    first_ = false;
    if (!openPending_) return out;
    openPending_ = false;
    return putLineBreak(out);
  }
  *out = ',';
  return putLineBreak(out + 1);
}

template <class Text>
[[gnu::always_inline]] inline char* Writer::putLead(char* out, Text name, bool hasText) {
  out = putSeparator(out);
  if (inObject_) {
    if (!plain_) out = putIndentation(out);
    *out++ = '"';
    out = putText(out, name);
    out[0] = '"';
    out[1] = ':';
    out[2] = ' ';
    // Compact inline output has no space after the colon either.
    return out + (!inline_ || !compact() ? 3 : 2);
  }
  return !plain_ && (hasText || inline_) ? putIndentation(out) : out;
}

namespace {

const char kHex[] = "0123456789ABCDEF";

// The escape sequence of `c`, which needs one, at out; returns its end.
char* putEscape(char* out, unsigned char c) {
  char escape = kEscapes.escape[c];
  out[0] = '\\';
  out[1] = escape;
  if (escape != 'u') return out + 2;
  out[2] = '0';
  out[3] = '0';
  out[4] = kHex[c >> 4];
  out[5] = kHex[c & 15];
  return out + 6;
}

#if defined(__SSE2__)
// Bit i set when byte i of `chunk` is written escaped: below 0x20, a
// quotation mark or a backslash (bytes from 0x80 on are not).
inline unsigned escapeMask(__m128i chunk) {
  __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(0x1F)), chunk);
  __m128i quote = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('"'));
  __m128i backslash = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(quote, backslash))));
}
#endif

}  // namespace

// Runs without escapes go sixteen bytes at a time (each chunk stored whole,
// then the pointer moved past its clean prefix: the room of six bytes a
// byte covers the store). Where fewer than a chunk's worth are left, a
// window of the chunk's width that ends at `length` is tried: when it needs
// no escape, every byte of it before `i` was copied as it is, just before
// `out`, so storing the window rewrites those bytes with their own values.
char* Writer::putEscaped(char* out, const char* text, int32_t length) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  int32_t i = 0;
  for (;;) {
#if defined(__SSE2__)
    while (i + 16 <= length) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chunk);
      unsigned mask = escapeMask(chunk);
      if (mask) {
        int32_t clean = __builtin_ctz(mask);
        out += clean;
        i += clean;
        goto escape;
      }
      out += 16;
      i += 16;
    }
    if (i == length) return out;
    if (length >= 16) {
      __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + length - 16));
      if (!escapeMask(last)) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out - (i - (length - 16))), last);
        return out + (length - i);
      }
    } else if (length >= 8) {
      // A text of 8 to 15 bytes: two windows of eight, the second ending
      // at length.
      if (i + 8 <= length) {
        __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
        unsigned mask = escapeMask(eight) & 0xFF;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), eight);
        if (mask) {
          int32_t clean = __builtin_ctz(mask);
          out += clean;
          i += clean;
          goto escape;
        }
        out += 8;
        i += 8;
        if (i == length) return out;
      }
      __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + length - 8));
      if (!(escapeMask(last) & 0xFF)) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out - (i - (length - 8))), last);
        return out + (length - i);
      }
    } else if (length >= 4) {
      uint32_t word;
      memcpy(&word, bytes + length - 4, 4);
      if (!(escapeMask(_mm_cvtsi32_si128(static_cast<int>(word))) & 0xF)) {
        if (i == 0) {
          // Two windows of four cover 4 to 7 bytes.
          uint32_t front;
          memcpy(&front, bytes, 4);
          if (!(escapeMask(_mm_cvtsi32_si128(static_cast<int>(front))) & 0xF)) {
            memcpy(out, &front, 4);
            memcpy(out + length - 4, &word, 4);
            return out + length;
          }
        } else if (length - 4 <= i) {
          memcpy(out - (i - (length - 4)), &word, 4);
          return out + (length - i);
        }
      }
    }
#endif
    while (i < length && !kEscapes.escape[bytes[i]]) *out++ = static_cast<char>(bytes[i++]);
    if (i == length) return out;
#if defined(__SSE2__)
  escape:
#endif
    out = putEscape(out, bytes[i++]);
  }
}

// As putEscaped, for units: a run of plain ASCII units sixteen at a time
// (narrowed with a saturating pack, whose bytes past the run's end are
// rewritten or lie beyond the result), windows that end at `count` for the
// rest; any other unit alone, escaped or in UTF-8 (a pair in four bytes,
// a lone surrogate as U+FFFD).
char* Writer::putEscaped16(char* out, const char16_t* units, int32_t count, int32_t room) {
  if (char* end = putShortUnits(out, units, count, room)) return end;
  int32_t i = 0;
  for (;;) {
#if defined(__SSE2__)
    auto load = [&](int32_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at)); };
    while (i + 16 <= count) {
      __m128i low = load(i), high = load(i + 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
      unsigned mask = unitMask(low) | unitMask(high) << 16;
      if (mask) {
        int32_t clean = __builtin_ctz(mask) >> 1;
        out += clean;
        i += clean;
        goto unit;
      }
      out += 16;
      i += 16;
    }
    if (i + 8 <= count) {
      __m128i eight = load(i);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(eight, eight));
      unsigned mask = unitMask(eight);
      if (mask) {
        int32_t clean = __builtin_ctz(mask) >> 1;
        out += clean;
        i += clean;
        goto unit;
      }
      out += 8;
      i += 8;
    }
    if (i == count) return out;
    if (i + 8 <= room) {
      // Units past count may be read: one step of eight with the lanes
      // from count on ignored (its store passes the text's room by at most
      // two bytes, which the slack of the block and scratch storage holds).
      __m128i eight = load(i);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(eight, eight));
      unsigned mask = unitMask(eight) & ((1u << 2 * (count - i)) - 1);
      if (!mask) return out + (count - i);
      int32_t clean = __builtin_ctz(mask) >> 1;
      out += clean;
      i += clean;
      goto unit;
    }
    if (count >= 8) {
      __m128i last = load(count - 8);
      if (!unitMask(last)) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out - (i - (count - 8))), _mm_packus_epi16(last, last));
        return out + (count - i);
      }
    } else if (count >= 4) {
      __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units + count - 4));
      if (!(unitMask(last) & 0xFF)) {
        __m128i front = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units));
        if (i == 0 && !(unitMask(front) & 0xFF)) {
          // Two windows of four cover 4 to 7 units.
          int32_t head = _mm_cvtsi128_si32(_mm_packus_epi16(front, front));
          int32_t tail = _mm_cvtsi128_si32(_mm_packus_epi16(last, last));
          memcpy(out, &head, 4);
          memcpy(out + count - 4, &tail, 4);
          return out + count;
        }
        if (i > 0 && count - 4 <= i) {
          int32_t tail = _mm_cvtsi128_si32(_mm_packus_epi16(last, last));
          memcpy(out - (i - (count - 4)), &tail, 4);
          return out + (count - i);
        }
      }
    }
#endif
    while (i < count && units[i] < 0x80 && !kEscapes.escape[units[i]]) *out++ = static_cast<char>(units[i++]);
    if (i == count) return out;
#if defined(__SSE2__)
  unit:
#endif
    // This unit and the units from 0x80 on that follow it (a run of text
    // in another script), before the wide steps resume.
    do {
      uint32_t c = units[i++];
      if (c < 0x80) {
        out = putEscape(out, static_cast<unsigned char>(c));
      } else if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | c >> 6);
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        out += 2;
      } else if (c >= 0xD800 && c <= 0xDBFF && i < count && units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (units[i++] - 0xDC00u);
        out[0] = static_cast<char>(0xF0 | c >> 18);
        out[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out[3] = static_cast<char>(0x80 | (c & 0x3F));
        out += 4;
      } else {
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // unpaired
        out[0] = static_cast<char>(0xE0 | c >> 12);
        out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        out += 3;
      }
    } while (i < count && units[i] >= 0x80);
    if (i == count) return out;
  }
}

// Copies `length` bytes (at most 64) without a call: two overlapping words
// of the largest size that fits, so nothing past out + length is written.
static inline char* putShort(char* out, const char* text, int32_t length) {
  if (length >= 8) {
    for (int32_t i = 0; i + 8 < length; i += 8) memcpy(out + i, text + i, 8);
    memcpy(out + length - 8, text + length - 8, 8);
  } else if (length >= 4) {
    uint32_t front, back;
    memcpy(&front, text, 4);
    memcpy(&back, text + length - 4, 4);
    memcpy(out, &front, 4);
    memcpy(out + length - 4, &back, 4);
  } else {
    for (int32_t i = 0; i < length; ++i) out[i] = text[i];
  }
  return out + length;
}

// The decimal form of `number` at out ("%I64d": a minus sign when negative,
// no leading zeros, at most 20 bytes); returns its end.
static char* putDecimal(char* out, int64_t number) { return std::to_chars(out, out + 20, number).ptr; }

[[gnu::always_inline]] inline char* Writer::startPiece(int64_t bound) {
  if (char* out = reserve(bound)) return out;
  return bound <= kScratchBytes && !failed() ? scratch_ : nullptr;
}

[[gnu::always_inline]] inline void Writer::finishPiece(const char* begin, const char* end) {
  if (begin == scratch_) {
    append(scratch_, static_cast<int32_t>(end - scratch_));  // a refusal shows in failed()
  } else {
    commit(end);
  }
}

template <class Text>
[[gnu::always_inline]] inline bool Writer::putOpen(Text name, char bracket) {
  bool named = inObject_;
  // The lead, a line break, the indentation, the bracket and a line break.
  char* const begin = startPiece(leadBound(length(name)) + (plain_ ? 1 : 2 + indentationBytes() + 3));
  if (!begin) return false;
  char* out = begin;
  if (plain_) {
    out = putLead(out, name, false);
    *out++ = bracket;
  } else if (inline_) {
    if (named) {
      out = putLead(out, name, false);
    } else {
      out = putSeparator(out);
      if (level_ > 0) out = putIndentation(out);
    }
    *out++ = bracket;
    openPending_ = true;
  } else {
    out = putLead(out, name, false);
    if (named) out = putLineBreak(out);
    if (level_ > 0) out = putIndentation(out);
    *out++ = bracket;
    out = putLineBreak(out);
  }
  finishPiece(begin, out);
  return true;
}

[[gnu::always_inline]] inline bool Writer::opened(bool object) {
  // Memory refused for a deeper level: the bracket is written, the writer
  // cannot go on.
  if (!containers_.push(object)) return fail();
  inObject_ = object;
  ++level_;
  first_ = true;
  return true;
}

// Compact output's open, in place: the lead and the bracket, as putOpen
// writes them, without the other layouts' work around it. False, with
// nothing written, when the piece does not fit before the block's end (or
// the writer has failed).
template <class Text>
[[gnu::always_inline]] inline bool Writer::putPlainOpen(Text name, char bracket) {
  char* const begin = reserve(leadBound(length(name)) + 1);
  if (!begin) return false;
  char* out = putLead(begin, name, false);
  *out++ = bracket;
  commit(out);
  return true;
}

bool Writer::open(Utf8View name, char bracket, bool object) {
  if (plain_ && putPlainOpen(name, bracket)) return opened(object);
  return openAnyWay(name, bracket, object);
}

bool Writer::openAnyWay(Utf8View name, char bracket, bool object) {
  if (failed()) return false;
  if (putOpen(name, bracket)) return !failed() && opened(object);
  bool named = inObject_;
  if (!separator()) return false;
  if (inline_) {
    // The bracket on the member's line or the element's own; the line
    // break waits for the first item.
    if (named ? !member(name, false) : level_ > 0 && !writeIndentation()) return false;
    if (!appendByte(bracket)) return false;
    openPending_ = true;
  } else {
    if (!member(name, false)) return false;
    // A member's bracket goes on a line of its own, after the name line.
    if (named && !writeLineBreak()) return false;
    if (level_ > 0 && !writeIndentation()) return false;
    if (!appendByte(bracket) || !writeLineBreak()) return false;
  }
  return opened(object);
}

bool Writer::tryOpen(Utf16View name, bool object) {
  if (plain_) {
    // As putPlainOpen (which, inlined here, makes this path longer).
    if (char* const begin = reserve(leadBound(name.count) + 1)) {
      char* out = putLead(begin, name, false);
      *out++ = object ? '{' : '[';
      commit(out);
      opened(object);
      return true;
    }
  }
  return openAnyWay(name, object);
}

bool Writer::openAnyWay(Utf16View name, bool object) {
  if (failed() || !putOpen(name, object ? '{' : '[')) return false;
  opened(object);
  return true;
}

bool Writer::close(char bracket) {
  if (plain_ && !openPending_ && containers_.depth() > 1) {
    // Compact, inside the outermost container: the bracket alone, nothing
    // to flush.
    if (char* out = reserve(1)) {
      containers_.pop();
      inObject_ = containers_.inObject();
      if (level_ > 0) --level_;
      first_ = false;
      *out = bracket;
      commit(out + 1);
      return true;
    }
  }
  return closeAnyWay(bracket);
}

bool Writer::closeAnyWay(char bracket) {
  if (failed()) return false;
  // A close without an open still writes its bracket.
  if (containers_.depth() > 0) containers_.pop();
  inObject_ = containers_.inObject();
  if (level_ > 0) --level_;
  first_ = false;
  if (plain_ && !openPending_) {
    // Compact: no line break, no indentation, the bracket alone.
    if (!appendByte(bracket)) return false;
  } else if (openPending_) {
    openPending_ = false;  // empty: closed on the opening line
    if (!appendByte(bracket)) return false;
  } else if (char* out = reserve(2 + indentationBytes() + 1)) {
    out = putIndentation(putLineBreak(out));
    *out++ = bracket;
    commit(out);
  } else if (2 + indentationBytes() + 1 <= kScratchBytes) {
    char* end = putIndentation(putLineBreak(scratch_));
    *end++ = bracket;
    if (!append(scratch_, static_cast<int32_t>(end - scratch_))) return false;
  } else if (!writeLineBreak() || !writeIndentation() || !appendByte(bracket)) {
    return false;
  }
  // The outermost container is complete: its last bytes go out now, so a
  // refused write is reported by this call.
  return containers_.depth() > 0 || flush();
}

template <class Text>
[[gnu::always_inline]] inline bool Writer::putValue(Text name, const char* text, int32_t count) {
  char* begin = startPiece(leadBound(length(name)) + count);
  if (!begin) return false;
  finishPiece(begin, putShort(putLead(begin, name, count > 0), text, count));
  return true;
}

template <class Text>
[[gnu::always_inline]] inline bool Writer::putString(Text name, Text text) {
  char* const begin = startPiece(leadBound(length(name)) + 2 + 6 * static_cast<int64_t>(length(text)));
  if (!begin) return false;
  char* out = begin;
  // An empty string in an array or at the top has no indentation.
  out = putLead(out, name, length(text) > 0);
  *out++ = '"';
  out = putText(out, text);
  *out++ = '"';
  finishPiece(begin, out);
  return true;
}

template <class Text>
[[gnu::always_inline]] inline bool Writer::putInt(Text name, int64_t number) {
  // A sign and 19 digits at most.
  char* begin = startPiece(leadBound(length(name)) + 20);
  if (!begin) return false;
  finishPiece(begin, putDecimal(putLead(begin, name, true), number));
  return true;
}

bool Writer::value(Utf8View name, const char* text, int32_t length) {
  if (putValue(name, text, length)) return !failed();
  return separator() && member(name, length > 0) && append(text, length);
}

// The index of the first byte at or after `i` that is written escaped, or
// `length`. Eight bytes at a time: the lowest marked byte of a word is the
// first such byte (a byte below 0x20, a quotation mark or a backslash).
static int32_t nextEscaped(const char* bytes, int32_t i, int32_t length) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    memcpy(&word, bytes + i, 8);
    uint64_t quote = word ^ (kOnes * '"'), backslash = word ^ (kOnes * '\\');
    uint64_t marks =
        (((word - kOnes * 0x20) & ~word) | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash)) & kHighs;
    if (marks) return i + (__builtin_ctzll(marks) >> 3);
  }
  for (; i < length; ++i)
    if (kEscapes.escape[static_cast<unsigned char>(bytes[i])]) return i;
  return length;
}

bool Writer::escaped(const char* bytes, int32_t length) {
  int32_t start = 0;
  for (int32_t i = nextEscaped(bytes, 0, length); i < length; i = nextEscaped(bytes, i + 1, length)) {
    if (!append(bytes + start, i - start)) return false;
    start = i + 1;
    char sequence[6];
    int32_t size = static_cast<int32_t>(putEscape(sequence, static_cast<unsigned char>(bytes[i])) - sequence);
    if (!append(sequence, size)) return false;
  }
  return append(bytes + start, length - start);
}

bool Writer::setString(Utf8View name, Utf8View text) {
  if (failed()) return false;
  if (putString(name, text)) return !failed();
  // An empty string in an array or at the top has no indentation.
  return separator() && member(name, text.length > 0) && appendByte('"') && escaped(text.bytes, text.length) &&
         appendByte('"');
}

bool Writer::setBool(Utf8View name, bool flag) {
  if (failed()) return false;
  return flag ? value(name, "true", 4) : value(name, "false", 5);
}

bool Writer::setNull(Utf8View name) {
  if (failed()) return false;
  return value(name, "null", 4);
}

bool Writer::setInt(Utf8View name, int64_t number) {
  if (failed()) return false;
  if (putInt(name, number)) return !failed();
  char text[24];
  return value(name, text, static_cast<int32_t>(putDecimal(text, number) - text));
}

bool Writer::tryString(Utf16View name, Utf16View text) { return !failed() && putString(name, text); }
bool Writer::tryInt(Utf16View name, int64_t number) { return !failed() && putInt(name, number); }
bool Writer::tryNull(Utf16View name) { return !failed() && putValue(name, "null", 4); }
bool Writer::tryFloat(Utf16View name, double number) {
  if (failed()) return false;
  char text[kNumberField + 1];
  int32_t count = formatFloat(number, text, shortest_);
  return putValue(name, text, count);
}

// The shortest digits that read back to the same double, laid out as
// Python's repr lays a float out (what its json module and so most JSON
// users see): positional for decimal exponents from -4 to 15, with ".0"
// when integral; else d.ddde+XX with at least two exponent digits.
static int32_t formatShortest(double number, char* out) {
  char sci[40];
  char* end = std::to_chars(sci, sci + sizeof sci, number, std::chars_format::scientific).ptr;
  const char* p = sci;
  char* o = out;
  if (*p == '-') *o++ = *p++;
  char digits[24];
  int32_t count = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits[count++] = *p;
  int32_t exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
  if (exponent >= -4 && exponent < 16) {
    if (exponent < 0) {
      *o++ = '0';
      *o++ = '.';
      for (int32_t i = -1; i > exponent; --i) *o++ = '0';
      for (int32_t i = 0; i < count; ++i) *o++ = digits[i];
    } else {
      for (int32_t i = 0; i <= exponent; ++i) *o++ = i < count ? digits[i] : '0';
      *o++ = '.';
      if (count <= exponent + 1) *o++ = '0';
      for (int32_t i = exponent + 1; i < count; ++i) *o++ = digits[i];
    }
  } else {
    *o++ = digits[0];
    if (count > 1) {
      *o++ = '.';
      for (int32_t i = 1; i < count; ++i) *o++ = digits[i];
    }
    *o++ = 'e';
    *o++ = exponent < 0 ? '-' : '+';
    int32_t magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) *o++ = '0';
    o = std::to_chars(o, out + kNumberFieldBytes, magnitude).ptr;
  }
  *o = 0;
  return static_cast<int32_t>(o - out);
}

int32_t Writer::formatFloat(double number, char* out, bool shortest) {
  // JSON has no NaN or infinity.
  if (!isfinite(number)) {
    memcpy(out, "null", 5);
    return 4;
  }
  if (shortest) return formatShortest(number, out);
  // std::to_chars with a precision formats as printf does ("%.1f",
  // "%.50g", "%.17g"), in the "C" locale whatever the process has set.
  std::to_chars_result result{};
  if (number == floor(number)) {
    result = std::to_chars(out, out + kNumberField, number, std::chars_format::fixed, 1);
    if (result.ec != std::errc())
      result = std::to_chars(out, out + kNumberField, number, std::chars_format::general, 17);
  } else {
    result = std::to_chars(out, out + kNumberField, number, std::chars_format::general, 50);
  }
  *result.ptr = 0;
  return static_cast<int32_t>(result.ptr - out);
}

bool Writer::setFloat(Utf8View name, double number) {
  if (failed()) return false;
  char text[kNumberField + 1];
  int32_t length = formatFloat(number, text, shortest_);
  return value(name, text, length);
}

}  // namespace ryx::text::json

// A handler that writes JSON text to the caller's stream.
RYXTEXT_API IAttributeHandler* JsonStringify(IStream* stream, int32_t flags) {
  if (!stream) return nullptr;
  return ryx::WriterHandlerOf<ryx::text::json::Writer>::create(stream, flags);
}
