// The regular expression: whole-subject matching, flags, UTF-8, patterns
// that do not compile, the whole-match form of patterns that PCRE accepts
// only as written (start-of-pattern settings, an open \Q quote, an open
// comment), String arguments, and the limits that keep a match off the end
// of a small thread stack.
#include "regex/regular_expression.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <pcre.h>
#include <pthread.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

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
      {"(*ACCEPTED)a", 0, "a", false},      // not a setting: does not compile
      {"(*FAIL)|a", 0, "a", true},          // a verb stays inside the group
      {"d(*SKIP)e|aab", 0, "daab", false},  // and moves no match past the start
      {"(?:d(*SKIP)e)+|aab", 0, "ddaab", false},
      {"d(*SKIP)e|aab", 0, "aab", true},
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
      {"", WholeMatchEnding::kPlain, "\\A(?:\\E)\\z"},
      {"a|b", WholeMatchEnding::kPlain, "\\A(?:a|b\\E)\\z"},
      {"(*UCP)(*CR)x", WholeMatchEnding::kPlain, "(*UCP)(*CR)\\A(?:x\\E)\\z"},
      {"(*LIMIT_RECURSION=12)x", WholeMatchEnding::kPlain, "(*LIMIT_RECURSION=12)\\A(?:x\\E)\\z"},
      {"(*LIMIT_MATCH=x)", WholeMatchEnding::kPlain, "\\A(?:(*LIMIT_MATCH=x)\\E)\\z"},
      {"x(*UCP)", WholeMatchEnding::kPlain, "\\A(?:x(*UCP)\\E)\\z"},
      {"(?x)a#c", WholeMatchEnding::kCommentEnd, "\\A(?:(?x)a#c\\E\r\n)\\z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    char* form = makeWholeMatchForm(c.pattern, c.ending);
    ASSERT_NE(form, nullptr);
    EXPECT_STREQ(form, c.form);
    heap::free(form);
  }
}

