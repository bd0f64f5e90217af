// The IString operations that change a string's text: appending, inserting,
// removing, truncating, trimming, case mapping and replacing. Every size is
// checked in 64 bits before it reaches resizeBuffer, so no sum or product of
// int32 counts can wrap into a block too small for what is copied into it.
#include <stdint.h>
#include <string.h>

#include <utility>

#include "codecs/text_encoding.h"
#include "platform/character_table.h"
#include "platform/code_page.h"
#include "platform/collation.h"
#include "strings/unicode_string.h"

namespace ryx {
namespace {

constexpr char16_t kEmptyText[1] = {0};

inline bool isTrimmedSpace(char16_t unit) { return unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u' '; }

// Whether `units` points into the block [block, block + capacityBytes).
inline bool pointsInto(const char16_t* units, const char16_t* block, int32_t capacityBytes) {
  auto address = reinterpret_cast<uintptr_t>(units);
  auto start = reinterpret_cast<uintptr_t>(block);
  return block && address >= start && address < start + static_cast<uintptr_t>(capacityBytes);
}

}  // namespace

tresult UnicodeString::appendCString(TextEncoding encoding, const char* text, int32_t length) {
  if (!text || text[0] == 0 || length == 0) return kResultOk;
  bool ascii = encoding == kEncodingAscii;
  if (!ascii && !isEightBitEncoding(encoding)) return kInvalidArgument;
  // Measured once here, so that neither pass below looks for the NUL again
  // (and none is converted).
  if (length < 0) {
    size_t bytes = strlen(text);
    if (bytes > INT32_MAX) return kOutOfMemory;
    length = static_cast<int32_t>(bytes);
  }
  int32_t current = getLength();
  if (ascii) {
    if (static_cast<int64_t>(current) + length > INT32_MAX) return kOutOfMemory;
    if (!resizeBuffer(current + length, false)) return kOutOfMemory;
    for (int32_t i = 0; i < length; ++i) chars_[current + i] = widenByte(text[i]);
    chars_[current + length] = 0;
    return kResultOk;
  }
  // No code page gives more units than bytes (a UTF-8 sequence of n bytes is
  // at most n units, a malformed byte one U+FFFD), so one conversion into
  // room for `length` units replaces the count-then-convert pair; the block
  // then takes the size the count would have given it. A block that holds
  // that room already is converted into as it is (a reused buffer), so the
  // only resize is the one to the final size.
  uint32_t codePage = codePageOf(encoding);
  if (static_cast<int64_t>(current) + length > INT32_MAX) return kOutOfMemory;
  if (static_cast<int64_t>(current) + length + 1 > capacity_ / 2 && !resizeBuffer(current + length, false)) {
    return kOutOfMemory;
  }
  int32_t units = platform::multiByteToWide(codePage, text, length, chars_ + current, length + 1);
  if (units < 1) {
    // Nothing defined was written: the text stays as it was.
    chars_[current] = 0;
    resizeBuffer(current, false);
    return kUnexpected;
  }
  chars_[current + units] = 0;
  resizeBuffer(current + units, false);  // only shrinks, so it cannot fail the text
  return kResultOk;
}

tresult UnicodeString::appendPascalString(TextEncoding encoding, const uint8_t* text) {
  if (!text || text[0] == 0) return kResultOk;
  return appendCString(encoding, reinterpret_cast<const char*>(text + 1), text[0]);
}

tresult UnicodeString::append(const char16_t* chars, int32_t count) {
  bool empty = isEmpty();
  if (!chars || chars[0] == 0) return empty ? assign(chars, count) : kResultOk;
  if (count == 0) return kResultOk;  // an empty string stays empty
  // The units actually appended: up to count, fewer when the source ends
  // first. The block is sized for these, not for count.
  int32_t available = unitLength(chars, count);
  if (empty) return assign(chars, available);
  int32_t length = getLength();
  if (static_cast<int64_t>(length) + available > INT32_MAX) return kOutOfMemory;
  // The source may be this string's own text, which the resize can move.
  bool own = pointsInto(chars, chars_, capacity_);
  ptrdiff_t offset = own ? chars - chars_ : 0;
  if (!resizeBuffer(length + available, false)) return kOutOfMemory;
  if (own) chars = chars_ + offset;
  memmove(chars_ + length, chars, static_cast<size_t>(available) * sizeof(char16_t));
  chars_[length + available] = 0;
  return kResultOk;
}

tresult UnicodeString::appendString(IString* other) {
  UnicodeString* string = internalString(other);
  if (!string || !string->chars_) return kResultOk;
  return append(string->chars_, -1);
}

tresult UnicodeString::appendRepeated(IString* other, int32_t count) {
  UnicodeString* string = internalString(other);
  if (!string || string->isEmpty() || count <= 0) return kResultOk;
  int32_t length = getLength();
  int32_t piece = string->getLength();
  int64_t total = static_cast<int64_t>(length) + static_cast<int64_t>(piece) * count;
  if (total > INT32_MAX) return kOutOfMemory;
  if (!resizeBuffer(static_cast<int32_t>(total), false)) return kOutOfMemory;
  // Read after the resize: when other is this string its block may have
  // moved; its text is then [0, length), below everything written here.
  const char16_t* source = string->chars_;
  char16_t* dest = chars_ + length;
  for (int32_t i = 0; i < count; ++i, dest += piece)
    memcpy(dest, source, static_cast<size_t>(piece) * sizeof(char16_t));
  *dest = 0;
  return kResultOk;
}

tresult UnicodeString::insert(int32_t index, IString* other) {
  UnicodeString* string = internalString(other);
  if (!string) return kInvalidArgument;
  if (isEmpty()) return assign(string->chars_, -1);
  int32_t piece = string->getLength();
  if (piece == 0 || index < 0) return kResultOk;
  int32_t length = getLength();
  if (index >= length) return append(string->chars_, -1);
  if (static_cast<int64_t>(length) + piece > INT32_MAX) return kOutOfMemory;
  if (!resizeBuffer(length + piece, false)) return kOutOfMemory;
  memmove(chars_ + index + piece, chars_ + index, static_cast<size_t>(length - index + 1) * sizeof(char16_t));
  // When other is this string, its text is still whole at [0, length): the
  // tail moved to [index + length, 2 length], past it. memmove, since the
  // two ranges then overlap.
  memmove(chars_ + index, string->chars_, static_cast<size_t>(piece) * sizeof(char16_t));
  return kResultOk;
}

tresult UnicodeString::remove(int32_t index, int32_t count) {
  if (index < 0) return kResultOk;
  int32_t length = getLength();
  if (count < 0) count = length - index;
  if (count <= 0 || static_cast<int64_t>(index) + count > length) return kResultOk;
  // The NUL moves down with the units after the range.
  memmove(chars_ + index, chars_ + index + count, static_cast<size_t>(length - index - count + 1) * sizeof(char16_t));
  return kResultOk;
}

tresult UnicodeString::truncate(int32_t length) {
  // Only the first length + 1 units need reading to know whether the text is
  // longer than length (no text reaches INT32_MAX units).
  if (length < 0 || length == INT32_MAX || !chars_ || unitLength(chars_, length + 1) <= length) return kInvalidArgument;
  chars_[length] = 0;
  return kResultOk;
}

void UnicodeString::trimWhitespace() {
  if (isEmpty()) return;
  int32_t length = getLength();
  int32_t start = 0;
  while (start < length && isTrimmedSpace(chars_[start])) ++start;
  int32_t end = length;
  while (end > start && isTrimmedSpace(chars_[end - 1])) --end;
  int32_t kept = end - start;
  if (kept == length) return;
  if (start > 0) memmove(chars_, chars_ + start, static_cast<size_t>(kept) * sizeof(char16_t));
  chars_[kept] = 0;
}

void UnicodeString::toUppercase() {
  if (chars_) platform::charUpperBuffer(chars_, getLength());
}

void UnicodeString::toLowercase() {
  if (chars_) platform::charLowerBuffer(chars_, getLength());
}

void UnicodeString::capitalize() {
  if (!chars_) return;
  char16_t previous = u' ';
  for (char16_t* unit = chars_; *unit; ++unit) {
    if (!platform::isCharAlpha(previous) && platform::isCharLower(*unit)) platform::charUpperBuffer(unit, 1);
    previous = *unit;
  }
}

// The result is built in a new block while this string keeps its old text,
// which is also where the finder reads (so a search or replacement that is
// this very string still reads the old text). The blocks are swapped only
// once the whole result is built: a refused block leaves the text unchanged
// and replaces nothing. Each step moves past the matched range as the finder
// measured it, which a case-insensitive or canonically equivalent match may
// make longer or shorter than the search text.
int32_t UnicodeString::replace(IString* search, IString* replacement, int32_t flags) {
  if (!search || !replacement || isEmpty()) return 0;
  UnicodeString* searchString = internalString(search);
  if (!searchString || searchString->isEmpty()) return 0;  // foreign: no text to find
  UnicodeString* replacementString = internalString(replacement);
  const char16_t* with = replacementString && replacementString->chars_ ? replacementString->chars_ : kEmptyText;
  int32_t withLength = unitLength(with);
  const char16_t* what = searchString->chars_;
  int32_t whatLength = unitLength(what);
  int32_t collation = (flags & kIgnoreCase) ? platform::kCollateIgnoreCase : 0;

  const char16_t* text = chars_;
  int32_t length = getLength();
  int32_t matched = 0;
  platform::TextSearch finder(text, length, what, whatLength, collation);
  int32_t found = finder.findFrom(0, &matched);
  // An empty matched range could never advance: it counts as no match.
  if (found < 0 || matched < 1) return 0;

  RefPtr<PlatformUnicodeString> result = RefPtr<PlatformUnicodeString>::adopt(PlatformUnicodeString::create());
  if (!result) return 0;
  int32_t built = 0;     // units in result
  int32_t position = 0;  // units of the old text consumed
  auto put = [&](const char16_t* units, int32_t count) {
    if (count <= 0) return true;
    int64_t needed = static_cast<int64_t>(built) + count;
    if (needed > INT32_MAX - 1) return false;
    if (2 * needed + 2 > result->capacity_) {
      // Room for the rest of the old text too, so that a result about as
      // long as the text grows a few times, not once per 16 units.
      int64_t reserve = needed + (length - position);
      if (reserve > INT32_MAX - 1) reserve = needed;
      if (!result->resizeBuffer(static_cast<int32_t>(reserve), false)) return false;
    }
    memcpy(result->chars_ + built, units, static_cast<size_t>(count) * sizeof(char16_t));
    built += count;
    return true;
  };

  int32_t replaced = 0;
  bool ok = true;
  while (found >= 0 && matched > 0) {
    ok = put(text + position, found - position) && put(with, withLength);
    if (!ok) break;
    ++replaced;
    position = found + matched;
    if (position >= length) break;
    found = finder.findFrom(position, &matched);
  }
  ok = ok && put(text + position, length - position);
  if (!ok) return 0;
  if (result->chars_) result->chars_[built] = 0;
  std::swap(chars_, result->chars_);
  std::swap(capacity_, result->capacity_);
  return replaced;
}

}  // namespace ryx
