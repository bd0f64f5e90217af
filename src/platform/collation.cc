#include "platform/collation.h"

#include <unicode/ucol.h>
#include <unicode/usearch.h>
#include <unicode/ustring.h>

#include <atomic>

namespace ryx::platform {
namespace {

// One collator per flag combination (index = flags & 3), each configured once
// when opened and never changed afterwards: ICU allows concurrent const use
// (ucol_strcoll, collation element iterators) of a collator, not attribute
// changes. Null until first use; constant-initialised, so no static ctor.
std::atomic<UCollator*> collators[4];

// Reusable search objects per flag combination. A UStringSearch is not
// thread-safe, so a caller takes one out of a slot (exchange with null) and
// puts it back after use; opening one per call costs a break iterator each.
constexpr int kSearchSlots = 8;
std::atomic<UStringSearch*> searchPool[4][kSearchSlots];

UCollator* openCollator(int32_t index) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("", &status);
  if (U_FAILURE(status)) return nullptr;
  switch (index) {
    case 0:  // case and diacritics count
      ucol_setStrength(collator, UCOL_TERTIARY);
      break;
    case kCollateIgnoreCase:  // diacritics count, case does not
      ucol_setStrength(collator, UCOL_SECONDARY);
      break;
    case kCollateIgnoreDiacritics:  // case counts, diacritics do not
      ucol_setStrength(collator, UCOL_PRIMARY);
      ucol_setAttribute(collator, UCOL_CASE_LEVEL, UCOL_ON, &status);
      break;
    default:  // neither counts
      ucol_setStrength(collator, UCOL_PRIMARY);
      break;
  }
  if (U_FAILURE(status)) {
    ucol_close(collator);
    return nullptr;
  }
  return collator;
}

// The collator for `flags`, opened on first use. Racing first callers may
// each open one; the first to publish wins and the others close theirs.
const UCollator* collatorFor(int32_t flags) {
  int32_t index = flags & (kCollateIgnoreCase | kCollateIgnoreDiacritics);
  UCollator* collator = collators[index].load(std::memory_order_acquire);
  if (collator) return collator;
  UCollator* fresh = openCollator(index);
  if (!fresh) return nullptr;
  if (collators[index].compare_exchange_strong(collator, fresh, std::memory_order_acq_rel)) return fresh;
  ucol_close(fresh);
  return collator;
}

// Printable ASCII (0x20-0x7E): each unit is a grapheme of its own with one
// primary weight of its own and no contraction in the root collation, so
// matching at primary/secondary strength is ASCII case folding and at
// tertiary it is plain equality.
inline bool isPrintableAscii(char16_t unit) { return unit >= 0x20 && unit <= 0x7E; }

bool isPrintableAscii(const char16_t* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    if (!isPrintableAscii(text[i])) return false;
  }
  return true;
}

inline char16_t foldAscii(char16_t unit) { return unit >= 'A' && unit <= 'Z' ? unit + 0x20 : unit; }

bool matchesAt(const char16_t* text, const char16_t* search, int32_t length, bool ignoreCase) {
  if (ignoreCase) {
    for (int32_t i = 0; i < length; ++i) {
      if (foldAscii(text[i]) != foldAscii(search[i])) return false;
    }
    return true;
  }
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] != search[i]) return false;
  }
  return true;
}

constexpr int32_t kNeedsCollator = -2;

// Searches a printable-ASCII `search` in `text` without the collator as long
// as the units met are printable ASCII: a match counts when it and its
// neighbour on the far side of the search direction are. Any collator match
// that came first would cover more text units than the search has primary
// weights, so the result is the collator's. Meeting any other unit first
// gives kNeedsCollator. The text is read only as far as the answer needs, so
// repeated searches after each match (replace) stay linear.
int32_t findAscii(const char16_t* text, int32_t textLength, const char16_t* search, int32_t searchLength, int32_t flags,
                  bool fromEnd) {
  // ICU's search compares primary weights only at primary strength, case
  // level or not, so every flag ignores case here.
  bool ignoreCase = flags != 0;
  if (textLength < searchLength) {
    // A shorter text can still match through expansions (U+FB03 is "ffi").
    return isPrintableAscii(text, textLength) ? -1 : kNeedsCollator;
  }
  if (fromEnd) {
    int32_t checked = textLength;  // [checked, textLength) is printable ASCII
    for (int32_t i = textLength - searchLength; i >= 0; --i) {
      int32_t need = i > 0 ? i - 1 : 0;
      while (checked > need && isPrintableAscii(text[checked - 1])) --checked;
      if (checked > need) return kNeedsCollator;
      if (matchesAt(text + i, search, searchLength, ignoreCase)) return i;
    }
  } else {
    int32_t checked = 0;  // [0, checked) is printable ASCII
    for (int32_t i = 0; i + searchLength <= textLength; ++i) {
      int32_t need = i + searchLength < textLength ? i + searchLength + 1 : textLength;
      while (checked < need && isPrintableAscii(text[checked])) ++checked;
      if (checked < need) return kNeedsCollator;
      if (matchesAt(text + i, search, searchLength, ignoreCase)) return i;
    }
  }
  return -1;
}

