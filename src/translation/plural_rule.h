// PluralRule: the plural forms of one catalog, read from the Plural-Forms
// line of its header ("nplurals=3; plural=(n==1 ? 0 : ...);") and
// evaluated for a count, as gettext does it.
#ifndef RYXTEXT_TRANSLATION_PLURAL_RULE_H_
#define RYXTEXT_TRANSLATION_PLURAL_RULE_H_

#include <stddef.h>
#include <stdint.h>

#include "core/heap_allocated.h"

namespace ryx {

// The expression is gettext's subset of C over the unsigned count n:
// integers, n, parentheses, ! (unary), * / %, + -, < > <= >=, == !=, &&,
// || (both short-circuit) and ?: (right-associative), with C's precedence,
// ending at ";", a line end or the end of the text. Arithmetic is unsigned
// 64-bit and wraps. A rule that does not parse, or is hostile (more than
// kMaxNodes operands and operators, nesting deeper than kMaxDepth, an
// integer above 2^32 - 1, nplurals 0), is replaced by gettext's default:
// nplurals=2; plural=(n != 1). A count whose evaluation divides by zero
// takes the default's form.
// Invariant: every node's operands come before it in nodes_, and a node
// lies at most kMaxDepth levels above the leaves, so evaluation recurses at
// most kMaxDepth deep. Thread safety: const after parse; any thread.
class PluralRule : public HeapAllocated {
 public:
  static constexpr int32_t kMaxNodes = 256;
  static constexpr int32_t kMaxDepth = 64;

  // The default rule (n != 1, two forms).
  PluralRule() = default;

  // Reads the rule from a catalog header (`length` bytes, NULs allowed):
  // "nplurals=" with its number, then "plural=" after it with the
  // expression, as gettext finds them. True when a rule was read; false
  // (and the default kept) when there is none or it is refused.
  bool parseHeader(const char* header, size_t length);

  // The number of forms the catalog declares (2 for the default).
  uint64_t formCount() const { return formCount_; }
  // The form for `count`: the expression's value, or 0 when that is not
  // below formCount() (gettext's rule for a rule that overshoots).
  uint64_t formFor(uint64_t count) const;

 private:
  enum Op : uint8_t {
    kNumber,
    kCount,
    kNot,
    kMultiply,
    kDivide,
    kModulo,
    kAdd,
    kSubtract,
    kLess,
    kGreater,
    kLessOrEqual,
    kGreaterOrEqual,
    kEqual,
    kNotEqual,
    kAnd,
    kOr,
    kChoice,
  };
  struct Node {
    Op op;
    uint8_t depth;    // 1 for a leaf, 1 + the deepest operand otherwise
    int16_t a, b, c;  // operand indices into nodes_ (c: the ?: branch taken when false)
    uint32_t value;   // kNumber's value
  };
  class Parser;

  // Counts below this take their form from a table made once the rule is
  // read: a program's counts are mostly small, and the expression costs
  // some twenty nodes with divisions for them.
  static constexpr uint64_t kTabledCounts = 128;

  // The value of node i for `count`; false when it divides by zero.
  bool evaluate(int32_t i, uint64_t count, uint64_t& value) const;
  // formFor without the table.
  uint64_t evaluateForm(uint64_t count) const;

  uint64_t formCount_ = 2;
  int32_t nodeCount_ = 0;  // 0: the default rule
  int32_t root_ = -1;
  bool tabled_ = false;                 // tabledForms_ holds formFor(n) for n < kTabledCounts
  uint8_t tabledForms_[kTabledCounts];  // (formCount_ <= 256 when tabled_)
  Node nodes_[kMaxNodes];
};

}  // namespace ryx

#endif  // RYXTEXT_TRANSLATION_PLURAL_RULE_H_
