#include "regex/whole_match_form.h"

#include <stdint.h>
#include <string.h>

#include "core/heap.h"

namespace ryx {
namespace {

// PCRE 8.x's start-of-pattern items (pcre_compile's skipatstart loop): the
// ones that end in "=" take decimal digits and ")".
const char* const kLeadingSettings[] = {
    "(*UTF8)", "(*UTF)",     "(*UCP)", "(*NO_AUTO_POSSESS)", "(*NO_START_OPT)", "(*CR)",          "(*LF)",
    "(*CRLF)", "(*ANYCRLF)", "(*ANY)", "(*BSR_ANYCRLF)",     "(*BSR_UNICODE)",  "(*LIMIT_MATCH=", "(*LIMIT_RECURSION=",
};

// The length of the setting at `at` (at most `left` bytes), 0 when none.
size_t settingAt(const char* at, size_t left) {
  for (const char* setting : kLeadingSettings) {
    size_t n = strlen(setting);
    if (n > left || memcmp(at, setting, n) != 0) continue;
    if (setting[n - 1] == ')') return n;
    size_t end = n;
    while (end < left && at[end] >= '0' && at[end] <= '9') ++end;
    if (end < left && at[end] == ')') return end + 1;  // PCRE takes no digits as 0
    return 0;                                          // malformed: PCRE stops looking here too
  }
  return 0;
}

}  // namespace

size_t leadingSettingsLength(const char* pattern, size_t length) {
  size_t at = 0;
  while (size_t n = settingAt(pattern + at, length - at)) at += n;
  return at;
}

char* makeWholeMatchForm(const char* pattern, WholeMatchEnding ending) {
  static const char kOpen[] = "\\A(?:";
  const char* close = ending == WholeMatchEnding::kPlain ? "\\E)\\z" : "\\E\r\n)\\z";
  size_t length = strlen(pattern);
  size_t lead = leadingSettingsLength(pattern, length);
  size_t openLength = sizeof kOpen - 1, closeLength = strlen(close);
  if (length > static_cast<size_t>(INT32_MAX) - openLength - closeLength - 1) return nullptr;
  size_t total = length + openLength + closeLength;
  char* form = static_cast<char*>(heap::allocate(total + 1));
  if (!form) return nullptr;
  char* out = form;
  memcpy(out, pattern, lead);
  out += lead;
  memcpy(out, kOpen, openLength);
  out += openLength;
  memcpy(out, pattern + lead, length - lead);
  out += length - lead;
  memcpy(out, close, closeLength + 1);
  return form;
}

}  // namespace ryx