TEST(WholeMatchFormTest, SuffixSearchOfALeadingDotAllStar) {
  static const struct {
    const char* pattern;
    const char* form;  // null: none, the whole-match form serves
  } cases[] = {
      {"(?s).*", "(?:(?s)\\E)\\z"},
      {"(?s).*ab.*", "(?:(?s)ab.*\\E)\\z"},
      {"(?is).*?x", "(?:(?is)x\\E)\\z"},  // lazy: the same positions
      {"(*UCP)(?s).*\\w", "(*UCP)(?:(?s)\\w\\E)\\z"},
      // Alternatives inside groups, classes, escapes, quotes and comments
      // leave one top-level sequence.
      {"(?s).*(?:a|b)[|)(]\\|\\(x", "(?:(?s)(?:a|b)[|)(]\\|\\(x\\E)\\z"},
      {"(?s).*[]|][^]|]", "(?:(?s)[]|][^]|]\\E)\\z"},
      {"(?s).*[\\]|]", "(?:(?s)[\\]|]\\E)\\z"},
      {"(?s).*\\Qa|b", "(?:(?s)\\Qa|b\\E)\\z"},
      {"(?s).*\\Q)|\\Ec", "(?:(?s)\\Q)|\\Ec\\E)\\z"},
      {"(?s).*(?#a|b)c", "(?:(?s)(?#a|b)c\\E)\\z"},
      {"(?s).*\\c|", "(?:(?s)\\c|\\E)\\z"},  // \c takes the bar: no alternative
      {"(?s).*(a)\\1(?1)\\g{-1}", "(?:(?s)(a)\\1(?1)\\g{-1}\\E)\\z"},
      {"(?s).*(?(1)a|b)", "(?:(?s)(?(1)a|b)\\E)\\z"},
      // Refused shapes.
      {".*a", nullptr},  // without dot-all a newline stops the star
      {"(?s)a.*", nullptr},
      {"(?s-i).*a", nullptr},
      {"(?sx).*a", nullptr},
      {"(?s).*+a", nullptr},  // possessive: only the empty suffix
      {"(?s).*a|b", nullptr},
      {"(?s).*\\Ga", nullptr},
      {"(?s).*(?R)?a", nullptr},
      {"(?s).*a(?0)?", nullptr},
      {"(?s).*\\g<0>?a", nullptr},
      {"(?s).*a(*SKIP)b", nullptr},
      {"(?s).*(?x)a # c", nullptr},
      {"(?s).*(?i-x:a)", nullptr},
      {"(?s).*[[:alpha:]|]", nullptr},
      {"(?s).*a)|(b", nullptr},
      {"(*CRLF)(?s).*a", nullptr},
      {"(*ANY)(?s).*a", nullptr},
      {"(*UCP)(*LF)(?s).*a", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    char* form = makeSuffixSearchForm(c.pattern);
    if (c.form) {
      ASSERT_NE(form, nullptr);
      EXPECT_STREQ(form, c.form);
    } else {
      EXPECT_EQ(form, nullptr) << form;
    }
    heap::free(form);
  }
}

// The same pattern in a group after its settings, which never takes the
// suffix-search form: the whole-match form's answers.
std::string groupedPattern(const std::string& pattern) {
  size_t lead = leadingSettingsLength(pattern.c_str(), pattern.size());
  return pattern.substr(0, lead) + "(?:" + pattern.substr(lead) + "\\E)";
}

TEST(RegularExpressionTest, TheSuffixSearchGivesTheWholeMatchAnswer) {
  static const struct {
    const char* pattern;
    int32_t flags;
    bool search;  // whether it takes the suffix-search form
  } patterns[] = {
      {"(?s).*https?://[a-z./]+.*", 0, true},
      {"(?s).*\\b(?:love|thanks)\\b.*", kRegexCaseInsensitive, true},
      {"(?s).*?(a+)\\1", 0, true},
      {"(?s).*(?<=x)y", 0, true},  // a lookbehind into what the star took
      {"(?s).*^a", 0, true},       // ^ is the subject's start
      {"(?ms).*^a$", 0, true},
      {"(?s).*\\Ka\\z", 0, true},
      {"(?s).*\\R", 0, true},
      {"(?s).*\\X", 0, true},
      {"(*UCP)(?s).*\\w\\b", 0, true},
      {"(?s).*\\x{1F600}.", 0, true},
      {"(?s).*", 0, true},
      {"(?s).*a|b", 0, false},
      {"(?s).*\\Gb", 0, false},
      {"(?s).*a(*COMMIT)b?", 0, false},
      {"(*CRLF)(?s).*\\n", 0, false},
  };
  static const char* const subjects[] = {
      "",
      "a",
      "b",
      "aa",
      "ab",
      "ba",
      "xa",
      "xb",
      "xaa",
      "xy",
      "y",
      "x\na",
      "a\nb",
      "\r\n",
      "x\r\n",
      "\n",
      "see https://a.b/c now",
      "https://x",
      "THANKS a lot",
      "thanksgiving",
      "Love",
      "\xC3\xA9",
      "x\xC3\xA9",
      "\xF0\x9F\x98\x80\141",  // U+1F600 and a
      "a\xF0\x9F\x98\x80",
      "e\xCC\x81",
      "\xE6\x97\xA5\xE6\x9C\xAC",
  };
  RefPtr<IRegularExpression> regex = create(), reference = create();
  auto* object = static_cast<RegularExpression*>(regex.get());
  for (const auto& p : patterns) {
    SCOPED_TRACE(p.pattern);
    ASSERT_EQ(regex->setPatternCString(p.pattern, p.flags), kResultOk);
    ASSERT_EQ(reference->setPatternCString(groupedPattern(p.pattern).c_str(), p.flags), kResultOk);
    ASSERT_TRUE(object->isCompiled());
    EXPECT_EQ(object->isSuffixSearch(), p.search);
    EXPECT_FALSE(static_cast<RegularExpression*>(reference.get())->isSuffixSearch());
    int matched = 0;
    for (const char* subject : subjects) {
      SCOPED_TRACE(testing::Message() << "subject \"" << subject << "\"");
      bool expected = reference->isFullMatchCString(subject);
      matched += expected;
      EXPECT_EQ(regex->isFullMatchCString(subject), expected);
      String value;
      value.appendCString(kEncodingUtf8, subject);
      EXPECT_EQ(regex->isFullMatch(&value), expected);
      EXPECT_EQ(object->matchResult(RegularExpression::Engine::kInterpreter, subject, strlen(subject)) >= 0, expected);
    }
    EXPECT_GT(matched, 0);
  }
  // The refused shapes keep their meaning: the star belongs to the first
  // alternative only, and \G to the start.
  static const MatchCase refused[] = {
      {"(?s).*a|b", 0, "xa", true}, {"(?s).*a|b", 0, "b", true},    {"(?s).*a|b", 0, "xb", false},
      {"(?s).*\\Gb", 0, "b", true}, {"(?s).*\\Gb", 0, "xb", false},
  };
  expectCases(refused, sizeof refused / sizeof refused[0]);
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

TEST(RegularExpressionTest, Utf8SubjectsGetTheSameAnswerEitherSideOfTheWidenedLength) {
  // Up to kWidenedUnits bytes a UTF-8 subject is widened and matched on the
  // 16-bit form; beyond, on the 8-bit one. Each answer is held against the
  // 8-bit form's with PCRE's own UTF check.
  static const struct {
    const char* pattern;
    const char* unit;  // repeated to each length
    const char* last;  // then this
  } cases[] = {
      {"(?:\xE6\x97\xA5|a)*b", "\xE6\x97\xA5", "b"},
      {"(?:\xE6\x97\xA5|a)*b", "a", "c"},
      {".*\\x{1F600}", "\xC3\xA9", "\xF0\x9F\x98\x80"},
      {"(?i).*\xC3\x89", "x", "\xC3\xA9"},
      {".*", "a", "\xE6\x97"},      // truncated: invalid
      {".*", "a", "\xED\xA0\x80"},  // a surrogate: invalid
      {"\\w*", "a", "\xC3\xA9"},    // \w is ASCII
  };
  RefPtr<IRegularExpression> regex = create();
  auto* object = static_cast<RegularExpression*>(regex.get());
  for (const auto& c : cases) {
    ASSERT_EQ(regex->setPatternCString(c.pattern, 0), kResultOk);
    ASSERT_TRUE(object->isCompiledForUtf16());
    size_t unitLength = strlen(c.unit), lastLength = strlen(c.last);
    for (size_t target : {RegularExpression::kWidenedUnits - 1, RegularExpression::kWidenedUnits,
                          RegularExpression::kWidenedUnits + 1, RegularExpression::kWidenedUnits + 4}) {
      std::string subject;
      while (subject.size() + unitLength + lastLength <= target) subject += c.unit;
      subject += c.last;
      SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " subject of " << subject.size() << " bytes");
      int reference = object->matchResult(RegularExpression::Engine::kAny, subject.c_str(), subject.size());
      EXPECT_EQ(regex->isFullMatchCString(subject.c_str()), reference >= 0);
    }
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

TEST(RegularExpressionTest, KeepsWhyThePatternDidNotCompile) {
  RefPtr<IRegularExpression> regex = create();
  void* found = nullptr;
  ASSERT_EQ(regex->queryInterface(IRegularExpressionExtension::iid, &found), kResultOk);
  RefPtr<IRegularExpressionExtension> extension =
      RefPtr<IRegularExpressionExtension>::adopt(static_cast<IRegularExpressionExtension*>(found));
  RegexCompileError error = {"untouched", -1};
  EXPECT_FALSE(extension->getCompileError(&error));  // no pattern yet
  EXPECT_STREQ(error.reason, "untouched");
  EXPECT_FALSE(extension->getCompileError(nullptr));
  static const struct {
    const char* pattern;
    int32_t flags;
    const char* reason;  // null: it compiles
    int32_t offset;
  } cases[] = {
      {"(", 0, "missing )", 1},
      {"ab[c", kRegexCaseInsensitive, "missing terminating ] for character class", 4},
      {"a\\xe9", 0, nullptr, 0},  // PCRE's escape, which compiles
      {"a\xe9", 0, "invalid UTF-8 string", 1},
      {"a*", 0, nullptr, 0},
      {"(?<n>a)\\k<m>", 0, "reference to non-existent subpattern", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    ASSERT_EQ(regex->setPatternCString("(", 0), kResultOk);  // an error before, which each setting replaces
    ASSERT_EQ(regex->setPatternCString(c.pattern, c.flags), kResultOk);
    error = {nullptr, -1};
    ASSERT_EQ(extension->getCompileError(&error), c.reason != nullptr);
    if (!c.reason) continue;
    EXPECT_STREQ(error.reason, c.reason);
    EXPECT_EQ(error.offset, c.offset);
  }
  // No pattern at all clears it too.
  ASSERT_EQ(regex->setPatternCString("(", 0), kResultOk);
  ASSERT_EQ(regex->setPattern(nullptr, 0), kResultOk);
  EXPECT_FALSE(extension->getCompileError(&error));
  ASSERT_EQ(regex->setPatternCString("(", 0), kResultOk);
  ASSERT_EQ(regex->setPatternCString(nullptr, 0), kResultOk);
  EXPECT_FALSE(extension->getCompileError(&error));
}

TEST(RegularExpressionTest, ASettingWithoutDigitsIsALimitOfZero) {
  // Kept in front of the group (inside it, it would not compile): the
  // interpreter then stops at once; the JIT, which counts only some steps,
  // does not reach it on a subject that needs no backtracking.
  RefPtr<IRegularExpression> regex = create();
  ASSERT_EQ(regex->setPatternCString("(*LIMIT_MATCH=)a", 0), kResultOk);
  auto* object = static_cast<RegularExpression*>(regex.get());
  ASSERT_TRUE(object->isCompiled());
  EXPECT_EQ(object->matchResult(RegularExpression::Engine::kInterpreter, "a", 1), PCRE_ERROR_MATCHLIMIT);
  EXPECT_FALSE(regex->isFullMatchCString("b"));
}

// Runs `body` on a thread with a stack of `bytes`.
void onStack(size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

void onSmallStack(const std::function<void()>& body) { onStack(256 * 1024, body); }

bool jitAvailable() {
  int jit = 0;
  return pcre_config(PCRE_CONFIG_JIT, &jit) == 0 && jit;
}

// `depth` groups around "a", as "((a))" for 2.
std::string nested(int depth) { return std::string(depth, '(') + "a" + std::string(depth, ')'); }

TEST(RegularExpressionTest, CompilingIsBoundedByTheFreeStack) {
  // Nesting that overflowed these stacks inside PCRE's compiler: each is now
  // a pattern that does not compile there, or one that compiles whole.
  static const struct {
    size_t stackKiB;
    int depth;
  } cases[] = {{32, 50}, {64, 100}, {128, 200}, {192, 250}, {32, 249}, {64, 249}, {128, 249}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " levels on " << c.stackKiB << " KiB");
    std::string pattern = nested(c.depth);
    String patternString = stringValue(std::u16string(pattern.begin(), pattern.end()).c_str());
    String a = stringValue(u"a");
    bool compiled = true, matchesA = false, matchesStringA = false, oldPatternGone = false, viaString = true;
    onStack(c.stackKiB * 1024, [&] {
      RefPtr<IRegularExpression> regex = create();
      ASSERT_EQ(regex->setPatternCString("x", 0), kResultOk);
      ASSERT_EQ(regex->setPatternCString(pattern.c_str(), 0), kResultOk);
      compiled = static_cast<RegularExpression*>(regex.get())->isCompiled();
      matchesA = regex->isFullMatchCString("a");
      matchesStringA = regex->isFullMatch(&a);
      oldPatternGone = !regex->isFullMatchCString("x");
      ASSERT_EQ(regex->setPatternCString("x", 0), kResultOk);
      ASSERT_EQ(regex->setPattern(&patternString, 0), kResultOk);
      viaString = static_cast<RegularExpression*>(regex.get())->isCompiled();
    });
    // About 800 bytes a level: none of these fits.
    EXPECT_FALSE(compiled);
    EXPECT_FALSE(viaString);
    EXPECT_FALSE(matchesA);
    EXPECT_FALSE(matchesStringA);
    EXPECT_TRUE(oldPatternGone);
  }
  // PCRE's own nesting limit (250) is what bounds this thread's larger stack.
  RefPtr<IRegularExpression> regex = create();
  ASSERT_EQ(regex->setPatternCString(nested(200).c_str(), 0), kResultOk);
  EXPECT_TRUE(regex->isFullMatchCString("a"));
  ASSERT_EQ(regex->setPatternCString(nested(250).c_str(), 0), kResultOk);
  EXPECT_FALSE(regex->isFullMatchCString("a"));
}

TEST(RegularExpressionTest, TheDeepestNestingThatCompilesGrowsWithTheStack) {
  // Found by bisection on each thread: never more than the stack holds at
  // some 700 bytes a level, and still a useful depth on small threads,
  // where what compiles matches. (On 32 KiB a form that the JIT compiler
  // does not fit goes to the interpreter, which has no recursion there.)
  static const size_t kStacksKiB[] = {32, 64, 128, 192, 256};
  int previous = -1;
  for (size_t kib : kStacksKiB) {
    SCOPED_TRACE(testing::Message() << kib << " KiB");
    int deepest = -1;
    bool agrees = true;
    onStack(kib * 1024, [&] {
      RefPtr<IRegularExpression> regex = create();
      int low = 0, high = 250;  // low compiles (or is 0), high does not
      while (high - low > 1) {
        int middle = (low + high) / 2;
        regex->setPatternCString(nested(middle).c_str(), 0);
        bool compiled = static_cast<RegularExpression*>(regex.get())->isCompiled();
        if (kib >= 64) agrees = agrees && compiled == regex->isFullMatchCString("a");
        (compiled ? low : high) = middle;
      }
      deepest = low;
    });
    EXPECT_TRUE(agrees);
    EXPECT_GT(deepest, previous);
    EXPECT_LT(static_cast<size_t>(deepest) * 700, kib * 1024);
    if (kib >= 64) {
      EXPECT_GE(deepest, 10);
    }
    previous = deepest;
  }
}

TEST(RegularExpressionTest, LongRepetitionsMatchOnASmallStack) {
  if (!jitAvailable()) GTEST_SKIP() << "PCRE built without the JIT";
  // 100 000 repetitions of a group: far beyond the interpreter's recursion
  // in 256 KiB; the JIT keeps them on its own stack.
  std::string subject(100000, 'a');
  for (size_t i = 0; i < subject.size(); i += 3) subject[i] = 'b';
  std::u16string units(subject.begin(), subject.end());
  String subjectString = stringValue(units.c_str());
  std::string wrongEnd = subject + "c";
  std::string tooLong(2000000, 'a');  // some 48 MB of JIT stack: past the largest
  bool jit = false, jit16 = false, matches = false, matchesString = false, wrong = true, limited = true;
  int interpreter = 0;
  onSmallStack([&] {
    RefPtr<IRegularExpression> regex = create();
    ASSERT_EQ(regex->setPatternCString("(?:a|b)*", 0), kResultOk);
    auto* object = static_cast<RegularExpression*>(regex.get());
    jit = object->isJitCompiled();
    jit16 = object->isJitCompiledForUtf16();
    matches = regex->isFullMatchCString(subject.c_str());
    matchesString = regex->isFullMatch(&subjectString);
    wrong = regex->isFullMatchCString(wrongEnd.c_str());
    interpreter = object->matchResult(RegularExpression::Engine::kInterpreter, subject.c_str(), subject.size());
    ASSERT_EQ(regex->setPatternCString("(a|b)*", 0), kResultOk);
    limited = regex->isFullMatchCString(tooLong.c_str());
  });
  EXPECT_TRUE(jit);
  EXPECT_TRUE(jit16);
  EXPECT_TRUE(matches);
  EXPECT_TRUE(matchesString);
  EXPECT_FALSE(wrong);
  EXPECT_EQ(interpreter, PCRE_ERROR_RECURSIONLIMIT);
  EXPECT_FALSE(limited);  // a limit reached is still a non-match
}

TEST(RegularExpressionTest, DeepRecursionOfTheInterpreterIsANonMatchOnASmallStack) {
  std::string spaces(100000, ' ');
  int deep = 0, shallow = -1;
  bool limitFitsTheStack = false;
  onSmallStack([&] {
    RefPtr<IRegularExpression> regex = create();
    ASSERT_EQ(regex->setPatternCString("^(?:\\s\\s)+$", 0), kResultOk);
    auto* object = static_cast<RegularExpression*>(regex.get());
    // 50 000 levels of PCRE's recursion would need about 25 MB of stack.
    deep = object->matchResult(RegularExpression::Engine::kInterpreter, spaces.c_str(), spaces.size());
    // A depth the stack holds still matches.
    shallow = object->matchResult(RegularExpression::Engine::kInterpreter, spaces.c_str(), 100);
    unsigned long limit = RegularExpression::recursionLimitHere();
    limitFitsTheStack = limit > 50 && limit < 256;
  });
  EXPECT_EQ(deep, PCRE_ERROR_RECURSIONLIMIT);
  EXPECT_GE(shallow, 0);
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

// A limit ends a match differently in the two engines (the JIT counts
// fewer steps and has no recursion limit), so there they need not agree.
bool limitReached(int result) {
  return result == PCRE_ERROR_MATCHLIMIT || result == PCRE_ERROR_RECURSIONLIMIT || result == PCRE_ERROR_JIT_STACKLIMIT;
}

// The JIT's answers against the interpreter's on the same compiled forms,
// for every subject of a fuzz seed and every prefix of it, in UTF-8 and,
// where the subject is valid, UTF-16.
void expectEnginesAgree(const std::string& input, int& compared, int& searched) {
  if (input.empty()) return;
  int32_t flags = input[0] & 1;
  std::vector<std::string> parts;
  size_t start = 1;
  for (size_t at; (at = input.find('\0', start)) != std::string::npos; start = at + 1)
    parts.push_back(input.substr(start, at - start));
  parts.push_back(input.substr(start));
  RefPtr<IRegularExpression> regex = create();
  ASSERT_EQ(regex->setPatternCString(parts[0].c_str(), flags), kResultOk);
  auto* object = static_cast<RegularExpression*>(regex.get());
  if (!object->isCompiled()) return;
  EXPECT_TRUE(object->isJitCompiled());
  // A suffix search is held against the whole-match form of its pattern too.
  RefPtr<IRegularExpression> grouped;
  if (object->isSuffixSearch()) {
    grouped = create();
    ASSERT_EQ(grouped->setPatternCString(groupedPattern(parts[0]).c_str(), flags), kResultOk);
  }
  using Engine = RegularExpression::Engine;
  for (size_t i = 1; i < parts.size(); ++i) {
    for (size_t length = 0; length <= parts[i].size(); ++length) {
      std::string subject = parts[i].substr(0, length);
      SCOPED_TRACE(testing::Message() << "subject \"" << subject << "\"");
      int jit = object->matchResult(Engine::kAny, subject.c_str(), subject.size());
      int interpreter = object->matchResult(Engine::kInterpreter, subject.c_str(), subject.size());
      if (!limitReached(jit) && !limitReached(interpreter)) {
        EXPECT_EQ(jit >= 0, interpreter >= 0) << jit << " / " << interpreter;
        ++compared;
      }
      if (grouped) {
        int whole = static_cast<RegularExpression*>(grouped.get())
                        ->matchResult(Engine::kInterpreter, subject.c_str(), subject.size());
        if (!limitReached(whole) && !limitReached(interpreter)) {
          EXPECT_EQ(interpreter >= 0, whole >= 0) << "suffix search against the whole match";
          ++searched;
        }
      }
      if (!object->isCompiledForUtf16()) continue;
      String value;
      value.appendCString(kEncodingUtf8, subject.c_str());
      int jit16 = object->matchResult(Engine::kAny, value.text(), static_cast<size_t>(value.length()));
      int interpreter16 = object->matchResult(Engine::kInterpreter, value.text(), static_cast<size_t>(value.length()));
      if (jit16 == PCRE_ERROR_BADUTF16 || limitReached(jit16) || limitReached(interpreter16)) continue;
      EXPECT_EQ(jit16 >= 0, interpreter16 >= 0) << "UTF-16: " << jit16 << " / " << interpreter16;
      // Invalid UTF-8 has U+FFFD in the String, so only valid subjects
      // must give the UTF-8 answer.
      if (interpreter != PCRE_ERROR_BADUTF8) {
        EXPECT_EQ(jit16 >= 0, jit >= 0) << "UTF-16 against UTF-8";
      }
      ++compared;
    }
  }
}

TEST(RegularExpressionTest, TheJitAgreesWithTheInterpreterOnTheFuzzCorpus) {
  if (!jitAvailable()) GTEST_SKIP() << "PCRE built without the JIT";
  DIR* folder = opendir(RYXTEXT_REGEX_CORPUS);
  ASSERT_NE(folder, nullptr) << RYXTEXT_REGEX_CORPUS;
  int files = 0, compared = 0, searched = 0;
  while (dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(std::string(RYXTEXT_REGEX_CORPUS) + "/" + entry->d_name, std::ios::binary);
    std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry->d_name);
    expectEnginesAgree(input, compared, searched);
    ++files;
  }
  closedir(folder);
  EXPECT_GE(files, 10);
  EXPECT_GT(compared, 500);
  EXPECT_GT(searched, 50);
}

}  // namespace
}  // namespace ryx
