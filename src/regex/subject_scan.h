// A pass over a UTF-16 subject before PCRE sees it: its length and whether
// it is well-formed, so that PCRE can skip its own UTF check. (UTF-8
// subjects are checked by the codecs' utf8::validPrefix.)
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

}  // namespace ryx

#endif  // RYXTEXT_REGEX_SUBJECT_SCAN_H_
