// foldToAscii: typographic quotation marks, primes and accents, and the
// accented Latin-1 letters, replaced by ASCII look-alikes.
#include <stdint.h>

#include <algorithm>

#include "core/heap.h"
#include "strings/unicode_string.h"

namespace ryx {
namespace {

struct Fold {
  char16_t unit;
  char16_t first;   // the replacement's first unit
  char16_t second;  // its second unit, or 0 when it has one
};

// The 90 folding entries, one row per unit, sorted by unit. Generated from
// the folding listing (replacement <- units) by expanding each replacement
// into a row per unit and sorting the rows by unit. No unit occurs twice, so
// a binary search finds the same entry as a first-match scan in the
// listing's order.
constexpr Fold kFolds[] = {
    {0x00AB, u'"', 0},    {0x00B4, u'\'', 0},   {0x00BB, u'"', 0},    {0x00C0, u'A', 0},    {0x00C1, u'A', 0},
    {0x00C2, u'A', 0},    {0x00C3, u'A', 0},    {0x00C4, u'A', u'e'}, {0x00C5, u'A', 0},    {0x00C6, u'A', 0},
    {0x00C7, u'C', 0},    {0x00C8, u'E', 0},    {0x00C9, u'E', 0},    {0x00CA, u'E', 0},    {0x00CB, u'E', 0},
    {0x00CC, u'I', 0},    {0x00CD, u'I', 0},    {0x00CE, u'I', 0},    {0x00CF, u'I', 0},    {0x00D0, u'D', 0},
    {0x00D1, u'N', 0},    {0x00D2, u'O', 0},    {0x00D3, u'O', 0},    {0x00D4, u'O', 0},    {0x00D5, u'O', 0},
    {0x00D6, u'O', u'e'}, {0x00D7, u'X', 0},    {0x00D8, u'O', 0},    {0x00D9, u'U', 0},    {0x00DA, u'U', 0},
    {0x00DB, u'U', 0},    {0x00DC, u'U', u'e'}, {0x00DD, u'Y', 0},    {0x00DF, u's', u's'}, {0x00E0, u'a', 0},
    {0x00E1, u'a', 0},    {0x00E2, u'a', 0},    {0x00E3, u'a', 0},    {0x00E4, u'a', u'e'}, {0x00E5, u'a', 0},
    {0x00E6, u'a', 0},    {0x00E7, u'c', 0},    {0x00E8, u'e', 0},    {0x00E9, u'e', 0},    {0x00EA, u'e', 0},
    {0x00EB, u'e', 0},    {0x00EC, u'i', 0},    {0x00ED, u'i', 0},    {0x00EE, u'i', 0},    {0x00EF, u'i', 0},
    {0x00F1, u'n', 0},    {0x00F2, u'o', 0},    {0x00F3, u'o', 0},    {0x00F4, u'o', 0},    {0x00F5, u'o', 0},
    {0x00F6, u'o', u'e'}, {0x00F8, u'o', 0},    {0x00F9, u'u', 0},    {0x00FA, u'u', 0},    {0x00FB, u'u', 0},
    {0x00FC, u'u', u'e'}, {0x02B9, u'\'', 0},   {0x02BA, u'"', 0},    {0x02BC, u'\'', 0},   {0x02C8, u'\'', 0},
    {0x02CB, u'`', 0},    {0x0300, u'`', 0},    {0x0301, u'\'', 0},   {0x030B, u'"', 0},    {0x030E, u'"', 0},
    {0x2018, u'\'', 0},   {0x2019, u'\'', 0},   {0x201A, u'\'', 0},   {0x201B, u'\'', 0},   {0x201C, u'"', 0},
    {0x201D, u'"', 0},    {0x201E, u'"', 0},    {0x201F, u'"', 0},    {0x2032, u'\'', 0},   {0x2033, u'"', 0},
    {0x2034, u'\'', 0},   {0x2035, u'`', 0},    {0x2036, u'"', 0},    {0x2037, u'\'', 0},   {0x3003, u'"', 0},
    {0x301D, u'"', 0},    {0x301E, u'"', 0},    {0x301F, u'"', 0},    {0xFF02, u'"', 0},    {0xFF07, u'\'', 0},
};
constexpr int32_t kFoldCount = sizeof(kFolds) / sizeof(kFolds[0]);
static_assert(kFoldCount == 90);

constexpr bool sortedWithoutRepeats() {
  for (int32_t i = 1; i < kFoldCount; ++i) {
    if (kFolds[i - 1].unit >= kFolds[i].unit) return false;
  }
  return true;
}
static_assert(sortedWithoutRepeats(), "the binary search needs strictly ascending units");

const Fold* findFold(char16_t unit) {
  const Fold* end = kFolds + kFoldCount;
  const Fold* found =
      std::lower_bound(kFolds, end, unit, [](const Fold& fold, char16_t key) { return fold.unit < key; });
  return found != end && found->unit == unit ? found : nullptr;
}

// Below this many units the working array lives on the stack.
constexpr int64_t kStackUnits = 4096;

}  // namespace

void UnicodeStringBase::foldToAscii() {
  StringChars text = {nullptr, 0};
  getChars(text);
  int32_t length = unitLength(text.chars);
  if (length == 0) {
    releaseChars(text);
    return;
  }
  // Every unit yields at most two.
  int64_t room = 2 * static_cast<int64_t>(length) + 1;
  char16_t stackUnits[kStackUnits];
  char16_t* folded = stackUnits;
  if (room > kStackUnits) {
    folded = static_cast<char16_t*>(heap::allocate(static_cast<size_t>(room) * sizeof(char16_t)));
    if (!folded) {  // nothing changes when the heap refuses
      releaseChars(text);
      return;
    }
  }
  int64_t written = 0;
  bool replaced = false;
  for (int32_t i = 0; i < length; ++i) {
    char16_t unit = text.chars[i];
    const Fold* fold = unit < 0x80 ? nullptr : findFold(unit);
    if (!fold) {
      folded[written++] = unit;
      continue;
    }
    replaced = true;
    folded[written++] = fold->first;
    if (fold->second) folded[written++] = fold->second;
  }
  releaseChars(text);
  // The folded text may be longer than INT32_MAX units only when the
  // original was over a billion units; it is then left unchanged.
  if (replaced && written <= INT32_MAX) assign(folded, static_cast<int32_t>(written));
  if (folded != stackUnits) heap::free(folded);
}

}  // namespace ryx
