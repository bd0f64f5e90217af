#include "regex/whole_match_form.h"

#include <stdint.h>
#include <string.h>

#include <initializer_list>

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

// The option group of a suffix-search pattern at `at`: "(?" letters ")" with
// s among them, no unsetting and no x; its length, 0 when it is not one.
size_t dotAllGroupAt(const char* at) {
  if (at[0] != '(' || at[1] != '?') return 0;
  bool dotAll = false;
  size_t n = 2;
  for (; at[n] != ')'; ++n) {
    if (!at[n] || !strchr("imsJU", at[n])) return 0;
    dotAll |= at[n] == 's';
  }
  return dotAll ? n + 1 : 0;
}

// Whether `rest`, what follows the leading ".*", is one top-level sequence
// free of what would tell a search from the whole match (see
// makeSuffixSearchForm). Anything not understood here refuses.
bool isPlainRest(const char* rest) {
  if (rest[0] && strchr("*+?{", rest[0])) return false;  // a quantifier would bind to the ".*"
  int depth = 0;
  for (const char* p = rest; *p;) {
    switch (*p) {
      case '\\':
        if (!p[1]) return false;
        if (p[1] == 'Q') {
          const char* end = strstr(p + 2, "\\E");
          if (!end) return true;  // quoted to the end
          p = end + 2;
          continue;
        }
        if (p[1] == 'G') return false;
        if (p[1] == 'g' && (p[2] == '<' || p[2] == '\'')) return false;  // a subroutine call, maybe of 0
        // \cX takes the next character whatever it is.
        p += p[1] == 'c' && p[2] ? 3 : 2;
        continue;
      case '[': {
        ++p;
        if (*p == '^') ++p;
        if (*p == ']') ++p;  // a first ] is literal
        while (*p != ']') {
          if (!*p) return false;
          if (*p == '[' && (p[1] == ':' || p[1] == '.' || p[1] == '=')) return false;  // POSIX items: not followed
          if (*p == '\\') {
            if (p[1] == 'Q') {
              const char* end = strstr(p + 2, "\\E");
              if (!end) return false;
              p = end + 2;
              continue;
            }
            if (!p[1]) return false;
            p += p[1] == 'c' && p[2] ? 3 : 2;
            continue;
          }
          ++p;
        }
        ++p;
        continue;
      }
      case '(':
        if (p[1] == '*') return false;  // a verb, or a setting out of place
        if (p[1] == '?') {
          if (p[2] == '#') {
            const char* end = strchr(p, ')');
            if (!end) return false;
            p = end + 1;
            continue;
          }
          if (p[2] == 'R' || p[2] == '0' || (p[2] == '+' && p[3] == '0') || (p[2] == '-' && p[3] == '0')) return false;
          // Option letters, alone or opening a group: no extended mode.
          size_t n = 2;
          while ((p[n] >= 'a' && p[n] <= 'z') || (p[n] >= 'A' && p[n] <= 'Z') || p[n] == '-') ++n;
          if ((p[n] == ')' || p[n] == ':') && memchr(p + 2, 'x', n - 2)) return false;
        }
        ++depth;
        ++p;
        continue;
      case ')':
        if (--depth < 0) return false;
        ++p;
        continue;
      case '|':
        if (depth == 0) return false;
        ++p;
        continue;
      default:
        ++p;
    }
  }
  return true;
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

char* makeSuffixSearchForm(const char* pattern) {
  size_t length = strlen(pattern);
  size_t lead = leadingSettingsLength(pattern, length);
  for (const char* newline : {"(*CR", "(*LF", "(*ANY"}) {
    const char* found = strstr(pattern, newline);
    if (found && static_cast<size_t>(found - pattern) < lead) return nullptr;
  }
  const char* group = pattern + lead;
  size_t groupLength = dotAllGroupAt(group);
  if (!groupLength || group[groupLength] != '.' || group[groupLength + 1] != '*') return nullptr;
  const char* rest = group + groupLength + 2;
  if (*rest == '?') ++rest;  // lazy: the same positions, in the other order
  if (!isPlainRest(rest)) return nullptr;
  static const char kOpen[] = "(?:", kClose[] = "\\E)\\z";
  size_t restLength = length - static_cast<size_t>(rest - pattern);
  size_t total = lead + (sizeof kOpen - 1) + groupLength + restLength + (sizeof kClose - 1);
  if (total > static_cast<size_t>(INT32_MAX) - 1) return nullptr;
  char* form = static_cast<char*>(heap::allocate(total + 1));
  if (!form) return nullptr;
  char* out = form;
  memcpy(out, pattern, lead);
  out += lead;
  memcpy(out, kOpen, sizeof kOpen - 1);
  out += sizeof kOpen - 1;
  memcpy(out, group, groupLength);
  out += groupLength;
  memcpy(out, rest, restLength);
  out += restLength;
  memcpy(out, kClose, sizeof kClose);
  return form;
}

}  // namespace ryx
