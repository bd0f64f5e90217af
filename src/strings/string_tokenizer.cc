#include "strings/string_tokenizer.h"

#include "codecs/utf16.h"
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

// The length in units of the delimiter at `text` (0: none). The set is read
// as characters: a surrogate pair in it is one delimiter, matched only by
// the same pair, and a pair in the text is never split by a unit of the
// set. Every other unit of the set matches itself, as before.
int32_t delimiterAt(const char16_t* text, const char16_t* delimiters, int32_t count) {
  char16_t unit = text[0];
  bool pair = utf16::isHighSurrogate(unit) && utf16::isLowSurrogate(text[1]);
  for (int32_t i = 0; i < count; ++i) {
    bool setPair = utf16::isHighSurrogate(delimiters[i]) && i + 1 < count && utf16::isLowSurrogate(delimiters[i + 1]);
    if (setPair) {
      if (pair && delimiters[i] == unit && delimiters[i + 1] == text[1]) return 2;
      ++i;
    } else if (!pair && delimiters[i] == unit) {
      return 1;
    }
  }
  return 0;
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
    while (*unit && ok) {
      int32_t length = delimiterAt(unit, separators.chars, separatorCount);
      if (length == 0) {
        unit += utf16::isHighSurrogate(unit[0]) && utf16::isLowSurrogate(unit[1]) ? 2 : 1;
        continue;
      }
      int32_t count = static_cast<int32_t>(unit - start);
      if (count > 0 || keepEmpty) {
        RefPtr<IString> token = newToken(start, count);
        // A pair is reported by its high surrogate.
        ok = token && tokenizer->addToken(std::move(token), *unit);
      }
      unit += length;
      start = unit;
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
