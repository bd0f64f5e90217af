// ryxtext regular expressions: one compiled pattern and one question, does a
// whole string match it.
//
// Patterns and subjects are UTF-8; the pattern language is PCRE's (8.x) in
// UTF-8 mode. "Whole" means the match starts at the first byte and ends at
// the last, for every top-level alternative: a|b matches "a" and "b" but not
// "ab". A match can never exhaust the machine stack or run without bound:
// when PCRE's match limit or its recursion limit (sized to the free stack of
// the calling thread) is reached, the answer is "no match".
#ifndef RYXTEXT_REGEX_H_
#define RYXTEXT_REGEX_H_

#include <ryxtext/core.h>
#include <ryxtext/strings.h>

// Flags of setPattern and setPatternCString.
constexpr int32_t kRegexCaseInsensitive = 1;  // letters match in either case (Unicode case folding)

// Thread safety: one thread at a time; only the reference count is atomic.
struct IRegularExpression : IUnknown {
  // Replaces the pattern by the NUL-terminated UTF-8 `pattern`, compiled
  // with the flags above (other bits are ignored). A pattern that does not
  // compile (invalid syntax or invalid UTF-8) still replaces the old one and
  // then never matches; why it did not compile is kept for
  // IRegularExpressionExtension::getCompileError. A null pattern, or one
  // that cannot be stored for lack of memory, leaves the expression without
  // a pattern (nothing matches). Always kResultOk.
  virtual tresult setPatternCString(const char* pattern, int32_t flags) = 0;
  // As setPatternCString with the string's text as UTF-8. A null pointer,
  // or a text whose conversion fails (no memory, or more than 536 870 911
  // units), leaves no pattern. An empty string is the empty pattern, which
  // matches only the empty subject. Always kResultOk.
  virtual tresult setPattern(const String* pattern, int32_t flags) = 0;
  // True when the whole NUL-terminated UTF-8 `subject` matches (null counts
  // as empty). False without a compiled pattern, for invalid UTF-8 in the
  // subject, and when a limit is reached.
  virtual bool isFullMatchCString(const char* subject) = 0;
  // As isFullMatchCString with the string's text as UTF-8 (null: empty).
  // False when the conversion fails (as for setPattern).
  virtual bool isFullMatch(const String* subject) = 0;

  static constexpr UID iid = {0x809F43A7, 0x7EC6, 0x49F0, {0x80, 0x96, 0xE1, 0x6B, 0x5B, 0x4E, 0x56, 0xA6}};
};

// Why the last pattern set did not compile (IRegularExpressionExtension::
// getCompileError).
struct RegexCompileError {
  const char* reason;  // PCRE's text for the error ("missing )"), static ASCII
  int32_t offset;      // bytes of the pattern before the point where compiling stopped
};

// What the library's expression answers besides IRegularExpression (ask it
// with queryInterface): the record of a pattern that did not compile.
// Thread safety: as IRegularExpression.
struct IRegularExpressionExtension : IUnknown {
  // Fills `out` and returns true when the pattern last set did not compile
  // as passed (invalid syntax, invalid UTF-8, nesting deeper than the free
  // stack allows). False, with `out` untouched, when it compiled, when no
  // pattern is set (none yet, a null one, no memory to store it), and for a
  // null `out`.
  virtual bool getCompileError(RegexCompileError* out) = 0;

  static constexpr UID iid = {0x0995E449, 0x63BA, 0x46B4, {0x9C, 0x93, 0xE8, 0x0A, 0xF4, 0x37, 0xDA, 0x52}};
};

// A new regular expression without a pattern (owned, one reference); null
// when out of memory. Thread-safe.
RYXTEXT_API IRegularExpression* CreateRegularExpression();

#endif  // RYXTEXT_REGEX_H_
