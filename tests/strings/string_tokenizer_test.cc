#include "strings/string_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ref_ptr.h"
#include "strings/foreign_string.h"
#include "strings/unicode_string.h"
#include "support/held.h"
#include "support/string_values.h"

namespace ryx {
namespace {

using testing_support::held;
using testing_support::makeString;

// A string with a block even for an empty text (assigning an empty text
// frees the block, so an empty one is made by truncating).
RefPtr<IString> makeAllocated(const char16_t* text) {
  RefPtr<IString> string = makeString(u"q");
  if (text[0]) {
    EXPECT_EQ(string->assign(text, -1), kResultOk);
  } else {
    EXPECT_EQ(string->truncate(0), kResultOk);
  }
  EXPECT_NE(*string->getTextPointer(), nullptr);
  return string;
}

// Every token as "text|delimiter", the delimiter as a character or "0".
std::vector<std::u16string> drain(IStringTokenizer* tokenizer) {
  std::vector<std::u16string> tokens;
  while (!tokenizer->done()) {
    char16_t delimiter = u'P';
    const String* token = tokenizer->nextToken(delimiter);
    std::u16string entry = token->text() ? std::u16string(token->text()) : std::u16string();
    entry += u'|';
    entry += delimiter ? std::u16string(1, delimiter) : std::u16string(u"0");
    tokens.push_back(entry);
    if (tokens.size() > 1000) break;  // a tokenizer that never ends
  }
  return tokens;
}

TEST(StringTokenizeTest, SplitsAtDelimiters) {
  static const struct {
    std::u16string text;
    const char16_t* delimiters;
    int32_t flags;
    std::vector<std::u16string> expected;
  } cases[] = {
      {u"a,,b,", u",", 0, {u"a|,", u"b|,"}},
      {u"a,,b,", u",", kKeepEmptyTokens, {u"a|,", u"|,", u"b|,"}},  // no empty token after the last delimiter
      {u",a", u",", kKeepEmptyTokens, {u"|,", u"a|0"}},
      {u",a", u",", 0, {u"a|0"}},
      {u"a b;c", u" ;", 0, {u"a| ", u"b|;", u"c|0"}},
      {u"abc", u"", 0, {u"abc|0"}},
      {u"abc", u",", 0, {u"abc|0"}},
      {u",,,", u",", 0, {}},
      {u",,,", u",", kKeepEmptyTokens, {u"|,", u"|,", u"|,"}},
      {u"", u",", kKeepEmptyTokens, {}},
      {u"x" + std::u16string(700, u'y') + u",z", u",", 0, {u"x" + std::u16string(700, u'y') + u"|,", u"z|0"}},
      {u"\U0001F600,\u00e9", u",", 0, {u"\U0001F600|,", u"\u00e9|0"}},
      // A delimiter outside the BMP is one character: the whole pair
      // splits (reported by its high surrogate) and nothing splits a pair.
      {u"a\U0001F600b", u"\U0001F600", 0, {u"a|\xD83D", u"b|0"}},
      {u"a\U0001F600b\U0001F601c", u"\U0001F600", 0, {u"a|\xD83D", u"b\U0001F601c|0"}},
      {u"a\U0001F600\U0001F600b", u"\U0001F600", kKeepEmptyTokens, {u"a|\xD83D", u"|\xD83D", u"b|0"}},
      {u"x\U0001F601y,z", u"\U0001F600,", 0, {u"x\U0001F601y|,", u"z|0"}},
      {u"a\U0001F600b", u"\xD83D", 0, {u"a\U0001F600b|0"}},  // a lone surrogate never splits a pair
      {u"a\xD83D"
       u"b",
       u"\xD83D",
       0,
       {u"a|\xD83D", u"b|0"}},  // but matches itself alone
      {u"a\xDE00\U0001F600b", u"\U0001F600", 0, {u"a\xDE00|\xD83D", u"b|0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.begin() + std::min<size_t>(c.text.size(), 20)));
    RefPtr<IString> text = makeAllocated(c.text.c_str());
    RefPtr<IString> delimiters = makeAllocated(c.delimiters);
    IStringTokenizer* tokenizer = text->tokenize(delimiters.get(), c.flags);
    ASSERT_NE(tokenizer, nullptr);
    EXPECT_EQ(drain(tokenizer), c.expected);
    EXPECT_EQ(tokenizer->release(), 0u);
  }
}

TEST(StringTokenizeTest, RefusesMissingText) {
  RefPtr<IString> text = makeString(u"a,b");
  RefPtr<IString> comma = makeString(u",");
  RefPtr<IString> never = makeString(nullptr);
  EXPECT_EQ(text->tokenize(nullptr, 0), nullptr);
  EXPECT_EQ(text->tokenize(never.get(), 0), nullptr);   // delimiters with no block
  EXPECT_EQ(never->tokenize(comma.get(), 0), nullptr);  // a text with no block
  // Delimiters are read through getChars, so a foreign string serves.
  testing_support::ForeignString foreign(comma.get());
  IStringTokenizer* tokenizer = text->tokenize(&foreign, 0);
  ASSERT_NE(tokenizer, nullptr);
  EXPECT_EQ(drain(tokenizer), (std::vector<std::u16string>{u"a|,", u"b|0"}));
  tokenizer->release();
  // A string can be its own delimiter set: every unit ends an empty token.
  tokenizer = comma->tokenize(comma.get(), kKeepEmptyTokens);
  ASSERT_NE(tokenizer, nullptr);
  EXPECT_EQ(drain(tokenizer), (std::vector<std::u16string>{u"|,"}));
  tokenizer->release();
}

TEST(StringTokenizerTest, EndsWithTheEmptyStringAndKeepsItsOwnCopies) {
  RefPtr<IString> text = makeString(u"one two");
  RefPtr<IString> space = makeString(u" ");
  auto tokenizer = held(text->tokenize(space.get(), 0));
  ASSERT_NE(tokenizer.get(), nullptr);
  // Later changes of the source do not reach the tokens.
  ASSERT_EQ(text->assign(u"changed", -1), kResultOk);

  char16_t delimiter = u'P';
  const String* token = tokenizer->nextToken(delimiter);  // without calling done first
  EXPECT_EQ(std::u16string(token->text()), u"one");
  EXPECT_EQ(delimiter, u' ');
  String kept = *token;  // a copy outlives the next call
  EXPECT_FALSE(tokenizer->done());
  token = tokenizer->nextToken(delimiter);
  EXPECT_EQ(std::u16string(token->text()), u"two");
  EXPECT_EQ(delimiter, 0);
  EXPECT_EQ(std::u16string(kept.text()), u"one");
  EXPECT_TRUE(tokenizer->done());
  for (int i = 0; i < 2; ++i) {
    delimiter = u'P';
    token = tokenizer->nextToken(delimiter);
    EXPECT_TRUE(token->isEmpty());
    EXPECT_EQ(token->get(), GetEmptyString());
    EXPECT_EQ(delimiter, 0);
  }
  EXPECT_EQ(tokenizer.detach()->release(), 0u);
  EXPECT_EQ(std::u16string(kept.text()), u"one");  // the copy holds its own reference
}

TEST(StringTokenizerTest, AnswersItsInterfaces) {
  RefPtr<IString> text = makeString(u"a");
  RefPtr<IString> comma = makeString(u",");
  auto tokenizer = held(text->tokenize(comma.get(), 0));
  ASSERT_NE(tokenizer.get(), nullptr);
  void* out = nullptr;
  ASSERT_EQ(tokenizer->queryInterface(IStringTokenizer::iid, &out), kResultOk);
  EXPECT_EQ(out, tokenizer.get());
  static_cast<IStringTokenizer*>(out)->release();
  ASSERT_EQ(tokenizer->queryInterface(IUnknown::iid, &out), kResultOk);
  static_cast<IUnknown*>(out)->release();
  EXPECT_EQ(tokenizer->queryInterface(IString::iid, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(tokenizer.detach()->release(), 0u);
}

TEST(StringTokenizerTest, DelimiterArrayGrowsPastItsSteps) {
  // Many tokens: the delimiter array grows five entries at a time and stays
  // aligned with the tokens.
  std::u16string text;
  std::vector<std::u16string> expected;
  for (int i = 0; i < 23; ++i) {
    char16_t delimiter = i % 2 ? u';' : u',';
    std::u16string token(1, static_cast<char16_t>(u'a' + i));
    text += token;
    text += delimiter;
    expected.push_back(token + u"|" + std::u16string(1, delimiter));
  }
  RefPtr<IString> string = makeString(text.c_str());
  RefPtr<IString> delimiters = makeString(u",;");
  IStringTokenizer* tokenizer = string->tokenize(delimiters.get(), 0);
  ASSERT_NE(tokenizer, nullptr);
  EXPECT_EQ(drain(tokenizer), expected);
  tokenizer->release();
}

}  // namespace
}  // namespace ryx
