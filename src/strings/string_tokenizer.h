// StringTokenizer: the tokens that IString::tokenize cut out of a text,
// handed out in order through IStringTokenizer.
#ifndef RYXTEXT_STRINGS_STRING_TOKENIZER_H_
#define RYXTEXT_STRINGS_STRING_TOKENIZER_H_

#include <ryxtext/strings.h>

#include "core/object.h"
#include "core/step_array.h"

namespace ryx {

// Filled completely by tokenize, read afterwards. Invariant: the token list
// and delimiters_ are index-aligned, and every token
// holds one reference. Thread safety: one thread at a time.
class StringTokenizer final : public ObjectImpl<IStringTokenizer> {
 public:
  // A new empty tokenizer with one reference; null when out of memory.
  static StringTokenizer* create() { return new (std::nothrow) StringTokenizer; }

  // Appends `token` and the unit that ended it. False when out of memory.
  bool addToken(RefPtr<IString> token, char16_t delimiter);

  // IStringTokenizer
  bool done() override;
  const String* nextToken(char16_t& delimiter) override;

 private:
  struct Node : HeapAllocated {
    RefPtr<IString> token;
    Node* next;
    Node* previous;
  };

  StringTokenizer() = default;
  ~StringTokenizer() override;
  void startCursor();

  static constexpr int32_t kDelimiterGrowth = 5;  // entries per growth step

  Node* first_ = nullptr;
  Node* last_ = nullptr;
  StepArray<char16_t, kDelimiterGrowth> delimiters_;  // one entry per token
  bool cursorStarted_ = false;                        // the cursor is made on the first done/nextToken
  Node* cursor_ = nullptr;                            // the next node to hand out; null at the end
  int32_t delimiterIndex_ = 0;                        // the next entry of delimiters_ to hand out
  String current_;                                    // the token handed out last
};

}  // namespace ryx

#endif  // RYXTEXT_STRINGS_STRING_TOKENIZER_H_
