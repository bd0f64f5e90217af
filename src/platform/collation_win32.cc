// Collation and search over the Windows locale services: CompareStringEx
// and FindNLSStringEx with the invariant locale, the flags mapped as
//   kCollateIgnoreCase       -> NORM_IGNORECASE
//   kCollateIgnoreDiacritics -> LINGUISTIC_IGNOREDIACRITIC.
// Windows keeps no collator objects to open or close, so there is no
// shortcut table and no pool: each call is one call of the system.
// Where this differs from the ICU build: kCollateIgnoreDiacritics alone
// still tells case apart in a search (ICU's primary-strength search does
// not), and the order of texts that differ in more than case or diacritics
// is the system's table, not ICU's root collation.
#include <windows.h>

#include "platform/collation.h"

namespace ryx::platform {
namespace {

constexpr char16_t kEmpty[1] = {0};

DWORD systemFlags(int32_t flags) {
  DWORD mapped = 0;
  if (flags & kCollateIgnoreCase) mapped |= NORM_IGNORECASE;
  if (flags & kCollateIgnoreDiacritics) mapped |= LINGUISTIC_IGNOREDIACRITIC;
  return mapped;
}

// char16_t and wchar_t are both UTF-16 code units on Windows.
inline const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

int32_t length(const char16_t* text) {
  int32_t n = 0;
  while (text[n]) ++n;
  return n;
}

// The first (or last) match of search in text[0, textLength), both counted;
// -1 when there is none or the system refuses the call.
int32_t findCounted(const char16_t* text, int32_t textLength, const char16_t* search, int32_t searchLength,
                    int32_t flags, bool fromEnd, int32_t* matchLength) {
  INT found = 0;
  DWORD mode = fromEnd ? FIND_FROMEND : FIND_FROMSTART;
  int result = FindNLSStringEx(LOCALE_NAME_INVARIANT, mode | systemFlags(flags), wide(text), textLength, wide(search),
                               searchLength, &found, nullptr, nullptr, 0);
  if (result < 0) return -1;
  if (matchLength) *matchLength = found;
  return result;
}

}  // namespace

int32_t compareText(const char16_t* a, int32_t aLength, const char16_t* b, int32_t bLength, int32_t flags) {
  return compareTextByCollator(a, aLength, b, bLength, flags);
}

int32_t compareTextByCollator(const char16_t* a, int32_t aLength, const char16_t* b, int32_t bLength, int32_t flags) {
  if (aLength < -1 || bLength < -1) return 0;
  if (!a) a = kEmpty, aLength = 0;
  if (!b) b = kEmpty, bLength = 0;
  // CSTR_LESS_THAN, CSTR_EQUAL, CSTR_GREATER_THAN are 1, 2, 3; 0 is failure.
  return CompareStringEx(LOCALE_NAME_INVARIANT, systemFlags(flags), wide(a), aLength, wide(b), bLength, nullptr,
                         nullptr, 0);
}

int32_t findText(const char16_t* text, int32_t textLength, const char16_t* search, int32_t searchLength, int32_t flags,
                 bool fromEnd, int32_t* matchLength) {
  if (matchLength) *matchLength = 0;
  if (!text || !search || textLength < -1 || searchLength < -1) return -1;
  if (textLength < 0) textLength = length(text);
  if (searchLength < 0) searchLength = length(search);
  if (textLength == 0 || searchLength == 0) return -1;
  return findCounted(text, textLength, search, searchLength, flags, fromEnd, matchLength);
}

int32_t findTextByCollator(const char16_t* text, int32_t textLength, const char16_t* search, int32_t searchLength,
                           int32_t flags, bool fromEnd, int32_t* matchLength) {
  return findText(text, textLength, search, searchLength, flags, fromEnd, matchLength);
}

TextSearch::TextSearch(const char16_t* text, int32_t textLength, const char16_t* search, int32_t searchLength,
                       int32_t flags)
    : text_(text),
      textLength_(text && textLength > 0 ? textLength : 0),
      search_(search),
      searchLength_(search && searchLength > 0 ? searchLength : 0),
      index_(flags & (kCollateIgnoreCase | kCollateIgnoreDiacritics)),
      ascii_(false) {}

TextSearch::~TextSearch() = default;

// The system searches the rest of the text from `from` on; a match that
// would need units before `from` (a combining mark's base) is not found.
int32_t TextSearch::findFrom(int32_t from, int32_t* matchLength) {
  *matchLength = 0;
  if (from < 0 || from >= textLength_ || searchLength_ == 0 || failed_) return -1;
  int32_t found = findCounted(text_ + from, textLength_ - from, search_, searchLength_, index_, false, matchLength);
  return found < 0 ? -1 : from + found;
}

void closeCollators() {}

}  // namespace ryx::platform
