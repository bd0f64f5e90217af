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

  // Whether a whole-match form is compiled, for tests.
  bool isCompiled() const { return wholeMatch_ != nullptr; }
  // The compiled whole-match form (owned by this object), for the
  // benchmark's peer; null when there is none.
  const pcre* compiledForm() const { return wholeMatch_; }

  // The recursion limit a match started here would get: the free stack
  // less a reserve, in PCRE frames.
  static unsigned long recursionLimitHere();

 private:
  RegularExpression() = default;
  ~RegularExpression() override;

  void dropPattern();
  bool matchUtf8(const char* subject, size_t length);

  pcre* wholeMatch_ = nullptr;  // from pcre_malloc; null: no pattern, or it did not compile
  int32_t ovectorSize_ = 0;     // ints of pcre_exec's vector: 3 per group, back references included
};

}  // namespace ryx

#endif  // RYXTEXT_REGEX_REGULAR_EXPRESSION_H_
