#include "regex/regular_expression.h"

#include <string.h>

#include "codecs/utf8.h"
#include "core/heap.h"
#include "platform/stack_space.h"
#include "regex/compile_bound.h"
#include "regex/subject_scan.h"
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

// The two libraries behind one set of names, for the match that serves
// both.
struct Library8 {
  using Compiled = pcre;
  using Extra = pcre_extra;
  using JitStack = pcre_jit_stack;
  using Unit = char;
  static constexpr int kNoUtfCheck = PCRE_NO_UTF8_CHECK;
  static int exec(const Compiled* compiled, const Extra* extra, const Unit* subject, int length, int options,
                  int* ovector, int size) {
    return pcre_exec(compiled, extra, subject, length, 0, options, ovector, size);
  }
  static int jitExec(const Compiled* compiled, const Extra* extra, const Unit* subject, int length, int options,
                     int* ovector, int size, JitStack* stack) {
    return pcre_jit_exec(compiled, extra, subject, length, 0, options, ovector, size, stack);
  }
  static JitStack* allocateStack(int most) {
    return pcre_jit_stack_alloc(RegularExpression::kJitStackStartBytes, most);
  }
  static void freeStack(JitStack* stack) { pcre_jit_stack_free(stack); }
  static void assignStack(Extra* extra, JitStack* stack) { pcre_assign_jit_stack(extra, nullptr, stack); }
};

struct Library16 {
  using Compiled = pcre16;
  using Extra = pcre16_extra;
  using JitStack = pcre16_jit_stack;
  using Unit = PCRE_UCHAR16;
  static constexpr int kNoUtfCheck = PCRE_NO_UTF16_CHECK;
  static int exec(const Compiled* compiled, const Extra* extra, const Unit* subject, int length, int options,
                  int* ovector, int size) {
    return pcre16_exec(compiled, extra, subject, length, 0, options, ovector, size);
  }
  static int jitExec(const Compiled* compiled, const Extra* extra, const Unit* subject, int length, int options,
                     int* ovector, int size, JitStack* stack) {
    return pcre16_jit_exec(compiled, extra, subject, length, 0, options, ovector, size, stack);
  }
  static JitStack* allocateStack(int most) {
    return pcre16_jit_stack_alloc(RegularExpression::kJitStackStartBytes, most);
  }
  static void freeStack(JitStack* stack) { pcre16_jit_stack_free(stack); }
  static void assignStack(Extra* extra, JitStack* stack) { pcre16_assign_jit_stack(extra, nullptr, stack); }
};

// Runs `compiled` (anchored when compiled) over `length` units of
// `subject` from offset 0: by the JIT when `studied` holds its code, a JIT
// stack can be had and `engine` allows it, else by the interpreter, with the
// match limit (and for the interpreter the recursion limit); without PCRE's
// UTF check when `wellFormed`. PCRE's result: >= 0 matched (0 only says the
// vector was too small for every group), below 0 no match, invalid UTF, or
// a limit.
template <class Library>
int runWholeMatch(RegularExpression::Engine engine, const typename Library::Compiled* compiled,
                  const typename Library::Extra* studied, typename Library::JitStack*& stack, bool& grown,
                  const typename Library::Unit* subject, int length, bool wellFormed, int ovectorSize) {
  typename Library::Extra extra;
  if (studied) {
    extra = *studied;
  } else {
    memset(&extra, 0, sizeof extra);
  }
  extra.flags |= PCRE_EXTRA_MATCH_LIMIT;
  extra.match_limit = RegularExpression::kMatchLimit;
  bool jit = (extra.flags & PCRE_EXTRA_EXECUTABLE_JIT) && engine == RegularExpression::Engine::kAny;
  if (jit && !stack) {
    stack = Library::allocateStack(RegularExpression::kJitStackFirstBytes);
    grown = false;
  }
  if (jit && stack) {
    // Without a stack of its own the JIT would take 32 KiB of the caller's.
    // pcre_exec hands a JIT-compiled form to the interpreter only for match
    // options the JIT was not compiled for, which are never passed here.
    Library::assignStack(&extra, stack);
  } else {
    extra.flags &= ~PCRE_EXTRA_EXECUTABLE_JIT;
    extra.flags |= PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    extra.match_limit_recursion = RegularExpression::recursionLimitHere();
  }
  int options = wellFormed ? Library::kNoUtfCheck : 0;
  int ovector[kOvectorInts];
  int size = ovectorSize <= kOvectorInts ? ovectorSize : kOvectorInts;
  int result = Library::exec(compiled, &extra, subject, length, options, ovector, size);
  if (result == PCRE_ERROR_JIT_STACKLIMIT && !grown) {
    // Once per object: the first stack is given up for the largest.
    Library::freeStack(stack);
    stack = Library::allocateStack(RegularExpression::kJitStackMostBytes);
    grown = true;
    if (!stack) return result;
    Library::assignStack(&extra, stack);
    result = Library::exec(compiled, &extra, subject, length, options, ovector, size);
  }
  return result;
}