UStringSearch* takeSearch(int32_t index, const char16_t* text, int32_t textLength, const char16_t* search,
                          int32_t searchLength) {
  UErrorCode status = U_ZERO_ERROR;
  for (auto& slot : searchPool[index]) {
    if (!slot.load(std::memory_order_relaxed)) continue;
    if (UStringSearch* reused = slot.exchange(nullptr, std::memory_order_acquire)) {
      usearch_setText(reused, text, textLength, &status);
      usearch_setPattern(reused, search, searchLength, &status);
      if (U_SUCCESS(status)) return reused;
      usearch_close(reused);
      return nullptr;
    }
  }
  const UCollator* collator = collatorFor(index);
  if (!collator) return nullptr;
  UStringSearch* fresh = usearch_openFromCollator(search, searchLength, text, textLength, collator, nullptr, &status);
  if (U_FAILURE(status)) {
    usearch_close(fresh);
    return nullptr;
  }
  return fresh;
}

void returnSearch(int32_t index, UStringSearch* search) {
  for (auto& slot : searchPool[index]) {
    UStringSearch* empty = nullptr;
    if (slot.compare_exchange_strong(empty, search, std::memory_order_release, std::memory_order_relaxed)) return;
  }
  usearch_close(search);
}

}  // namespace

int32_t compareText(const char16_t* a, int32_t aLength, const char16_t* b, int32_t bLength, int32_t flags) {
  if (aLength < -1 || bLength < -1) return 0;
  static constexpr char16_t kEmpty[1] = {0};
  if (!a) a = kEmpty, aLength = 0;
  if (!b) b = kEmpty, bLength = 0;
  const UCollator* collator = collatorFor(flags);
  if (!collator) return 0;
  // UCOL_LESS/EQUAL/GREATER are -1/0/1.
  return static_cast<int32_t>(ucol_strcoll(collator, a, aLength, b, bLength)) + 2;
}

namespace {

int32_t find(const char16_t* text, int32_t textLength, const char16_t* search, int32_t searchLength, int32_t flags,
             bool fromEnd, int32_t* matchLength, bool shortcut) {
  if (matchLength) *matchLength = 0;
  if (!text || !search || textLength < -1 || searchLength < -1) return -1;
  if (textLength < 0) textLength = u_strlen(text);
  if (searchLength < 0) searchLength = u_strlen(search);
  if (textLength == 0 || searchLength == 0) return -1;
  int32_t index = flags & (kCollateIgnoreCase | kCollateIgnoreDiacritics);

  if (shortcut && isPrintableAscii(search, searchLength)) {
    int32_t found = findAscii(text, textLength, search, searchLength, index, fromEnd);
    if (found != kNeedsCollator) {
      if (found >= 0 && matchLength) *matchLength = searchLength;
      return found;
    }
  }

  UStringSearch* searcher = takeSearch(index, text, textLength, search, searchLength);
  if (!searcher) return -1;
  UErrorCode status = U_ZERO_ERROR;
  int32_t found = fromEnd ? usearch_last(searcher, &status) : usearch_first(searcher, &status);
  if (U_FAILURE(status) || found == USEARCH_DONE) {
    found = -1;
  } else if (matchLength) {
    *matchLength = usearch_getMatchedLength(searcher);
  }
  returnSearch(index, searcher);
  return found;
}

}  // namespace

int32_t findText(const char16_t* text, int32_t textLength, const char16_t* search, int32_t searchLength, int32_t flags,
                 bool fromEnd, int32_t* matchLength) {
  return find(text, textLength, search, searchLength, flags, fromEnd, matchLength, true);
}

int32_t findTextByCollator(const char16_t* text, int32_t textLength, const char16_t* search, int32_t searchLength,
                           int32_t flags, bool fromEnd, int32_t* matchLength) {
  return find(text, textLength, search, searchLength, flags, fromEnd, matchLength, false);
}

void closeCollators() {
  for (auto& pool : searchPool) {
    for (auto& slot : pool) {
      if (UStringSearch* search = slot.exchange(nullptr, std::memory_order_acquire)) usearch_close(search);
    }
  }
  for (auto& slot : collators) {
    if (UCollator* collator = slot.exchange(nullptr, std::memory_order_acquire)) ucol_close(collator);
  }
}

}  // namespace ryx::platform
