#include "platform/collation.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/usearch.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include <atomic>

namespace ryx::platform {
namespace {

// What the shortcuts return when only the collator can answer.
constexpr int32_t kNeedsCollator = -2;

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

// Opens and publishes the collator of `index`; the rarely taken path of
// collatorFor, kept out of line so that the callers stay small. Racing first
// callers may each open one; the first to publish wins and the others close
// theirs.
[[gnu::noinline, gnu::cold]] UCollator* publishCollator(int32_t index) {
  UCollator* fresh = openCollator(index);
  if (!fresh) return nullptr;
  UCollator* collator = nullptr;
  if (collators[index].compare_exchange_strong(collator, fresh, std::memory_order_acq_rel)) return fresh;
  ucol_close(fresh);
  return collator;
}

// The collator for `flags`, opened on first use.
inline const UCollator* collatorFor(int32_t flags) {
  int32_t index = flags & (kCollateIgnoreCase | kCollateIgnoreDiacritics);
  UCollator* collator = collators[index].load(std::memory_order_acquire);
  if (collator) [[likely]]
    return collator;
  return publishCollator(index);
}

constexpr int32_t kLess = 1, kEqual = 2, kGreater = 3;

// The root collation of printable-ASCII texts, in ranks taken once from ICU's
// root collator (see buildAsciiWeights), so that compareText can order such
// texts without the collator. In the root collation each printable-ASCII unit
// that is not part of a contraction and expands to no more than one
// collation element has one non-zero primary weight of its own; two texts of such
// units therefore differ first in their primary weights, unit by unit, and
// only when all of those agree in the weights of the finer levels, again unit
// by unit (every such unit has the common secondary weight, which the
// builder checks).
struct AsciiWeights {
  // primary[u]: rank of the primary weight of unit u; ranks of units with the
  // same primary weight are equal and the order of ranks is the order of the
  // weights. 1 for unit 0, the end of a text (below every weight); 0 for a
  // unit the ranks do not cover (any unit from 0x7F up, controls, and
  // printable units that expand or start a contraction with more ASCII).
  uint8_t primary[128];
  // fine[index][u]: rank of unit u among the units of its primary weight, at
  // the strength of flag combination `index` (tertiary weight, case level,
  // nothing); only compared between units of equal primary rank.
  uint8_t fine[4][128];
  // starter[u]: u is covered but starts a contraction with a unit above
  // ASCII, so it decides a comparison only when a covered unit or the end of
  // the text follows it.
  bool starter[128];
  // follower[u]: u is covered but ends a contraction or prefix mapping
  // (after other units), so it decides nothing right after units the
  // comparison skipped as identical.
  bool follower[128];
  // Whether compareText may use the ranks for flag combination `index`
  // (false when a collator could not be opened or ICU's data breaks one of
  // the assumptions above).
  bool usable[4];
};

inline bool isPrintableAscii(char16_t unit) { return unit >= 0x20 && unit <= 0x7E; }

// How a unit takes part in the contractions and prefix (contextual)
// mappings of a collator, which ICU lists as the strings they match (bits).
// A unit that starts one is a starter: it stands alone when a unit that is
// covered and no follower comes next, or the end of the text. A unit later in
// one is a follower: it stands alone unless the units before it are among
// those the contraction starts with. A printable-ASCII unit that starts one
// followed by more ASCII, or that expands to several collation elements, is
// left uncovered (so is everything when ICU cannot tell), so that the
// printable-ASCII comparison needs no look-ahead.
enum Context : uint8_t { kStarter = 1, kFollower = 2, kUncovered = 4 };

// The Context bits of every BMP unit under the four collators; written once
// by buildAsciiWeights before the weights are published, read-only after.
uint8_t unitContexts[0x10000];

void markContexts(const UCollator* collator) {
  auto mark = [](UChar unit, uint8_t context) { unitContexts[unit] |= context; };
  UErrorCode status = U_ZERO_ERROR;
  USet* contractions = uset_openEmpty();
  USet* expansions = uset_openEmpty();
  ucol_getContractionsAndExpansions(collator, contractions, expansions, true, &status);
  for (char16_t unit = 0x20; unit <= 0x7E; ++unit) {
    if (U_FAILURE(status) || uset_contains(expansions, unit)) mark(unit, kUncovered);
  }
  UChar item[64];
  for (int32_t i = 0, count = U_SUCCESS(status) ? uset_getItemCount(contractions) : 0; i < count; ++i) {
    UChar32 start, end;
    UErrorCode itemStatus = U_ZERO_ERROR;
    int32_t length = uset_getItem(contractions, i, &start, &end, item, 64, &itemStatus);
    if (U_FAILURE(itemStatus) || length == 0) {
      // Too long to read, or a range of code points: trust none it may hold.
      for (uint32_t unit = 0; unit < 0x10000; ++unit) {
        if (U_FAILURE(itemStatus) || (static_cast<UChar32>(unit) >= start && static_cast<UChar32>(unit) <= end))
          mark(static_cast<UChar>(unit), kUncovered);
      }
    } else {
      mark(item[0], item[0] < 0x80 && (length < 2 || item[1] < 0x80) ? kUncovered : kStarter);
      for (int32_t k = 1; k < length; ++k) mark(item[k], kFollower);
    }
  }
  uset_close(contractions);
  uset_close(expansions);
}

// The rank of each printable-ASCII unit under `collator`: 1 + the number of
// printable-ASCII units that sort before it, so units the collator holds
// equal share a rank and rank order is collation order.
void rankUnits(const UCollator* collator, uint8_t ranks[128]) {
  for (char16_t unit = 0x20; unit <= 0x7E; ++unit) {
    int32_t below = 0;
    for (char16_t other = 0x20; other <= 0x7E; ++other) {
      if (ucol_strcoll(collator, &other, 1, &unit, 1) == UCOL_LESS) ++below;
    }
    ranks[unit] = static_cast<uint8_t>(1 + below);
  }
}

// Builds the ranks from the four collators. A unit is covered when it has a
// non-zero primary weight and no contraction, expansion or prefix mapping
// involves it; the fine ranks for the tertiary strength are usable only when
// covered units of equal primary weight also have equal secondary weights.
AsciiWeights buildAsciiWeights() {
  AsciiWeights weights = {};
  const UCollator* byFlags[4];
  for (int32_t index = 0; index < 4; ++index) {
    byFlags[index] = collatorFor(index);
    if (!byFlags[index]) return weights;  // nothing usable
  }
  const UCollator* primary = byFlags[kCollateIgnoreCase | kCollateIgnoreDiacritics];
  const UCollator* secondary = byFlags[kCollateIgnoreCase];
  uint8_t primaryRanks[128] = {}, secondaryRanks[128] = {};
  rankUnits(primary, primaryRanks);
  rankUnits(secondary, secondaryRanks);
  for (int32_t index = 0; index < 4; ++index) rankUnits(byFlags[index], weights.fine[index]);
  for (const UCollator* collator : byFlags) markContexts(collator);
  const uint8_t* contexts = unitContexts;
  static constexpr UChar kNothing[1] = {0};
  for (char16_t unit = 0x20; unit <= 0x7E; ++unit) {
    bool covered = !(contexts[unit] & kUncovered) && ucol_strcoll(primary, &unit, 1, kNothing, 0) == UCOL_GREATER;
    weights.starter[unit] = covered && (contexts[unit] & kStarter);
    weights.follower[unit] = covered && (contexts[unit] & kFollower);
    // Rank 1 is the end of a text, so covered ranks start at 2.
    weights.primary[unit] = covered ? static_cast<uint8_t>(primaryRanks[unit] + 1) : 0;
  }
  weights.primary[0] = 1;
  bool secondaryCommon = true;
  for (char16_t unit = 0x20; unit <= 0x7E; ++unit) {
    for (char16_t other = 0x20; other <= 0x7E; ++other) {
      if (weights.primary[unit] && weights.primary[unit] == weights.primary[other] &&
          secondaryRanks[unit] != secondaryRanks[other])
        secondaryCommon = false;
    }
  }
  weights.usable[0] = secondaryCommon;
  weights.usable[kCollateIgnoreCase] = true;
  weights.usable[kCollateIgnoreDiacritics] = true;
  weights.usable[kCollateIgnoreCase | kCollateIgnoreDiacritics] = true;
  return weights;
}

// Built on first use (the run-time's thread-safe static initialisation);
// the ranks stay valid when closeCollators closes the collators they came
// from, since the root collation does not change.
const AsciiWeights* asciiWeights() {
  static const AsciiWeights weights = buildAsciiWeights();
  return &weights;
}

// The first primary weight of each BMP unit in the root collation, read from
// ICU's collation elements a block of 256 units at a time when a comparison
// first meets one of the block (an answer from it needs only that weight:
// see decideByPrimary). 0 for a unit it does not cover: surrogates,
// combining marks and units whose decomposition starts with one (they may
// be reordered with their neighbours), units with no primary weight, and
// units left uncovered by their contexts. Racing first readers of a block
// store the same values, so relaxed stores suffice; a block's flag is set
// with release order after its weights.
std::atomic<uint32_t> unitPrimaries[0x10000];
std::atomic<bool> unitBlockReady[0x100];

constexpr uint32_t kEndPrimary = 1;  // the end of a text: below every weight (the least is 0x02000000)

uint32_t readPrimary(const UCollator* collator, char16_t unit) {
  if ((unit & 0xF800) == 0xD800 || (unitContexts[unit] & kUncovered)) return 0;
  if (u_getCombiningClass(unit) != 0 || u_getIntPropertyValue(unit, UCHAR_LEAD_CANONICAL_COMBINING_CLASS) != 0)
    return 0;
  UErrorCode status = U_ZERO_ERROR;
  UCollationElements* elements = ucol_openElements(collator, &unit, 1, &status);
  if (U_FAILURE(status)) return 0;
  // A 32-bit collation element carries the upper half of a primary weight;
  // a continuation element (low bits 0xC0) after it carries the lower half.
  uint32_t primary = 0;
  int32_t first = ucol_next(elements, &status);
  if (U_SUCCESS(status) && first != UCOL_NULLORDER) {
    primary = static_cast<uint32_t>(first) & 0xFFFF0000u;
    int32_t second = ucol_next(elements, &status);
    if (U_SUCCESS(status) && second != UCOL_NULLORDER && (second & 0xC0) == 0xC0)
      primary |= static_cast<uint32_t>(second) >> 16;
  }
  ucol_closeElements(elements);
  return U_SUCCESS(status) ? primary : 0;
}

[[gnu::noinline, gnu::cold]] void fillPrimaryBlock(uint32_t block) {
  const UCollator* collator = collatorFor(kCollateIgnoreCase | kCollateIgnoreDiacritics);
  for (uint32_t unit = block << 8; unit < (block + 1) << 8; ++unit) {
    uint32_t primary = collator ? readPrimary(collator, static_cast<char16_t>(unit)) : 0;
    unitPrimaries[unit].store(primary, std::memory_order_relaxed);
  }
  // Without a collator nothing is covered and the flag stays clear.
  if (collator) unitBlockReady[block].store(true, std::memory_order_release);
}

// The first primary weight of `unit` (kEndPrimary for 0, the end of a text).
inline uint32_t primaryOf(uint32_t unit) {
  if (unit == 0) return kEndPrimary;
  if (unit >= 0x10000) return 0;
  if (!unitBlockReady[unit >> 8].load(std::memory_order_acquire)) fillPrimaryBlock(unit >> 8);
  return unitPrimaries[unit].load(std::memory_order_relaxed);
}

// Decides a comparison at index i, where texts a and b hold the units x and
// y (0 at an end), when everything before i sorts the same on both sides at
// the primary level and gives both the same collation elements, or
// kNeedsCollator. The first primary weights of x and y decide when they
// differ: each text's primary weights from i on start with them, provided
// that neither unit continues a contraction (a follower) and neither is a
// starter that the unit after it could continue.
template <typename Text>
int32_t decideByPrimary(uint32_t x, uint32_t y, const Text& a, const Text& b, int32_t i) {
  uint32_t px = primaryOf(x), py = primaryOf(y);
  if (!px || !py || px == py) return kNeedsCollator;
  auto standsAlone = [i](uint32_t unit, const Text& text) {
    if (unit == 0) return true;
    uint8_t context = unitContexts[unit];
    if (i > 0 && (context & kFollower)) return false;
    if (!(context & kStarter)) return true;
    uint32_t next = text.unitAt(i + 1);
    return next == 0 || (primaryOf(next) && !(unitContexts[next] & kFollower));
  };
  if (!standsAlone(x, a) || !standsAlone(y, b)) return kNeedsCollator;
  return px < py ? kLess : kGreater;
}

// A text read unit by unit up to its NUL; unitAt gives 0 at the end.
struct TerminatedText {
  const char16_t* chars;
  uint32_t unitAt(int32_t i) const { return chars[i]; }
};

// A text of `length` units; unitAt gives 0 at the end and, for a NUL inside
// the text (a unit the collation ignores), a value no table covers.
struct CountedText {
  const char16_t* chars;
  int32_t length;
  uint32_t unitAt(int32_t i) const {
    if (length >= 0 && i >= length) return 0;
    if (length < 0) return chars[i];
    return chars[i] ? chars[i] : 0x10000;
  }
};

// The root collation's weights, level by level, of the units below U+0180
// (printable ASCII, Latin-1 and Latin Extended-A), so that texts of those
// units that differ only in diacritics or case, which share every primary
// weight, are ordered without the collator. Each covered unit gives the same
// collation elements (at most kLatinElements) wherever it stands: it takes
// part in no contraction or prefix mapping and has leading combining class
// 0, so a text of covered units needs no reordering (it is FCD) and its
// elements are those of its units in order. At each level the collator
// compares the sequences of non-zero weights, the shorter sequence first;
// so do the tables. Built once from ICU's elements of each unit and checked
// against ucol_strcoll before use.
constexpr int32_t kLatinUnits = 0x180;
constexpr int32_t kLatinElements = 3;

struct LatinWeights {
  // count[u]: elements of unit u; 0 when u is not covered.
  uint8_t count[kLatinUnits];
  // weight[level][u][k]: the primary (32 bits), secondary (16) or tertiary
  // (case bits masked off, as the collator compares them without a case
  // level or case-first setting) weight of element k of unit u.
  uint32_t weight[3][kLatinUnits][kLatinElements];
  // The same without the zero weights: listed[level][u] holds the
  // non-zero weights of unit u at the level in order, listedCount their
  // number.
  uint32_t listed[3][kLatinUnits][kLatinElements];
  uint8_t listedCount[3][kLatinUnits];
  // plain[u]: u is covered and no starter, so it always gives its own
  // elements.
  bool plain[kLatinUnits];
  // Bit u: u is covered but starts a contraction, whose further units are
  // all left uncovered; it stands alone before a covered unit or the end.
  uint64_t starter[kLatinUnits / 64];
  bool usable;
};

// One text's place in the weights of one level: unit i, element k of it.
struct LevelPlace {
  int32_t i = 0;
  int32_t k = 0;
};

constexpr uint32_t kUncoveredWeight = ~0u;

inline bool isLatinStarter(const LatinWeights& weights, uint32_t unit) {
  return (weights.starter[unit >> 6] >> (unit & 63) & 1) != 0;
}

// Whether the unit at `i`, covered, gives its own elements: anything but a
// starter (l, L: "l\u00b7") before a unit that is not covered.
template <typename Text>
inline bool standsAlone(const LatinWeights& weights, const Text& text, int32_t i, uint32_t unit) {
  if (!isLatinStarter(weights, unit)) return true;
  uint32_t next = text.unitAt(i + 1);
  return next == 0 || (next < kLatinUnits && weights.count[next] != 0);
}

// The next non-zero weight of `level` from `place` on, 0 at the end of the
// text, kUncoveredWeight at a unit not covered.
template <typename Text>
inline uint32_t nextWeight(const LatinWeights& weights, int32_t level, const Text& text, LevelPlace& place) {
  for (;;) {
    uint32_t unit = text.unitAt(place.i);
    if (unit == 0) return 0;
    if (unit >= kLatinUnits || weights.count[unit] == 0) return kUncoveredWeight;
    if (place.k == 0 && !standsAlone(weights, text, place.i, unit)) return kUncoveredWeight;
    uint32_t weight = weights.weight[level][unit][place.k];
    if (++place.k == weights.count[unit]) ++place.i, place.k = 0;
    if (weight) return weight;
  }
}

// The first difference of one level between units x and y at index i,
// where the weights of both texts agree so far: kLess or kGreater, kEqual
// when their weights are the same, or kNeedsCollator when they differ in
// number only (one list is the start of the other) and the unit after the
// shorter one does not settle it.
template <typename Text>
int32_t compareUnitLevel(const LatinWeights& weights, int32_t level, uint32_t x, uint32_t y, const Text& a,
                         const Text& b, int32_t i) {
  const uint32_t* wx = weights.listed[level][x];
  const uint32_t* wy = weights.listed[level][y];
  int32_t nx = weights.listedCount[level][x], ny = weights.listedCount[level][y];
  int32_t n = nx < ny ? nx : ny;
  for (int32_t k = 0; k < n; ++k) {
    if (wx[k] != wy[k]) return wx[k] < wy[k] ? kLess : kGreater;
  }
  if (nx == ny) return kEqual;
  // The longer list's next weight meets the first of the next unit on the
  // shorter side (nothing at the end of its text).
  uint32_t next = nx < ny ? a.unitAt(i + 1) : b.unitAt(i + 1);
  uint32_t longer = nx < ny ? wy[n] : wx[n];
  uint32_t shorter = 0;
  if (next != 0) {
    if (next >= kLatinUnits || weights.count[next] == 0 || isLatinStarter(weights, next) ||
        weights.listedCount[level][next] == 0)
      return kNeedsCollator;
    shorter = weights.listed[level][next][0];
  }
  if (longer == shorter) return kNeedsCollator;
  return (longer < shorter) == (nx > ny) ? kLess : kGreater;
}

// compareLatin's single pass for the common case: the texts differ unit by
// unit at the same places, each pair of differing units with one primary
// weight each. The first primary difference decides; until then the first
// difference at each finer level is noted. kNeedsCollator when the texts
// are not of that shape.
template <typename Text>
int32_t compareLatinUnits(const LatinWeights& weights, int32_t levels, const Text& a, const Text& b) {
  int32_t finer[3] = {kEqual, kEqual, kEqual};
  for (int32_t i = 0;; ++i) {
    uint32_t x = a.unitAt(i), y = b.unitAt(i);
    if (x == y) {
      if (x < kLatinUnits && weights.plain[x]) continue;
      if (x == 0) break;
      if (x >= kLatinUnits || weights.count[x] == 0) return kNeedsCollator;
      if (isLatinStarter(weights, x) && (!standsAlone(weights, a, i, x) || !standsAlone(weights, b, i, x)))
        return kNeedsCollator;
      continue;
    }
    // One text ends: the other's next primary weight is above its end.
    if (x == 0 || y == 0) {
      uint32_t unit = x | y;
      const Text& text = x ? a : b;
      if (unit >= kLatinUnits || weights.count[unit] == 0 || !standsAlone(weights, text, i, unit))
        return kNeedsCollator;
      return x ? kGreater : kLess;
    }
    if (x >= kLatinUnits || y >= kLatinUnits || weights.count[x] == 0 || weights.count[y] == 0 ||
        weights.listedCount[0][x] != 1 || weights.listedCount[0][y] != 1 || !standsAlone(weights, a, i, x) ||
        !standsAlone(weights, b, i, y))
      return kNeedsCollator;
    uint32_t px = weights.listed[0][x][0], py = weights.listed[0][y][0];
    if (px != py) return px < py ? kLess : kGreater;
    for (int32_t level = 1; level < levels; ++level) {
      if (finer[level] != kEqual) break;  // this level is decided, and so is every level after it
      int32_t result = compareUnitLevel(weights, level, x, y, a, b, i);
      if (result == kNeedsCollator) return kNeedsCollator;
      finer[level] = result;
      if (result != kEqual) break;
    }
  }
  return finer[1] != kEqual ? finer[1] : finer[2];
}

// Compares two texts of covered units level by level up to the strength of
// flag combination `index` (not the case level of kCollateIgnoreDiacritics
// alone), or kNeedsCollator when a unit not covered comes before the answer.
// Where both texts stand at the start of a unit, the same unit on both
// sides adds the same weights to both, so it is stepped over whole.
template <typename Text>
int32_t compareLatin(const LatinWeights& weights, int32_t index, const Text& a, const Text& b) {
  int32_t levels = index == 0 ? 3 : index == kCollateIgnoreCase ? 2 : 1;
  if (int32_t result = compareLatinUnits(weights, levels, a, b); result != kNeedsCollator) return result;
  for (int32_t level = 0; level < levels; ++level) {
    LevelPlace x, y;
    for (;;) {
      if (x.k == 0 && y.k == 0) {
        uint32_t unit = a.unitAt(x.i);
        if (unit == b.unitAt(y.i)) {
          if (unit == 0) break;
          if (unit >= kLatinUnits || weights.count[unit] == 0 || !standsAlone(weights, a, x.i, unit) ||
              !standsAlone(weights, b, y.i, unit))
            return kNeedsCollator;
          ++x.i, ++y.i;
          continue;
        }
      }
      uint32_t wx = nextWeight(weights, level, a, x), wy = nextWeight(weights, level, b, y);
      if (wx == kUncoveredWeight || wy == kUncoveredWeight) return kNeedsCollator;
      if (wx != wy) return wx < wy ? kLess : kGreater;
      if (wx == 0) break;
    }
  }
  return kEqual;
}

// Reads the elements of every unit below U+0180 from the tertiary collator.
// ucol_next gives each element as a 32-bit first half (primary bits 31-16,
// secondary bits 15-8, case bits and tertiary bits 7-0), followed, when the
// lower halves of its weights are not all zero, by a continuation (low bits
// 0xC0) holding them in the same places.
LatinWeights buildLatinWeights() {
  LatinWeights weights = {};
  const UCollator* collators[4];
  for (int32_t index = 0; index < 4; ++index) {
    collators[index] = collatorFor(index);
    if (!collators[index]) return weights;
  }
  asciiWeights();  // marks the contexts of every unit
  for (char16_t unit = 0x20; unit < kLatinUnits; ++unit) {
    if (unit >= 0x7F && unit < 0xC0) continue;  // controls, symbols and spaces of Latin-1
    if ((unitContexts[unit] & ~kStarter) != 0 || u_getCombiningClass(unit) != 0 ||
        u_getIntPropertyValue(unit, UCHAR_LEAD_CANONICAL_COMBINING_CLASS) != 0)
      continue;
    UErrorCode status = U_ZERO_ERROR;
    UCollationElements* elements = ucol_openElements(collators[0], &unit, 1, &status);
    if (U_FAILURE(status)) continue;
    uint32_t halves[2 * kLatinElements + 2];
    int32_t read = 0;
    for (int32_t order; read < 2 * kLatinElements + 2 && (order = ucol_next(elements, &status)) != UCOL_NULLORDER &&
                        U_SUCCESS(status);) {
      halves[read++] = static_cast<uint32_t>(order);
    }
    ucol_closeElements(elements);
    int32_t count = 0;
    bool fits = U_SUCCESS(status) && read > 0 && read <= 2 * kLatinElements;
    for (int32_t h = 0; fits && h < read; ++count) {
      uint32_t first = halves[h++];
      uint32_t second = 0;
      if (h < read && (halves[h] & 0xC0) == 0xC0) second = halves[h++];
      if ((first & 0xC0) == 0xC0 || count == kLatinElements) {
        fits = false;  // a continuation with nothing before it, or too many
        break;
      }
      weights.weight[0][unit][count] = (first & 0xFFFF0000u) | (second >> 16);
      weights.weight[1][unit][count] = (first & 0xFF00u) | ((second >> 8) & 0xFFu);
      weights.weight[2][unit][count] = ((first & 0x3Fu) << 8) | (second & 0x3Fu);
    }
    // The first element must be a primary one, so that no unit of a text
    // can attach its weights to the unit before it.
    if (fits && weights.weight[0][unit][0] != 0) {
      weights.count[unit] = static_cast<uint8_t>(count);
      if (unitContexts[unit] & kStarter) {
        weights.starter[unit >> 6] |= uint64_t{1} << (unit & 63);
      } else {
        weights.plain[unit] = true;
      }
      for (int32_t level = 0; level < 3; ++level) {
        for (int32_t k = 0; k < count; ++k) {
          if (uint32_t weight = weights.weight[level][unit][k])
            weights.listed[level][unit][weights.listedCount[level][unit]++] = weight;
        }
      }
    }
  }
  // The reading of the elements must order single units and pairs with a
  // common letter as the collator does; otherwise nothing is used.
  static constexpr char16_t kPartners[] = {u'a', u'e', u'o', u'z', u'A', u'E', u'O', u'Z', u'0', u'-'};
  for (int32_t index : {0, kCollateIgnoreCase, kCollateIgnoreCase | kCollateIgnoreDiacritics}) {
    for (char16_t unit = 0x20; unit < kLatinUnits; ++unit) {
      if (!weights.count[unit]) continue;
      for (char16_t partner : kPartners) {
        char16_t left[3] = {unit, partner, 0}, right[3] = {partner, unit, 0};
        int32_t expected = static_cast<int32_t>(ucol_strcoll(collators[index], left, 1, &partner, 1)) + 2;
        int32_t pairs = static_cast<int32_t>(ucol_strcoll(collators[index], left, 2, right, 2)) + 2;
        char16_t alone[2] = {unit, 0}, other[2] = {partner, 0};
        if (compareLatin(weights, index, TerminatedText{alone}, TerminatedText{other}) != expected ||
            compareLatin(weights, index, TerminatedText{left}, TerminatedText{right}) != pairs)
          return weights;
      }
    }
  }
  weights.usable = true;
  return weights;
}

const LatinWeights* latinWeights() {
  static const LatinWeights weights = buildLatinWeights();
  return &weights;
}

// compareText's second try. Inline: out of line and cold, its call cost the
// accent pairs it serves about a tenth of their time.
inline int32_t compareByLatinTables(const char16_t* a, int32_t aLength, const char16_t* b, int32_t bLength,
                                    int32_t index) {
  const LatinWeights* latin = latinWeights();
  if (!latin->usable) return kNeedsCollator;
  return aLength < 0 && bLength < 0 ? compareLatin(*latin, index, TerminatedText{a}, TerminatedText{b})
                                    : compareLatin(*latin, index, CountedText{a, aLength}, CountedText{b, bLength});
}

// Whether `next`, the unit after a starter, keeps the starter alone: a
// covered unit, or the end of the text.
inline bool endsUnit(const AsciiWeights& weights, uint32_t next) { return next < 128 && weights.primary[next]; }

// How far back from the first difference compareAscii looks for a unit to
// restart from.
constexpr int32_t kRestartReach = 16;

// Compares two texts by the ranks. Their identical prefix is skipped first
// (whatever its units: both sides give it the same collation elements, as
// long as the unit after it does not continue a contraction), then the
// texts are read while every unit is covered, until the first difference in
// primary weight or the end of both texts decides. When a unit not covered
// comes first, returns kNeedsCollator and in *restart an index where both
// texts hold the same covered unit that is no follower, with only the same
// units before it, or 0: the texts compare as their remainders from there
// do, so the collator need not read the prefix again.
template <typename Text>
int32_t compareAscii(const AsciiWeights& weights, int32_t index, Text a, Text b, int32_t* restart) {
  int32_t i = 0;
  uint32_t x, y;
  while ((x = a.unitAt(i)) == (y = b.unitAt(i))) {
    if (x == 0) return kEqual;  // the same units
    ++i;
  }
  for (int32_t j = i - 1; j >= 0 && j >= i - kRestartReach; --j) {
    uint32_t unit = a.unitAt(j);
    if (unit < 128 && weights.primary[unit] && !weights.follower[unit]) {
      *restart = j;
      break;
    }
  }
  if (x >= 128 || y >= 128) return decideByPrimary(x, y, a, b, i);
  if (i > 0 && (weights.follower[x] || weights.follower[y])) return kNeedsCollator;
  const uint8_t* fine = weights.fine[index];
  int32_t finer = kEqual;  // the first difference at the finer levels so far
  for (;; ++i, x = a.unitAt(i), y = b.unitAt(i)) {
    if (x == y) {
      if (x == 0) return finer;
      if (x >= 128 || !weights.primary[x]) return kNeedsCollator;
      continue;
    }
    if (x >= 128 || y >= 128) return decideByPrimary(x, y, a, b, i);
    uint32_t px = weights.primary[x], py = weights.primary[y];
    if (!px || !py) return kNeedsCollator;
    if (px != py) {
      if ((weights.starter[x] && !endsUnit(weights, a.unitAt(i + 1))) ||
          (weights.starter[y] && !endsUnit(weights, b.unitAt(i + 1))))
        return kNeedsCollator;
      return px < py ? kLess : kGreater;
    }
    if (finer == kEqual && fine[x] != fine[y]) finer = fine[x] < fine[y] ? kLess : kGreater;
  }
}

// Printable ASCII (0x20-0x7E): each unit is a grapheme of its own with one
// primary weight of its own and no contraction in the root collation, so
// matching at primary/secondary strength is ASCII case folding and at
// tertiary it is plain equality.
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
  if (aLength < -1 || bLength < -1) [[unlikely]]
    return 0;
  static constexpr char16_t kEmpty[1] = {0};
  if (!a) a = kEmpty, aLength = 0;
  if (!b) b = kEmpty, bLength = 0;
  int32_t index = flags & (kCollateIgnoreCase | kCollateIgnoreDiacritics);
  if (const AsciiWeights* weights = asciiWeights(); weights->usable[index]) {
    int32_t restart = 0;
    int32_t result = aLength < 0 && bLength < 0
                         ? compareAscii(*weights, index, TerminatedText{a}, TerminatedText{b}, &restart)
                         : compareAscii(*weights, index, CountedText{a, aLength}, CountedText{b, bLength}, &restart);
    if (result != kNeedsCollator) return result;
    a += restart, b += restart;
    if (aLength > 0) aLength -= restart;
    if (bLength > 0) bLength -= restart;
    if (index != kCollateIgnoreDiacritics) {
      result = compareByLatinTables(a, aLength, b, bLength, index);
      if (result != kNeedsCollator) return result;
    }
  }
  return compareTextByCollator(a, aLength, b, bLength, flags);
}

// For the agreement test: whether compareText's Latin tables passed their
// check against the collator, so that the test knows it compares them and
// not the collator with itself. Declared there, not in the header.
bool latinTablesInUse() { return latinWeights()->usable; }

int32_t compareTextByCollator(const char16_t* a, int32_t aLength, const char16_t* b, int32_t bLength, int32_t flags) {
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

TextSearch::TextSearch(const char16_t* text, int32_t textLength, const char16_t* search, int32_t searchLength,
                       int32_t flags)
    : text_(text),
      textLength_(text && textLength > 0 ? textLength : 0),
      search_(search),
      searchLength_(search && searchLength > 0 ? searchLength : 0),
      index_(flags & (kCollateIgnoreCase | kCollateIgnoreDiacritics)),
      ascii_(isPrintableAscii(search, searchLength_)) {}

TextSearch::~TextSearch() {
  if (searcher_) returnSearch(index_, searcher_);
}

int32_t TextSearch::findFrom(int32_t from, int32_t* matchLength) {
  *matchLength = 0;
  if (from < 0 || from >= textLength_ || searchLength_ == 0) return -1;
  if (ascii_) {
    int32_t found = findAscii(text_ + from, textLength_ - from, search_, searchLength_, index_, false);
    if (found != kNeedsCollator) {
      if (found < 0) return -1;
      *matchLength = searchLength_;
      return from + found;
    }
  }
  if (!searcher_) {
    if (failed_) return -1;
    searcher_ = takeSearch(index_, text_, textLength_, search_, searchLength_);
    if (!searcher_) {
      failed_ = true;
      return -1;
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  int32_t found = usearch_following(searcher_, from, &status);
  if (U_FAILURE(status) || found == USEARCH_DONE) return -1;
  *matchLength = usearch_getMatchedLength(searcher_);
  return found;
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
