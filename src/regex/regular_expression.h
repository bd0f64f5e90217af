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
// one kept. Matching runs pcre_exec on that form, anchored at offset 0, with
// the match limit and a recursion limit sized to the caller's free stack.
//
// String subjects are matched without converting them: the whole-match form
// is also compiled by PCRE's 16-bit library in UTF-16 mode, which gives the
// answer the UTF-8 form gives for the same characters. The UTF-8 path is
// taken instead whenever the two could differ: a pattern with \C (one code
// unit, which is a byte in one and a unit in the other), a form the 16-bit
// library does not take ((*UTF8)), a subject with an unpaired surrogate
// (UTF-16 mode refuses it; its UTF-8 conversion holds U+FFFD), or no memory
// for the 16-bit form.
// Thread safety: one thread at a time; only the reference count is atomic.
class RegularExpression final : public ObjectImpl<IRegularExpression> {
 public:
  // PCRE's own default, pinned so that a differently built PCRE cannot
  // lift it: calls of its internal match() per pcre_exec.
  static constexpr unsigned long kMatchLimit = 10000000;

  // A new expression without a pattern (one reference); null when out of
  // memory.
  static RegularExpression* create() { return new (std::nothrow) RegularExpression; }

  tresult setPatternCString(const char* pattern, int32_t flags) override;
  tresult setPattern(const String* pattern, int32_t flags) override;
  bool isFullMatchCString(const char* subject) override;
  bool isFullMatch(const String* subject) override;

  // Whether a whole-match form is compiled, and its UTF-16 twin, for tests.
  bool isCompiled() const { return wholeMatch_ != nullptr; }
  bool isCompiledForUtf16() const { return wholeMatch16_ != nullptr; }
  // The recursion limit a match started here would get: the free stack
  // less a reserve, in PCRE frames.
  static unsigned long recursionLimitHere();

 private:
  RegularExpression() = default;
  ~RegularExpression() override;

  void dropPattern();
  void compileForUtf16(const char* form, int options);
  bool matchUtf8(const char* subject, size_t length);

  pcre* wholeMatch_ = nullptr;      // from pcre_malloc; null: no pattern, or it did not compile
  pcre16* wholeMatch16_ = nullptr;  // the same form for UTF-16 subjects; null: they go through UTF-8
  int32_t ovectorSize_ = 0;         // ints of pcre_exec's vector: 3 per group, back references included
};

}  // namespace ryx

#endif  // RYXTEXT_REGEX_REGULAR_EXPRESSION_H_