// Sets the match limit in a study, which the JIT's own entry reads there.
template <class Extra>
void limitMatches(Extra* extra) {
  if (!extra) return;
  extra->flags |= PCRE_EXTRA_MATCH_LIMIT;
  extra->match_limit = RegularExpression::kMatchLimit;
}

// Whether both libraries were built with LF as the newline, under which a
// search tries every character position (with CRLF or ANY it skips the one
// between CR and LF), as the suffix-search form needs.
bool newlineIsLf() {
  static const bool lf = [] {
    int newline8 = 0, newline16 = 0;
    return pcre_config(PCRE_CONFIG_NEWLINE, &newline8) == 0 && pcre16_config(PCRE_CONFIG_NEWLINE, &newline16) == 0 &&
           newline8 == '\n' && newline16 == '\n';
  }();
  return lf;
}

// The JIT's own entry (no argument checks, no study copied) for a subject
// that is known well-formed, with the object's JIT stack; PCRE's result, as
// runWholeMatch's. The JIT keeps its own captures for back references, so
// the vector only takes the match's bounds.
template <class Library>
int runJit(const typename Library::Compiled* compiled, const typename Library::Extra* studied,
           typename Library::JitStack* stack, const typename Library::Unit* subject, int length) {
  int ovector[3];
  return Library::jitExec(compiled, studied, subject, length, Library::kNoUtfCheck, ovector, 3, stack);
}

