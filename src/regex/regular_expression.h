// RegularExpression, the object behind IRegularExpression: one pattern
// compiled by PCRE in UTF-8 mode, and whole-subject matching against it.
#ifndef RYXTEXT_REGEX_REGULAR_EXPRESSION_H_
#define RYXTEXT_REGEX_REGULAR_EXPRESSION_H_

#include <pcre.h>
#include <ryxtext/regex.h>

#include "core/object.h"

namespace ryx {

// Setting a pattern compiles it twice, as pcrecpp::RE does: as passed (a
// pattern that fails there is invalid and never matches) and, only when
// that succeeds, in its whole-match form (whole_match_form.h), which is the
// one kept, compiled anchored; a pattern that begins with a dot-all ".*"
// keeps its suffix-search form instead, compiled unanchored, which gives the
// same answers through PCRE's search. Both compiles are bounded by the caller's
// free stack (compile_bound.h): a pattern nested deeper than that counts as
// one that does not compile.
//
// The kept form is studied with PCRE's JIT where the JIT compiler fits in
// the stack too. A JIT match keeps its backtracking on a JIT stack of the
// object's own (reserved on first use, kJitStackFirstBytes at most, and
// replaced once by one of kJitStackMostBytes when a match needs more), so
// its depth does not depend on the caller's stack; once the stack is there,
// a subject known well-formed enters the JIT code directly (pcre_jit_exec,
// with the match limit kept in the study). Where the JIT is refused
// (no room, no executable memory, no stack) the interpreter runs, with the
// match limit and a recursion limit sized to the caller's free stack. A
// limit reached is a non-match.
//
// String subjects are matched without converting them: the whole-match form
// is also compiled by PCRE's 16-bit library in UTF-16 mode, which gives the
// answer the UTF-8 form gives for the same characters. The UTF-8 path is
// taken instead whenever the two could differ: a pattern with \C (one code
// unit, which is a byte in one and a unit in the other), a form the 16-bit
// library does not take ((*UTF8)), a subject with an unpaired surrogate
// (UTF-16 mode refuses it; its UTF-8 conversion holds U+FFFD), or no memory
// or stack for the 16-bit form. One scan of each subject (subject_scan.h
// for UTF-16; for UTF-8 the codecs' decoder or validPrefix) finds its
// length and its well-formedness, so that PCRE need not check it again.
// Thread safety: one thread at a time; only the reference count is atomic.
class RegularExpression final : public ObjectImpl<IRegularExpression, IRegularExpressionExtension> {
 public:
  // PCRE's own default, pinned so that a differently built PCRE cannot
  // lift it: calls of its internal match() per pcre_exec.
  static constexpr unsigned long kMatchLimit = 10000000;
  // The JIT stack: the part touched at first, the reservation an object
  // gets first (some 4 000 repetitions of a group, which takes 12 to 32
  // bytes there), and the most, a byte for each step the match limit allows
  // (some 300 000 repetitions, where the interpreter stops near 4 000 on an
  // 8 MiB thread). Address space, taken as the match grows.
  static constexpr int kJitStackStartBytes = 32 * 1024;
  static constexpr int kJitStackFirstBytes = 128 * 1024;
  static constexpr int kJitStackMostBytes = static_cast<int>(kMatchLimit);
  // UTF-8 subjects of up to this many bytes are matched on the 16-bit form
  // (when there is one), widened into as many units on the stack.
  static constexpr size_t kWidenedUnits = 512;

  // Which engine a match may use; kInterpreter serves the tests that hold
  // the JIT against it.
  enum class Engine { kAny, kInterpreter };

  // A new expression without a pattern (one reference); null when out of
  // memory.
  static RegularExpression* create() { return new (std::nothrow) RegularExpression; }

  tresult setPatternCString(const char* pattern, int32_t flags) override;
  tresult setPattern(const String* pattern, int32_t flags) override;
  bool isFullMatchCString(const char* subject) override;
  bool isFullMatch(const String* subject) override;
  bool getCompileError(RegexCompileError* out) override;

  // Whether a whole-match form is compiled, its UTF-16 twin, and which of
  // them the JIT compiled, for tests.
  bool isCompiled() const { return wholeMatch_ != nullptr; }
  bool isCompiledForUtf16() const { return wholeMatch16_ != nullptr; }
  bool isJitCompiled() const;
  // Whether the kept form is the suffix-search form (whole_match_form.h).
  bool isSuffixSearch() const { return suffixSearch_; }
  bool isJitCompiledForUtf16() const;
  // PCRE's result for a subject of `length` bytes (UTF-8) or units (UTF-16,
  // which needs the twin; null when empty): >= 0 matched; PCRE_ERROR_NOMATCH; another
  // PCRE_ERROR_* (a limit, invalid UTF); or PCRE_ERROR_NULL without a form.
  int matchResult(Engine engine, const char* subject, size_t length);
  int matchResult(Engine engine, const char16_t* subject, size_t length);
  // The recursion limit a match started here would get: the free stack
  // less a reserve, in PCRE frames.
  static unsigned long recursionLimitHere();

 private:
  RegularExpression() = default;
  ~RegularExpression() override;

  void dropPattern();
  // matchResult, without PCRE's UTF check when the caller has made it.
  int match8(Engine engine, const char* subject, size_t length, bool wellFormed);
  int match16(Engine engine, const char16_t* subject, size_t length, bool wellFormed);
  void compileForUtf16(const char* form, int options, bool studyIt);

  pcre* wholeMatch_ = nullptr;              // from pcre_malloc; null: no pattern, or it did not compile
  pcre_extra* study_ = nullptr;             // its study, with the JIT's code when compiled; may be null
  pcre16* wholeMatch16_ = nullptr;          // the same form for UTF-16 subjects; null: they go through UTF-8
  pcre16_extra* study16_ = nullptr;         // its study; may be null
  pcre_jit_stack* jitStack_ = nullptr;      // null until a JIT match of the 8-bit form needs one
  pcre16_jit_stack* jitStack16_ = nullptr;  // the same for the 16-bit form
  bool jitStackGrown_ = false;              // jitStack_ holds kJitStackMostBytes
  bool jitStack16Grown_ = false;
  const char* compileError_ = nullptr;  // PCRE's static text when the pattern as passed did not compile
  int32_t compileErrorOffset_ = 0;
  int32_t ovectorSize_ = 0;    // ints of pcre_exec's vector: 3 per group, back references included
  bool suffixSearch_ = false;  // the forms are the suffix search, compiled unanchored
};

}  // namespace ryx

#endif  // RYXTEXT_REGEX_REGULAR_EXPRESSION_H_
