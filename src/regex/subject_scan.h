// A pass over a subject before PCRE sees it: whether it is well-formed (and
// for UTF-16 its length), so that PCRE can skip its own UTF check.
#ifndef RYXTEXT_REGEX_SUBJECT_SCAN_H_
#define RYXTEXT_REGEX_SUBJECT_SCAN_H_

#include <stddef.h>

namespace ryx {

struct SubjectScan {
  size_t length;    // units before the NUL
  bool wellFormed;  // true: PCRE's own UTF check would pass it
};

// UTF-16: well-formed when every surrogate is in a pair. Sixteen bytes at a
// time where the processor has SSE2 (the aligned reads may pass the NUL
// within their 16 bytes, never into the next page).
SubjectScan scanUtf16(const char16_t* text);

// Whether text[0, length) is well-formed UTF-8 as utf8::validPrefix has it
// (no surrogates, no overlong forms, nothing above U+10FFFF), which is
// PCRE's rule; ASCII runs are taken 16 bytes at a time.
bool scanUtf8(const char* text, size_t length);

}  // namespace ryx

#endif  // RYXTEXT_REGEX_SUBJECT_SCAN_H_