template <class Extra>
bool hasJitCode(const Extra* extra) {
  return extra && (extra->flags & PCRE_EXTRA_EXECUTABLE_JIT);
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

RegularExpression::~RegularExpression() {
  dropPattern();
  if (jitStack_) pcre_jit_stack_free(jitStack_);
  if (jitStack16_) pcre16_jit_stack_free(jitStack16_);
}

void RegularExpression::dropPattern() {
  if (study_) pcre_free_study(study_);
  if (wholeMatch_) pcre_free(wholeMatch_);
  if (study16_) pcre16_free_study(study16_);
  if (wholeMatch16_) pcre16_free(wholeMatch16_);
  wholeMatch_ = nullptr;
  study_ = nullptr;
  wholeMatch16_ = nullptr;
  study16_ = nullptr;
  ovectorSize_ = 0;
  suffixSearch_ = false;
  compileError_ = nullptr;
  compileErrorOffset_ = 0;
}

bool RegularExpression::isJitCompiled() const {
  int jit = 0;
  return wholeMatch_ && pcre_fullinfo(wholeMatch_, study_, PCRE_INFO_JIT, &jit) == 0 && jit;
}

bool RegularExpression::isJitCompiledForUtf16() const {
  int jit = 0;
  return wholeMatch16_ && pcre16_fullinfo(wholeMatch16_, study16_, PCRE_INFO_JIT, &jit) == 0 && jit;
}

void RegularExpression::compileForUtf16(const char* form, int options, bool studyIt) {
  // \C is one code unit: a byte here, a 16-bit unit there. (A literal
  // backslash before C is taken for it too; such patterns only lose speed.)
  if (strstr(form, "\\C")) return;
  // The form compiled in UTF-8 mode, so it is well-formed: at most one unit
  // a byte.
  size_t length = strlen(form);
  if (length > static_cast<size_t>(INT32_MAX) - 1) return;
  auto* text = static_cast<char16_t*>(heap::allocate(sizeof(char16_t) * (length + 1)));
  if (!text) return;
  int32_t units = utf8::decodeToUtf16(form, static_cast<int32_t>(length), text);
  if (units >= 0) {
    text[units] = 0;
    const char* error = nullptr;
    int offset = 0;
    int options16 = (options & ~PCRE_UTF8) | PCRE_UTF16;
    wholeMatch16_ = pcre16_compile(reinterpret_cast<PCRE_SPTR16>(text), options16, &error, &offset, nullptr);
    if (wholeMatch16_ && studyIt) study16_ = pcre16_study(wholeMatch16_, PCRE_STUDY_JIT_COMPILE, &error);
  }
  heap::free(text);
}

tresult RegularExpression::setPatternCString(const char* pattern, int32_t flags) {
  dropPattern();
  if (!pattern) return kResultOk;
  int options = PCRE_UTF8 | ((flags & kRegexCaseInsensitive) ? PCRE_CASELESS : 0);
  CompileBound bound;
  const char* error = nullptr;
  int offset = 0;
  pcre* asPassed = pcre_compile(pattern, options, &error, &offset, nullptr);
  if (!asPassed) {
    // Invalid, or nested deeper than the stack allows: never matches.
    compileError_ = error ? error : "unknown error";
    compileErrorOffset_ = offset;
    return kResultOk;
  }
  pcre_free(asPassed);
  if (char* search = newlineIsLf() ? makeSuffixSearchForm(pattern) : nullptr) {
    wholeMatch_ = compile(search, options);
    if (wholeMatch_) compileForUtf16(search, options, bound.jitFits());
    heap::free(search);
    suffixSearch_ = wholeMatch_ != nullptr;
  }
  // Anchored when compiled: the JIT cannot take PCRE_ANCHORED at match time
  // (pcre_exec would hand the match to the interpreter).
  for (WholeMatchEnding ending : {WholeMatchEnding::kPlain, WholeMatchEnding::kCommentEnd}) {
    if (wholeMatch_) break;
    char* form = makeWholeMatchForm(pattern, ending);
    if (!form) return kResultOk;  // no memory: no pattern
    wholeMatch_ = compile(form, options | PCRE_ANCHORED);
    if (wholeMatch_) compileForUtf16(form, options | PCRE_ANCHORED, bound.jitFits());
    heap::free(form);
    if (wholeMatch_) break;
  }
  if (!wholeMatch_) return kResultOk;
  if (bound.jitFits()) {
    const char* error = nullptr;
    study_ = pcre_study(wholeMatch_, PCRE_STUDY_JIT_COMPILE, &error);
  }
  // The match limit in the studies themselves, for the JIT's own entry.
  limitMatches(study_);
  limitMatches(study16_);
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

bool RegularExpression::getCompileError(RegexCompileError* out) {
  if (!out || !compileError_) return false;
  out->reason = compileError_;
  out->offset = compileErrorOffset_;
  return true;
}

int RegularExpression::match8(Engine engine, const char* subject, size_t length, bool wellFormed) {
  if (!wholeMatch_) return PCRE_ERROR_NULL;
  if (length > static_cast<size_t>(INT32_MAX)) return PCRE_ERROR_BADLENGTH;
  if (wellFormed && engine == Engine::kAny && jitStack_ && hasJitCode(study_)) {
    int result = runJit<Library8>(wholeMatch_, study_, jitStack_, subject, static_cast<int>(length));
    if (result != PCRE_ERROR_JIT_STACKLIMIT || jitStackGrown_) return result;
  }
  return runWholeMatch<Library8>(engine, wholeMatch_, study_, jitStack_, jitStackGrown_, subject,
                                 static_cast<int>(length), wellFormed, ovectorSize_);
}

int RegularExpression::match16(Engine engine, const char16_t* subject, size_t length, bool wellFormed) {
  if (!wholeMatch16_) return PCRE_ERROR_NULL;
  if (length > static_cast<size_t>(INT32_MAX)) return PCRE_ERROR_BADLENGTH;
  if (length == 0) subject = u"";  // an empty String may have no text
  if (wellFormed && engine == Engine::kAny && jitStack16_ && hasJitCode(study16_)) {
    int result = runJit<Library16>(wholeMatch16_, study16_, jitStack16_, reinterpret_cast<PCRE_SPTR16>(subject),
                                   static_cast<int>(length));
    // A stack too small goes the long way, which replaces it once.
    if (result != PCRE_ERROR_JIT_STACKLIMIT || jitStack16Grown_) return result;
  }
  return runWholeMatch<Library16>(engine, wholeMatch16_, study16_, jitStack16_, jitStack16Grown_,
                                  reinterpret_cast<PCRE_SPTR16>(subject), static_cast<int>(length), wellFormed,
                                  ovectorSize_);
}

int RegularExpression::matchResult(Engine engine, const char* subject, size_t length) {
  return match8(engine, subject, length, false);
}

int RegularExpression::matchResult(Engine engine, const char16_t* subject, size_t length) {
  return match16(engine, subject, length, false);
}

bool RegularExpression::isFullMatchCString(const char* subject) {
  if (!wholeMatch_) return false;
  if (!subject) subject = "";
  size_t length = strlen(subject);
  // A short subject runs on the 16-bit form, whose JIT code is two to three
  // times as fast on text beyond ASCII (UTF-8 must be decoded as it goes),
  // widened on the stack: the decoder is also the UTF-8 check.
  if (wholeMatch16_ && length <= kWidenedUnits) {
    char16_t units[kWidenedUnits];
    int32_t count = utf8::decodeToUtf16(subject, static_cast<int32_t>(length), units);
    return count >= 0 && match16(Engine::kAny, units, static_cast<size_t>(count), true) >= 0;
  }
  // Invalid UTF-8 is left to PCRE's check, which refuses it.
  bool wellFormed = length <= static_cast<size_t>(INT32_MAX) &&
                    utf8::validPrefix(subject, static_cast<int32_t>(length)) == static_cast<int32_t>(length);
  return match8(Engine::kAny, subject, length, wellFormed) >= 0;
}

bool RegularExpression::isFullMatch(const String* subject) {
  if (!wholeMatch_) return false;
  const char16_t* text = subject ? subject->text() : nullptr;
  SubjectScan scan = text ? scanUtf16(text) : SubjectScan{0, true};
  // An unpaired surrogate goes through UTF-8, where it is U+FFFD.
  if (wholeMatch16_ && scan.wellFormed) return match16(Engine::kAny, text, scan.length, true) >= 0;
  Utf8Argument converted(subject);
  return converted.text() && match8(Engine::kAny, converted.text(), converted.length(), false) >= 0;
}

}  // namespace ryx

RYXTEXT_API IRegularExpression* CreateRegularExpression() { return ryx::RegularExpression::create(); }
