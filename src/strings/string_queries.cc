// The IString operations that read a string without changing it: copying
// and converting its text out, invariant-locale comparison and search,
// substrings and the hash.
#include <string.h>

#include "codecs/text_encoding.h"
#include "platform/code_page.h"
#include "platform/collation.h"
#include "strings/unicode_string.h"

namespace ryx {
namespace {

constexpr char16_t kEmptyText[1] = {0};

// The collation flags of compare: kIgnoreCase and kIgnoreDiacritics, every
// other bit ignored.
int32_t compareFlagsOf(int32_t flags) {
  int32_t mapped = 0;
  if (flags & kIgnoreCase) mapped |= platform::kCollateIgnoreCase;
  if (flags & kIgnoreDiacritics) mapped |= platform::kCollateIgnoreDiacritics;
  return mapped;
}

// The library's string behind `other` (null when null or foreign). When
// `other` has the same interface table as `self` it is an object of the same
// final class, so the query is skipped: compare and indexOf are called often
// on short texts, where two indirect calls are a fair part of the cost.
UnicodeString* readableString(UnicodeString* self, IString* other) {
  if (!other) return nullptr;
  const void* ownTable;
  const void* otherTable;
  memcpy(&ownTable, static_cast<void*>(static_cast<IString*>(self)), sizeof ownTable);
  memcpy(&otherTable, static_cast<void*>(other), sizeof otherTable);
  if (ownTable == otherTable) return static_cast<UnicodeString*>(other);
  return internalString(other);
}

// toCString, also reporting the bytes written before the NUL in *written.
tresult convertToCString(const char16_t* chars, TextEncoding encoding, char* out, int32_t size, int32_t* written) {
  if (written) *written = 0;
  if (!isEightBitEncoding(encoding) || !out || size <= 0) return kInvalidArgument;
  if (!chars || chars[0] == 0) {
    out[0] = 0;
    return kResultOk;
  }
  // -1 converts the NUL too, so a result that fits is always terminated.
  int32_t bytes = platform::wideToMultiByte(codePageOf(encoding), chars, -1, out, size);
  out[size - 1] = 0;
  if (bytes <= 0) return kOutOfMemory;
  if (written) *written = bytes - 1;
  return kResultOk;
}

}  // namespace

tresult UnicodeString::copyTo(char16_t* dest, int32_t size) {
  if (!dest || size <= 0) return kInvalidArgument;
  if (!chars_) {
    dest[0] = 0;
  } else {
    for (int32_t i = 0; i < size; ++i) {
      dest[i] = chars_[i];
      if (chars_[i] == 0) break;
    }
  }
  dest[size - 1] = 0;
  return kResultOk;
}

tresult UnicodeString::toCString(TextEncoding encoding, char* out, int32_t size) {
  return convertToCString(chars_, encoding, out, size, nullptr);
}

tresult UnicodeString::toPascalString(TextEncoding encoding, uint8_t* out, int32_t size) {
  if (!out || size <= 0) return kInvalidArgument;
  int32_t written = 0;
  tresult result = convertToCString(chars_, encoding, reinterpret_cast<char*>(out + 1), size - 1, &written);
  if (result != kResultOk) {
    out[0] = 0;
    return result;
  }
  // The length byte counts the bytes written (one code unit may take
  // several), capped at what one byte can say.
  out[0] = static_cast<uint8_t>(written < 254 ? written : 254);
  return kResultOk;
}

int32_t UnicodeString::compare(IString* other, int32_t flags) {
  if (other == static_cast<IString*>(this)) return 0;
  UnicodeString* string = readableString(this, other);
  const char16_t* otherChars = string && string->chars_ ? string->chars_ : kEmptyText;
  const char16_t* ownChars = chars_ ? chars_ : kEmptyText;
  return platform::compareText(ownChars, -1, otherChars, -1, compareFlagsOf(flags)) - 2;
}

int32_t UnicodeString::compareChars(const char16_t* chars, int32_t count) {
  const char16_t* ownChars = chars_ ? chars_ : kEmptyText;
  if (!chars) chars = kEmptyText, count = -1;
  // Any negative count means "up to the NUL", as everywhere else.
  return platform::compareText(ownChars, -1, chars, count < 0 ? -1 : count, 0) - 2;
}

int32_t UnicodeString::indexOf(IString* search, int32_t flags) {
  if (isEmpty()) return -1;
  UnicodeString* string = readableString(this, search);
  if (!string || string->isEmpty()) return -1;
  return platform::findText(chars_, -1, string->chars_, -1, (flags & kIgnoreCase) ? platform::kCollateIgnoreCase : 0,
                            (flags & kReverseSearch) != 0, nullptr);
}

IString* UnicodeString::substring(int32_t index, int32_t count) {
  if (count == 0) return nullptr;
  int32_t length = getLength();
  if (index < 0 || index >= length) return nullptr;
  // A count beyond the end gives the rest; sizing the copy for what exists
  // keeps a large count from asking the heap for a block it need not give.
  if (count < 0 || count > length - index) count = length - index;
  RefPtr<PlatformUnicodeString> copy = RefPtr<PlatformUnicodeString>::adopt(PlatformUnicodeString::create());
  if (!copy || !copy->resizeBuffer(count, false)) return nullptr;
  memcpy(copy->chars_, chars_ + index, static_cast<size_t>(count) * sizeof(char16_t));
  copy->chars_[count] = 0;
  return copy.detach();
}

uint32_t UnicodeStringBase::getHashCode() {
  StringChars text = {nullptr, 0};
  getChars(text);
  uint32_t hash = 0;
  if (text.chars) {
    for (const char16_t* unit = text.chars; *unit; ++unit) hash = hash * 65599u + *unit;
  }
  releaseChars(text);
  return hash;
}

}  // namespace ryx
