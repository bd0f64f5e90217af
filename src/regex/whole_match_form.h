// The whole-match form of a pattern: the text PCRE compiles so that a match
// must span the whole subject, for every top-level alternative.
#ifndef RYXTEXT_REGEX_WHOLE_MATCH_FORM_H_
#define RYXTEXT_REGEX_WHOLE_MATCH_FORM_H_

#include <stddef.h>

namespace ryx {

// What is put around the pattern. kPlain is "\A(?:" pattern "\E)\z"; the
// start-of-pattern settings such as (*UCP) or (*CR), which PCRE accepts only
// at the very start, stay in front of the "\A(?:"; the "\A" repeats the
// anchoring the form is compiled with, because PCRE's JIT lets (*SKIP)
// move an anchored match on to a later start ("d(*SKIP)e|aab" would match
// "daab" there); the "\E" ends a \Q quote
// left open at the end, which would otherwise take ")\z" as literal text.
// kCommentEnd adds CR LF before the ")", which ends a comment of extended
// mode ("(?x)a # note") left open at the end in every newline convention and
// is white space otherwise ignored there.
enum class WholeMatchEnding { kPlain, kCommentEnd };

// The bytes of pattern[0, length) that are start-of-pattern settings.
size_t leadingSettingsLength(const char* pattern, size_t length);

// The NUL-terminated whole-match form of the NUL-terminated `pattern`, in a
// block of the library heap that the caller frees with heap::free; null
// when out of memory or when the form would not fit in an int32 length.
char* makeWholeMatchForm(const char* pattern, WholeMatchEnding ending);

// The suffix-search form of a pattern "(?s).*" R (after its start-of-pattern
// settings; the option group may set other letters with s, the star may be
// lazy): "(?:(?s)" R "\E)\z", compiled unanchored. The pattern matches a
// whole subject exactly when R matches from some position to its end, which
// an unanchored search finds with PCRE's start-of-match optimizations
// (first characters, a required character) instead of trying every
// position that ".*" backtracks to. Null, and the whole-match form serves,
// unless that equivalence is certain: R's own top level has no alternative
// ("(?s).*a|b" anchors b at the start), nor anything that sees where a match
// started or moves the search on: \G, recursion of the whole pattern
// ((?R), (?0), \g<...>), backtracking verbs ((*SKIP) and the rest), and no
// newline setting (with CRLF or ANY a search skips the middle of a CR LF),
// while extended mode, whose comments hide the structure, is refused too.
// Also null when out of memory.
char* makeSuffixSearchForm(const char* pattern);

}  // namespace ryx

#endif  // RYXTEXT_REGEX_WHOLE_MATCH_FORM_H_
