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

}  // namespace ryx

#endif  // RYXTEXT_REGEX_WHOLE_MATCH_FORM_H_
