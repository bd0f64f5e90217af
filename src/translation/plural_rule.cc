#include "translation/plural_rule.h"

#include <string.h>

namespace ryx {
namespace {

// The first `needle` inside header[from, length); length when there is none.
size_t findIn(const char* header, size_t from, size_t length, const char* needle) {
  size_t n = strlen(needle);
  for (size_t i = from; i + n <= length; ++i)
    if (memcmp(header + i, needle, n) == 0) return i;
  return length;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Recursive descent over gettext's grammar, one function per precedence
// level. Each level's call adds one to `depth_`, so the C stack holds at
// most a few frames per kMaxDepth level however the text nests.
// Thread safety: a local of one parse.
class PluralRule::Parser {
 public:
  Parser(PluralRule& rule, const char* text, const char* end) : rule_(rule), p_(text), end_(end) {}

  // The root node, or -1 when the text is not a whole expression.
  int32_t parse() {
    int32_t root = choice();
    if (root < 0) return -1;
    skipSpace();
    // gettext's end of an expression: ";", a line end or the text's end.
    if (p_ < end_ && *p_ != ';' && *p_ != '\n' && *p_ != 0) return -1;
    return root;
  }

 private:
  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
  }
  // Takes `token` when it comes next.
  bool take(const char* token) {
    skipSpace();
    size_t n = strlen(token);
    if (static_cast<size_t>(end_ - p_) < n || memcmp(p_, token, n) != 0) return false;
    p_ += n;
    return true;
  }
  bool peek(char c) {
    skipSpace();
    return p_ < end_ && *p_ == c;
  }

  // A new node over operands a, b, c (-1: none); -1 when the rule is full
  // or would be too deep.
  int32_t node(Op op, int32_t a = -1, int32_t b = -1, int32_t c = -1, uint32_t value = 0) {
    if (a < 0 && (op != kNumber && op != kCount)) return -1;
    if (rule_.nodeCount_ == kMaxNodes) return -1;
    int32_t depth = 0;
    const int32_t operands[3] = {a, b, c};
    for (int32_t operand : operands)
      if (operand >= 0 && rule_.nodes_[operand].depth > depth) depth = rule_.nodes_[operand].depth;
    if (depth + 1 > kMaxDepth) return -1;
    int32_t i = rule_.nodeCount_++;
    rule_.nodes_[i] = {op,
                       static_cast<uint8_t>(depth + 1),
                       static_cast<int16_t>(a),
                       static_cast<int16_t>(b),
                       static_cast<int16_t>(c),
                       value};
    return i;
  }

  // Entering a ?: or a unary operand (each "(" passes both); false when
  // the text nests too deep for the bounded stack.
  bool enter() { return ++depth_ <= kMaxDepth; }

  int32_t choice() {
    if (!enter()) return -1;
    int32_t condition = logicalOr();
    int32_t result = condition;
    if (condition >= 0 && take("?")) {
      int32_t yes = choice();
      if (yes < 0 || !take(":")) return -1;
      int32_t no = choice();
      result = no < 0 ? -1 : node(kChoice, condition, yes, no);
    }
    --depth_;
    return result;
  }
  int32_t logicalOr() {
    int32_t left = logicalAnd();
    while (left >= 0 && take("||")) {
      int32_t right = logicalAnd();
      left = right < 0 ? -1 : node(kOr, left, right);
    }
    return left;
  }
  int32_t logicalAnd() {
    int32_t left = equality();
    while (left >= 0 && take("&&")) {
      int32_t right = equality();
      left = right < 0 ? -1 : node(kAnd, left, right);
    }
    return left;
  }
  int32_t equality() {
    int32_t left = comparison();
    for (;;) {
      Op op;
      if (left < 0) return -1;
      if (take("==")) {
        op = kEqual;
      } else if (take("!=")) {
        op = kNotEqual;
      } else {
        return left;
      }
      int32_t right = comparison();
      left = right < 0 ? -1 : node(op, left, right);
    }
  }
  int32_t comparison() {
    int32_t left = sum();
    for (;;) {
      Op op;
      if (left < 0) return -1;
      if (take("<=")) {
        op = kLessOrEqual;
      } else if (take(">=")) {
        op = kGreaterOrEqual;
      } else if (take("<")) {
        op = kLess;
      } else if (take(">")) {
        op = kGreater;
      } else {
        return left;
      }
      int32_t right = sum();
      left = right < 0 ? -1 : node(op, left, right);
    }
  }
  int32_t sum() {
    int32_t left = product();
    for (;;) {
      Op op;
      if (left < 0) return -1;
      if (take("+")) {
        op = kAdd;
      } else if (take("-")) {
        op = kSubtract;
      } else {
        return left;
      }
      int32_t right = product();
      left = right < 0 ? -1 : node(op, left, right);
    }
  }
  int32_t product() {
    int32_t left = unary();
    for (;;) {
      Op op;
      if (left < 0) return -1;
      if (take("*")) {
        op = kMultiply;
      } else if (take("/")) {
        op = kDivide;
      } else if (take("%")) {
        op = kModulo;
      } else {
        return left;
      }
      int32_t right = unary();
      left = right < 0 ? -1 : node(op, left, right);
    }
  }
  int32_t unary() {
    if (!enter()) return -1;
    int32_t result;
    // "!=" is not a "!": a comparison without its left side.
    if (peek('!') && !(end_ - p_ >= 2 && p_[1] == '=')) {
      ++p_;
      int32_t operand = unary();
      result = operand < 0 ? -1 : node(kNot, operand);
    } else {
      result = primary();
    }
    --depth_;
    return result;
  }
  int32_t primary() {
    skipSpace();
    if (p_ == end_) return -1;
    if (*p_ == 'n') {
      ++p_;
      return node(kCount);
    }
    if (isDigit(*p_)) {
      uint64_t value = 0;
      while (p_ < end_ && isDigit(*p_)) {
        value = value * 10 + static_cast<uint64_t>(*p_ - '0');
        if (value > UINT32_MAX) return -1;  // no rule needs it; a wrapped one would mislead
        ++p_;
      }
      return node(kNumber, -1, -1, -1, static_cast<uint32_t>(value));
    }
    if (take("(")) {
      int32_t inner = choice();
      if (inner < 0 || !take(")")) return -1;
      return inner;
    }
    return -1;
  }

  PluralRule& rule_;
  const char* p_;
  const char* end_;
  int32_t depth_ = 0;  // levels entered now
};

bool PluralRule::parseHeader(const char* header, size_t length) {
  formCount_ = 2;
  nodeCount_ = 0;
  root_ = -1;
  tabled_ = false;
  if (!header) return false;
  size_t at = findIn(header, 0, length, "nplurals=");
  if (at == length) return false;
  at += 9;
  while (at < length && (header[at] == ' ' || header[at] == '\t')) ++at;
  if (at == length || !isDigit(header[at])) return false;
  uint64_t forms = 0;
  for (; at < length && isDigit(header[at]); ++at) {
    forms = forms * 10 + static_cast<uint64_t>(header[at] - '0');
    if (forms > UINT32_MAX) return false;
  }
  if (forms == 0) return false;
  size_t plural = findIn(header, at, length, "plural=");
  if (plural == length) return false;
  Parser parser(*this, header + plural + 7, header + length);
  int32_t root = parser.parse();
  if (root < 0) {
    nodeCount_ = 0;
    return false;
  }
  root_ = root;
  formCount_ = forms;
  if (forms <= 256) {
    for (uint64_t n = 0; n < kTabledCounts; ++n) tabledForms_[n] = static_cast<uint8_t>(evaluateForm(n));
    tabled_ = true;
  }
  return true;
}

bool PluralRule::evaluate(int32_t i, uint64_t n, uint64_t& value) const {
  const Node& node = nodes_[i];
  uint64_t a = 0, b = 0;
  switch (node.op) {
    case kNumber:
      value = node.value;
      return true;
    case kCount:
      value = n;
      return true;
    case kNot:
      if (!evaluate(node.a, n, a)) return false;
      value = a == 0;
      return true;
    case kAnd:
      if (!evaluate(node.a, n, a)) return false;
      if (a == 0) {
        value = 0;
        return true;
      }
      if (!evaluate(node.b, n, b)) return false;
      value = b != 0;
      return true;
    case kOr:
      if (!evaluate(node.a, n, a)) return false;
      if (a != 0) {
        value = 1;
        return true;
      }
      if (!evaluate(node.b, n, b)) return false;
      value = b != 0;
      return true;
    case kChoice:
      if (!evaluate(node.a, n, a)) return false;
      return evaluate(a != 0 ? node.b : node.c, n, value);
    default:
      break;
  }
  if (!evaluate(node.a, n, a) || !evaluate(node.b, n, b)) return false;
  switch (node.op) {
    case kMultiply:
      value = a * b;
      return true;
    case kDivide:
    case kModulo:
      if (b == 0) return false;
      value = node.op == kDivide ? a / b : a % b;
      return true;
    case kAdd:
      value = a + b;
      return true;
    case kSubtract:
      value = a - b;
      return true;
    case kLess:
      value = a < b;
      return true;
    case kGreater:
      value = a > b;
      return true;
    case kLessOrEqual:
      value = a <= b;
      return true;
    case kGreaterOrEqual:
      value = a >= b;
      return true;
    case kEqual:
      value = a == b;
      return true;
    case kNotEqual:
      value = a != b;
      return true;
    default:
      return false;
  }
}

uint64_t PluralRule::formFor(uint64_t count) const {
  if (tabled_ && count < kTabledCounts) return tabledForms_[count];
  return evaluateForm(count);
}

uint64_t PluralRule::evaluateForm(uint64_t count) const {
  uint64_t form;
  if (root_ < 0 || !evaluate(root_, count, form)) form = count != 1;
  return form < formCount_ ? form : 0;
}

}  // namespace ryx
