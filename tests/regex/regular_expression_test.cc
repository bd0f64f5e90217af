// The regular expression: whole-subject matching, flags, UTF-8, patterns
// that do not compile, the whole-match form of patterns that PCRE accepts
// only as written (start-of-pattern settings, an open \Q quote, an open
// comment), String arguments, and the limits that keep a match off the end
// of a small thread stack.
#include "regex/regular_expression.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <functional>
#include <string>

#include "core/ref_ptr.h"
#include "regex/whole_match_form.h"
#include "support/string_values.h"

namespace ryx {
namespace {

using testing_support::stringValue;

RefPtr<IRegularExpression> create() {
  IRegularExpression* regex = CreateRegularExpression();
  EXPECT_NE(regex, nullptr);
  return RefPtr<IRegularExpression>::adopt(regex);
}

struct MatchCase {
  const char* pattern;
  int32_t flags;
  const char* subject;
  bool matches;
};

void expectCases(const MatchCase* cases, size_t count) {
  RefPtr<IRegularExpression> regex = create();
  for (size_t i = 0; i < count; ++i) {
    const MatchCase& c = cases[i];
    SCOPED_TRACE(testing::Message() << "pattern \"" << c.pattern << "\" flags " << c.flags << " subject \"" << c.subject
                                    << "\"");
    ASSERT_EQ(regex->setPatternCString(c.pattern, c.flags), kResultOk);
    EXPECT_EQ(regex->isFullMatchCString(c.subject), c.matches);
  }
}

TEST(RegularExpressionTest, MatchesTheWholeSubject) {
  static const MatchCase cases[] = {
      {"a|b", 0, "a", true},
      {"a|b", 0, "b", true},
      {"a|b", 0, "ab", false},  // the end anchor holds for every alternative
      {"a|ab", 0, "ab", true},  // and backtracking reaches the longer one
      {"abc", 0, "abc", true},
      {"abc", 0, "abcd", false},
      {"abc", 0, "xabc", false},
      {"b", 0, "abc", false},
      {"abc", kRegexCaseInsensitive, "ABC", true},
      {"abc", 0, "ABC", false},
      {"abc", kRegexCaseInsensitive | 0x7FFFFFFE, "aBc", true},  // other bits ignored
      {"abc", 0x7FFFFFFE, "aBc", false},
      {"", 0, "", true},
      {"", 0, "a", false},
      {"a*", 0, "", true},
      {"a*", 0, "aaa", true},
      {"a$", 0, "a\n", false},  // \z, not $: a final newline is not the end
      {"(a)\\1", 0, "aa", true},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)\\11", 0, "abcdefghijkk", true},
      {".", 0, "\xC3\xA9", true},  // U+00E9 is one character in UTF-8 mode
      {"..", 0, "\xC3\xA9", false},
      {".", 0, "\xE9", false},                                // a lone byte E9 is invalid UTF-8
      {"\xC3\xA9", kRegexCaseInsensitive, "\xC3\x89", true},  // é and É
      {"(", 0, "(", false},                                   // does not compile
      {"(", 0, "", false},
      {"a\xE9", 0, "a\xE9", false},  // invalid UTF-8 in the pattern does not compile
  };
  expectCases(cases, sizeof cases / sizeof cases[0]);
}

TEST(RegularExpressionTest, WholeMatchFormKeepsValidPatternsValid) {
  static const MatchCase cases[] = {
      // Start-of-pattern settings stay in front of the group.
      {"(*UCP)\\w", 0, "\xC3\xA9", true},
      {"\\w", 0, "\xC3\xA9", false},  // without (*UCP) \w is ASCII
      {"(*UTF8)(*UCP)\\w+", 0, "\xC3\xA9t\xC3\xA9", true},
      {"(*CR)a.b", 0, "a\nb", true},  // with CR as the newline, LF is any character
      {"(*CR)a.b", 0, "a\rb", false},
      {"(*LIMIT_MATCH=1000)a+", 0, "aaa", true},
      {"(*LIMIT_MATCH=)a", 0, "a", false},  // a limit of 0 matches nothing
      {"(*ACCEPTED)a", 0, "a", false},      // not a setting: does not compile
      {"(*FAIL)|a", 0, "a", true},          // a verb stays inside the group
      // An open \Q quote ends before the group closes.
      {"a\\Qb.c", 0, "ab.c", true},
      {"a\\Qb.c", 0, "abxc", false},
      {"\\Q(", 0, "(", true},
      {"\\Qa\\", 0, "a\\", true},
      {"\\Qa|b", 0, "a|b", true},
      {"\\Qa|b", 0, "a", false},
      {"a\\Q", 0, "a", true},
      // An open comment of extended mode ends there too.
      {"(?x) a b # the letters", 0, "ab", true},
      {"(?x) a b # the letters", 0, "a b", false},
      {"(*CR)(?x) a # comment", 0, "a", true},
      {"(?#note)a", 0, "a", true},
      // Patterns that do not compile as written stay invalid.
      {"(a)\\", 0, "a\\E", false},
      {"(a)\\", 0, "a\\", false},
      {"a)(", 0, "a)(", false},
      {"(?#open", 0, "", false},
  };
  expectCases(cases, sizeof cases / sizeof cases[0]);
}

TEST(WholeMatchFormTest, TextAroundThePattern) {
  static const struct {
    const char* pattern;
    WholeMatchEnding ending;
    const char* form;
  } cases[] = {
      {"", WholeMatchEnding::kPlain, "(?:\\E)\\z"},
      {"a|b", WholeMatchEnding::kPlain, "(?:a|b\\E)\\z"},
      {"(*UCP)(*CR)x", WholeMatchEnding::kPlain, "(*UCP)(*CR)(?:x\\E)\\z"},
      {"(*LIMIT_RECURSION=12)x", WholeMatchEnding::kPlain, "(*LIMIT_RECURSION=12)(?:x\\E)\\z"},
      {"(*LIMIT_MATCH=x)", WholeMatchEnding::kPlain, "(?:(*LIMIT_MATCH=x)\\E)\\z"},
      {"x(*UCP)", WholeMatchEnding::kPlain, "(?:x(*UCP)\\E)\\z"},
      {"(?x)a#c", WholeMatchEnding::kCommentEnd, "(?:(?x)a#c\\E\r\n)\\z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    char* form = makeWholeMatchForm(c.pattern, c.ending);
    ASSERT_NE(form, nullptr);
    EXPECT_STREQ(form, c.form);
    heap::free(form);
  }
}

TEST(RegularExpressionTest, PatternReplacementAndAbsence) {
  RefPtr<IRegularExpression> regex = create();
  EXPECT_FALSE(regex->isFullMatchCString(""));  // no pattern yet
  EXPECT_FALSE(regex->isFullMatchCString(nullptr));
  ASSERT_EQ(regex->setPatternCString("a*", 0), kResultOk);
  EXPECT_TRUE(regex->isFullMatchCString(nullptr));  // null is the empty subject
  ASSERT_EQ(regex->setPatternCString("b", 0), kResultOk);
  EXPECT_FALSE(regex->isFullMatchCString("a"));
  EXPECT_TRUE(regex->isFullMatchCString("b"));
  // A pattern that does not compile replaces the old one.
  ASSERT_EQ(regex->setPatternCString("b(", 0), kResultOk);
  EXPECT_FALSE(regex->isFullMatchCString("b"));
  EXPECT_FALSE(static_cast<RegularExpression*>(regex.get())->isCompiled());
  ASSERT_EQ(regex->setPatternCString("a*", 0), kResultOk);
  // A null pattern leaves none: not even the empty subject matches.
  ASSERT_EQ(regex->setPatternCString(nullptr, 0), kResultOk);
  EXPECT_FALSE(regex->isFullMatchCString(""));
  ASSERT_EQ(regex->setPatternCString("a*", 0), kResultOk);
  ASSERT_EQ(regex->setPattern(nullptr, 0), kResultOk);
  EXPECT_FALSE(regex->isFullMatchCString(""));
}

TEST(RegularExpressionTest, StringArgumentsAreConvertedToUtf8) {
  RefPtr<IRegularExpression> regex = create();
  String pattern = stringValue(u"caf\u00e9|\U0001F600+");
  ASSERT_EQ(regex->setPattern(&pattern, 0), kResultOk);
  static const struct {
    const char16_t* subject;
    bool matches;
  } cases[] = {
      {u"caf\u00e9", true},
      {u"CAF\u00c9", false},
      {u"\U0001F600\U0001F600", true},  // a surrogate pair is one character
      {u"cafe", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "subject " << c.subject - cases[0].subject);
    String subject = stringValue(c.subject);
    EXPECT_EQ(regex->isFullMatch(&subject), c.matches);
  }
  String insensitive = stringValue(u"caf\u00e9");
  ASSERT_EQ(regex->setPattern(&insensitive, kRegexCaseInsensitive), kResultOk);
  String upper = stringValue(u"CAF\u00c9");
  EXPECT_TRUE(regex->isFullMatch(&upper));

  // The empty string is the empty pattern; null subjects are empty.
  String empty;
  ASSERT_EQ(regex->setPattern(&empty, 0), kResultOk);
  EXPECT_TRUE(regex->isFullMatch(&empty));
  EXPECT_TRUE(regex->isFullMatch(nullptr));
  EXPECT_FALSE(regex->isFullMatch(&upper));

  // Subjects longer than the room kept on the stack.
  ASSERT_EQ(regex->setPatternCString("(?:\xC3\xA9|x)*", 0), kResultOk);
  std::u16string longText(3000, u'\u00e9');
  String longSubject = stringValue(longText.c_str());
  EXPECT_TRUE(regex->isFullMatch(&longSubject));
  longText.back() = u'y';
  longSubject = stringValue(longText.c_str());
  EXPECT_FALSE(regex->isFullMatch(&longSubject));
}

TEST(RegularExpressionTest, StringSubjectsGetTheAnswerOfTheirUtf8) {
  // String subjects are matched as UTF-16 where that gives the UTF-8
  // answer, and through UTF-8 where it might not.
  static const struct {
    const char* pattern;
    int32_t flags;
    bool utf16;  // whether the UTF-16 form is used
    const char16_t* subject;
    bool matches;
  } cases[] = {
      {"caf\xC3\xA9|\\x{1F600}", 0, true, u"caf\u00e9", true},
      {"caf\xC3\xA9|\\x{1F600}", 0, true, u"\U0001F600", true},
      {".", 0, true, u"\U0001F600", true},  // a pair is one character
      {"..", 0, true, u"\U0001F600", false},
      {"\\w+", kRegexCaseInsensitive, true, u"\u00c9t\u00e9", false},  // \w is ASCII without (*UCP)
      {"(*UCP)\\w+", 0, true, u"\u00c9t\u00e9", true},
      {"(*UTF8)a", 0, false, u"a", true},     // a setting the 16-bit library does not take
      {"\\C\\C", 0, false, u"\u00e9", true},  // two bytes in UTF-8
      {"\\C", 0, false, u"\u00e9", false},
      {".", 0, true, u"\xd800", true},  // an unpaired surrogate is U+FFFD in UTF-8
      {"\xEF\xBF\xBD", 0, true, u"\xdc00", true},
      {"a.b", 0, true,
       u"a\xd800\xd800"
       u"b",
       false},
      {"a..b", 0, true,
       u"a\xd800\xd800"
       u"b",
       true},
  };
  RefPtr<IRegularExpression> regex = create();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pattern " << c.pattern);
    ASSERT_EQ(regex->setPatternCString(c.pattern, c.flags), kResultOk);
    EXPECT_EQ(static_cast<RegularExpression*>(regex.get())->isCompiledForUtf16(), c.utf16);
    std::u16string units(c.subject);
    String subject;
    ASSERT_EQ(subject.assign(units.c_str(), static_cast<int32_t>(units.size())), kResultOk);
    EXPECT_EQ(regex->isFullMatch(&subject), c.matches);
  }
}

TEST(RegularExpressionTest, AnswersItsInterfaces) {
  RefPtr<IRegularExpression> regex = create();
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(regex->queryInterface(IRegularExpression::iid, &out), kResultOk);
  EXPECT_EQ(out, regex.get());
  static_cast<IRegularExpression*>(out)->release();
  EXPECT_EQ(regex->queryInterface(IString::iid, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);
}

// Runs `body` on a thread with a 256 KiB stack.
void onSmallStack(const std::function<void()>& body) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST(RegularExpressionTest, DeepRecursionIsANonMatchOnASmallStack) {
  std::string spaces(100000, ' ');
  bool deep = true, shallow = false, limitFitsTheStack = false;
  onSmallStack([&] {
    RefPtr<IRegularExpression> regex = create();
    ASSERT_EQ(regex->setPatternCString("^(?:\\s\\s)+$", 0), kResultOk);
    // 50 000 levels of PCRE's recursion would need about 25 MB of stack.
    deep = regex->isFullMatchCString(spaces.c_str());
    // A depth the stack holds still matches.
    shallow = regex->isFullMatchCString(std::string(100, ' ').c_str());
    unsigned long limit = RegularExpression::recursionLimitHere();
    limitFitsTheStack = limit > 50 && limit < 256;
  });
  EXPECT_FALSE(deep);
  EXPECT_TRUE(shallow);
  EXPECT_TRUE(limitFitsTheStack);
  // On this thread's larger stack the limit is larger too.
  EXPECT_GT(RegularExpression::recursionLimitHere(), 1000u);
}

TEST(RegularExpressionTest, TheMatchLimitEndsCatastrophicBacktracking) {
  bool longRun = true, shortRun = false;
  double seconds = 0;
  onSmallStack([&] {
    RefPtr<IRegularExpression> regex = create();
    // The first alternative backtracks exponentially before the second,
    // which matches, is tried: the limit makes it a non-match.
    ASSERT_EQ(regex->setPatternCString("(?:a|aa)+b|a*", 0), kResultOk);
    shortRun = regex->isFullMatchCString("aaaaaaaaaa");
    auto start = std::chrono::steady_clock::now();
    longRun = regex->isFullMatchCString(std::string(60, 'a').c_str());
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
  EXPECT_TRUE(shortRun);
  EXPECT_FALSE(longRun);
  RecordProperty("limited_match_seconds", std::to_string(seconds));
}

}  // namespace
}  // namespace ryx
