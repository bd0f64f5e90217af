#include "regex/regular_expression.h"

#include <string.h>

#include "core/heap.h"
#include "platform/code_page.h"
#include "platform/stack_space.h"
#include "regex/utf8_argument.h"
#include "regex/whole_match_form.h"

namespace ryx {
namespace {

// Room for the vector of captured offsets on the stack: PCRE needs 3 ints
// per group up to the highest back reference, or it takes a block of its
// own from malloc on every call.
constexpr int32_t kOvectorInts = 3 * 32;

// Stack kept back from a match: pcre_exec's own frame, whatever it calls,
// and what the caller still needs when the match returns.
constexpr size_t kStackReserve = 32 * 1024;
// What a match may use when the stack's bounds are unknown.
constexpr size_t kUnknownStackBudget = 64 * 1024;

// Bytes of the machine stack that one level of PCRE's recursive match()
// takes, as PCRE reports it for this build (a null pattern with length -999
// asks for it): the larger of the 8-bit and the 16-bit library's, so one
// limit serves both.
size_t matchFrameBytes() {
  static const size_t bytes = [] {
    int answer8 = pcre_exec(nullptr, nullptr, nullptr, -999, -999, 0, nullptr, 0);
    int answer16 = pcre16_exec(nullptr, nullptr, nullptr, -999, -999, 0, nullptr, 0);
    int answer = answer8 < answer16 ? answer8 : answer16;
    // Never below a plausible minimum, should a build answer otherwise.
    return answer < -64 ? static_cast<size_t>(-answer) : static_cast<size_t>(1024);
  }();
  return bytes;
}

pcre* compile(const char* pattern, int options) {
  const char* error = nullptr;
  int offset = 0;
  return pcre_compile(pattern, options, &error, &offset, nullptr);
}

}  // namespace

unsigned long RegularExpression::recursionLimitHere() {
  size_t free = platform::freeStackBytes();
  size_t usable = free == 0 ? kUnknownStackBudget : (free > kStackReserve ? free - kStackReserve : 0);
  // Two frames a level: PCRE's estimate is of one match() frame, and a few
  // of its paths nest a second call per level.
  size_t limit = usable / (2 * matchFrameBytes());
  return limit < kMatchLimit ? static_cast<unsigned long>(limit) : kMatchLimit;
}

RegularExpression::~RegularExpression() { dropPattern(); }

void RegularExpression::dropPattern() {
  if (wholeMatch_) pcre_free(wholeMatch_);
  if (wholeMatch16_) pcre16_free(wholeMatch16_);
  wholeMatch_ = nullptr;
  wholeMatch16_ = nullptr;
  ovectorSize_ = 0;
}

void RegularExpression::compileForUtf16(const char* form, int options) {
  // \C is one code unit: a byte here, a 16-bit unit there. (A literal
  // backslash before C is taken for it too; such patterns only lose speed.)
  if (strstr(form, "\\C")) return;
  int32_t units = platform::multiByteToWide(platform::kCodePageUtf8, form, -1, nullptr, 0);
  if (units <= 0) return;
  auto* text = static_cast<char16_t*>(heap::allocate(sizeof(char16_t) * static_cast<size_t>(units)));
  if (!text) return;
  if (platform::multiByteToWide(platform::kCodePageUtf8, form, -1, text, units) == units) {
    const char* error = nullptr;
    int offset = 0;
    int options16 = (options & ~PCRE_UTF8) | PCRE_UTF16;
    wholeMatch16_ = pcre16_compile(reinterpret_cast<PCRE_SPTR16>(text), options16, &error, &offset, nullptr);
  }
  heap::free(text);
}

tresult RegularExpression::setPatternCString(const char* pattern, int32_t flags) {
  dropPattern();
  if (!pattern) return kResultOk;
  int options = PCRE_UTF8 | ((flags & kRegexCaseInsensitive) ? PCRE_CASELESS : 0);
  pcre* asPassed = compile(pattern, options);
  if (!asPassed) return kResultOk;  // invalid: never matches
  pcre_free(asPassed);
  for (WholeMatchEnding ending : {WholeMatchEnding::kPlain, WholeMatchEnding::kCommentEnd}) {
    char* form = makeWholeMatchForm(pattern, ending);
    if (!form) return kResultOk;  // no memory: no pattern
    wholeMatch_ = compile(form, options);
    if (wholeMatch_) compileForUtf16(form, options);
    heap::free(form);
    if (wholeMatch_) break;
  }
  if (!wholeMatch_) return kResultOk;
  int backReferences = 0;
  pcre_fullinfo(wholeMatch_, nullptr, PCRE_INFO_BACKREFMAX, &backReferences);
  // Only the back references need slots; the groups beyond them are not
  // asked for.
  ovectorSize_ = 3 * (backReferences + 1);
  return kResultOk;
}

tresult RegularExpression::setPattern(const String* pattern, int32_t flags) {
  if (!pattern) {
    dropPattern();
    return kResultOk;
  }
  Utf8Argument text(pattern);
  if (!text.text()) {
    dropPattern();
    return kResultOk;
  }
  return setPatternCString(text.text(), flags);
}

namespace {

// Runs `exec` (pcre_exec or pcre16_exec) on `compiled` over `length` units
// of `subject`, anchored at 0, with the limits; PCRE's result: >= 0 matched
// (0 only says the vector was too small for every group), below 0 no match,
// invalid UTF, or a limit reached.
template <class Compiled, class Extra, class Unit>
int runAnchored(int (*exec)(const Compiled*, const Extra*, const Unit*, int, int, int, int*, int),
                const Compiled* compiled, const Unit* subject, int length, int ovectorSize) {
  Extra extra;
  memset(&extra, 0, sizeof extra);
  extra.flags = PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
  extra.match_limit = RegularExpression::kMatchLimit;
  extra.match_limit_recursion = RegularExpression::recursionLimitHere();
  int ovector[kOvectorInts];
  int size = ovectorSize <= kOvectorInts ? ovectorSize : kOvectorInts;
  return exec(compiled, &extra, subject, length, 0, PCRE_ANCHORED, ovector, size);
}

}  // namespace

bool RegularExpression::matchUtf8(const char* subject, size_t length) {
  if (!wholeMatch_ || length > static_cast<size_t>(INT32_MAX)) return false;
  return runAnchored(pcre_exec, wholeMatch_, subject, static_cast<int>(length), ovectorSize_) >= 0;
}

bool RegularExpression::isFullMatchCString(const char* subject) {
  if (!subject) subject = "";
  return matchUtf8(subject, strlen(subject));
}

bool RegularExpression::isFullMatch(const String* subject) {
  if (!wholeMatch_) return false;
  if (wholeMatch16_) {
    int32_t units = subject ? subject->length() : 0;
    const char16_t* text = units ? subject->text() : u"";
    int result = runAnchored(pcre16_exec, wholeMatch16_, reinterpret_cast<PCRE_SPTR16>(text), units, ovectorSize_);
    if (result != PCRE_ERROR_BADUTF16) return result >= 0;
  }
  Utf8Argument text(subject);
  return text.text() && matchUtf8(text.text(), text.length());
}

}  // namespace ryx

RYXTEXT_API IRegularExpression* CreateRegularExpression() { return ryx::RegularExpression::create(); }
