#include "strings/string_tokenizer.h"

#include "strings/unicode_string.h"

namespace ryx {

StringTokenizer::~StringTokenizer() {
  Node* node = first_;
  while (node) {
    Node* next = node->next;
    delete node;
    node = next;
  }
}

bool StringTokenizer::addToken(RefPtr<IString> token, char16_t delimiter) {
  // The delimiter goes first, so that a refused node can take it back out.
  if (!delimiters_.append(delimiter)) return false;
  Node* node = new (std::nothrow) Node{{}, std::move(token), nullptr, last_};
  if (!node) {
    delimiters_.removeAt(delimiters_.count() - 1);
    return false;
  }
  if (last_) {
    last_->next = node;
  } else {
    first_ = node;
  }
  last_ = node;
  return true;
}

void StringTokenizer::startCursor() {
  if (cursorStarted_) return;
  cursorStarted_ = true;
  cursor_ = first_;
}

bool StringTokenizer::done() {
  startCursor();
  return cursor_ == nullptr;
}

const String* StringTokenizer::nextToken(char16_t& delimiter) {
  startCursor();
  Node* node = cursor_;
  if (node) {
    cursor_ = node->next;
    delimiter = delimiters_[delimiterIndex_++];
    current_ = String(node->token.get());
  } else {
    delimiter = 0;
    current_.clear();
  }
  return &current_;
}

namespace {

bool isDelimiter(char16_t unit, const char16_t* delimiters, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (delimiters[i] == unit) return true;
  }
  return false;
}

// A new string with `count` units at `text`, or null when out of memory.
RefPtr<IString> newToken(const char16_t* text, int32_t count) {
  RefPtr<IString> token = RefPtr<IString>::adopt(PlatformUnicodeString::create());
  if (token && count > 0 && token->assign(text, count) != kResultOk) return RefPtr<IString>();
  return token;
}

}  // namespace

// Each token is copied straight from the text into a string of its own
// size, which gives the same tokens as collecting units in a working string
// and cloning it, with one allocation per token and no regrowth.
IStringTokenizer* UnicodeStringBase::tokenize(IString* delimiters, int32_t flags) {
  if (!delimiters) return nullptr;
  StringChars own = {nullptr, 0};
  StringChars separators = {nullptr, 0};
  getChars(own);
  if (own.chars) delimiters->getChars(separators);
  StringTokenizer* tokenizer = own.chars && separators.chars ? StringTokenizer::create() : nullptr;
  if (tokenizer) {
    int32_t separatorCount = unitLength(separators.chars);
    bool keepEmpty = (flags & kKeepEmptyTokens) != 0;
    bool ok = true;
    const char16_t* start = own.chars;
    const char16_t* unit = own.chars;
    for (; *unit && ok; ++unit) {
      if (!isDelimiter(*unit, separators.chars, separatorCount)) continue;
      int32_t count = static_cast<int32_t>(unit - start);
      if (count > 0 || keepEmpty) {
        RefPtr<IString> token = newToken(start, count);
        ok = token && tokenizer->addToken(std::move(token), *unit);
      }
      start = unit + 1;
    }
    // A trailing delimiter never yields an empty last token.
    if (ok && unit > start) {
      RefPtr<IString> token = newToken(start, static_cast<int32_t>(unit - start));
      ok = token && tokenizer->addToken(std::move(token), 0);
    }
    if (!ok) {
      tokenizer->release();
      tokenizer = nullptr;
    }
  }
  if (own.chars) delimiters->releaseChars(separators);
  releaseChars(own);
  return tokenizer;
}

}  // namespace ryx
