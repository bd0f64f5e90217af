// Collation and search in the invariant (root) locale, over ICU's root
// collator: what the string operations use where a Windows build would call
// CompareStringEx and FindNLSStringEx with the invariant locale.
//
// One collator per strength is opened on first use and closed by
// closeCollators at module teardown; no collator is opened per call.
#ifndef RYXTEXT_PLATFORM_COLLATION_H_
#define RYXTEXT_PLATFORM_COLLATION_H_

#include <stdint.h>

struct UStringSearch;

namespace ryx::platform {

// Flags of compareText and findText; any other bit is ignored.
// No flag: tertiary strength (case and diacritics both count).
// kCollateIgnoreCase: secondary strength (diacritics count, case does not;
// neither do the other tertiary differences, such as full-width forms).
// kCollateIgnoreDiacritics: primary strength with the case level (case
// counts, diacritics do not). Both: primary strength.
constexpr int32_t kCollateIgnoreCase = 1;
constexpr int32_t kCollateIgnoreDiacritics = 2;

// Compares two texts by the root collation. A length of -1 means the text is
// NUL-terminated; a null pointer is an empty text. Returns 1 when a sorts
// before b, 2 when they are equal at the chosen strength, 3 when a sorts
// after b, and 0 on failure (the collator could not be opened, or a length
// below -1). Thread-safe.
// Where the first difference is decided by primary weights alone, or both
// texts are printable ASCII, the answer comes from tables of the root
// collator's own weights (read from ICU once) without calling the collator.
int32_t compareText(const char16_t* a, int32_t aLength, const char16_t* b, int32_t bLength, int32_t flags);

// As compareText, always through ICU's collator: what compareText falls
// back on when its tables cannot decide.
int32_t compareTextByCollator(const char16_t* a, int32_t aLength, const char16_t* b, int32_t bLength, int32_t flags);

// Searches `text` for `search` by the root collation at the strength chosen
// by `flags` (see above), except that kCollateIgnoreDiacritics alone ignores
// case too: ICU's search compares only primary weights at primary strength. Lengths as in compareText. Returns the
// index in code units of the first match, or of the last one when `fromEnd`; -1 when there is none, when `search` is
// empty, or on failure. When `matchLength` is not null it receives the length in units of the matched range of `text`
// (0 when there is no match). Thread-safe.
int32_t findText(const char16_t* text, int32_t textLength, const char16_t* search, int32_t searchLength, int32_t flags,
                 bool fromEnd, int32_t* matchLength);

// As findText, always through an ICU string search, without the shortcut
// findText takes for printable-ASCII texts; for tests and benchmarks that
// check the shortcut against it.
int32_t findTextByCollator(const char16_t* text, int32_t textLength, const char16_t* search, int32_t searchLength,
                           int32_t flags, bool fromEnd, int32_t* matchLength);

// One search of one text for one search text, asked for each next match
// from an offset the caller chooses: what replace uses, so that finding the
// next match neither starts a new ICU search nor reads the text before the
// offset again. The ICU search object is opened (or taken from the pool) on
// the first step that needs it, set to the whole text once, and put back by
// the destructor. Both texts must stay unchanged and alive while the session
// lives. Not thread-safe; a session belongs to one call.
class TextSearch {
 public:
  // Lengths are in code units (no -1); flags as for findText.
  TextSearch(const char16_t* text, int32_t textLength, const char16_t* search, int32_t searchLength, int32_t flags);
  ~TextSearch();
  TextSearch(const TextSearch&) = delete;
  TextSearch& operator=(const TextSearch&) = delete;

  // The index in `text` of the first match that starts at or after `from`,
  // as an ICU search over the whole text set to `from` finds it; -1 when
  // there is none, when `from` is out of range or on failure.
  // `*matchLength` receives the matched range's length (0 when none).
  // Printable-ASCII search texts take findText's shortcut while the text
  // read is printable ASCII.
  int32_t findFrom(int32_t from, int32_t* matchLength);

 private:
  const char16_t* text_;
  int32_t textLength_;
  const char16_t* search_;
  int32_t searchLength_;
  int32_t index_;
  bool ascii_;
  bool failed_ = false;
  UStringSearch* searcher_ = nullptr;
};

// Closes every collator and search object opened so far. Called once, by
// the module teardown, when no other call can run; a later call opens them
// again on first use.
void closeCollators();

}  // namespace ryx::platform

#endif  // RYXTEXT_PLATFORM_COLLATION_H_
