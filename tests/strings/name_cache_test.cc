#include "strings/name_cache.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "support/string_values.h"

namespace ryx {
namespace {

using testing_support::textOf;

std::u16string lookUp(NameCache& cache, const std::string& name) {
  const String* made = cache.get(name.data(), static_cast<int32_t>(name.size()));
  EXPECT_NE(made, nullptr);
  return made ? textOf(*made) : u"<null>";
}

TEST(NameCacheTest, TextsAsNewStringFromUtf8MakesThem) {
  static const struct {
    std::string name;
    std::u16string expected;
  } cases[] = {
      {"a", u"a"},
      {"abc", u"abc"},
      {"name", u"name"},
      {"seven77", u"seven77"},
      {"exactly8", u"exactly8"},
      {"a name of twenty-one", u"a name of twenty-one"},
      {std::string(64, 'n'), std::u16string(64, u'n')},  // the longest kept
      {std::string(65, 'n'), std::u16string(65, u'n')},  // made each time
      {"\xC3\xA9l\xC3\xA9ment", u"\u00e9l\u00e9ment"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", u"\u65e5\u672c\u8a9e"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"bad\xFF", u"bad\uFFFD"},  // malformed: repaired, made each time
      {"", u""},
  };
  for (NameCache::Sharing sharing : {NameCache::Sharing::kWhileUnheld, NameCache::Sharing::kAlsoHeld}) {
    NameCache cache(sharing);
    for (int round = 0; round < 2; ++round) {  // made, then found
      for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lookUp(cache, c.name), c.expected);
      }
    }
    EXPECT_EQ(cache.get("", 0)->get(), GetEmptyString());
  }
}

// A string only the cache holds, its text untouched, is handed out again,
// one a caller kept only when the cache shares those; one a caller
// changed never is.
TEST(NameCacheTest, HandsOutAgainOnlyWhatNobodyElseSeesOrChanged) {
  static const struct {
    const char* what;
    bool keep;
    void (*change)(IString* string);
  } cases[] = {
      {"untouched", false, nullptr},
      {"kept", true, nullptr},
      {"upper-cased", false, [](IString* s) { s->toUppercase(); }},
      {"truncated", false, [](IString* s) { s->truncate(2); }},
      {"lengthened", false, [](IString* s) { s->append(u"-and-more-units-than-before", -1); }},
      {"emptied", false, [](IString* s) { s->truncate(0); }},
      {"one unit changed", false, [](IString* s) { (*s->getTextPointer())[3] = u'X'; }},
  };
  for (NameCache::Sharing sharing : {NameCache::Sharing::kWhileUnheld, NameCache::Sharing::kAlsoHeld}) {
    for (const char* name : {"item", "\xC3\xA9l\xC3\xA9ment", "a-member-name-of-forty-bytes-or-so-here!"}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << name << ", " << c.what
                                        << (sharing == NameCache::Sharing::kAlsoHeld ? ", also held" : ""));
        NameCache cache(sharing);
        int32_t length = static_cast<int32_t>(strlen(name));
        const String* first = cache.get(name, length);
        ASSERT_NE(first, nullptr);
        std::u16string text = textOf(*first);
        IString* object = first->get();
        String kept;
        if (c.keep) kept = *first;
        if (c.change) c.change(object);
        const String* again = cache.get(name, length);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(textOf(*again), text);
        bool reused = again->get() == object;
        EXPECT_EQ(reused, (!c.keep || sharing == NameCache::Sharing::kAlsoHeld) && !c.change);
        if (c.keep) {
          EXPECT_EQ(textOf(kept), text) << "the kept one is left alone";
        }
      }
    }
  }
}

// Many names through the slots: every look-up gives its own name's text,
// also for names the hash cannot tell apart by their ends and length.
TEST(NameCacheTest, EveryNameGetsItsOwnText) {
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) names.push_back("field" + std::to_string(i));
  for (char middle = 'a'; middle <= 'z'; ++middle)
    names.push_back(std::string("same-head") + middle + "same-tail");  // equal first and last eight bytes
  NameCache cache(NameCache::Sharing::kAlsoHeld);
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < names.size(); i += (round == 1 ? 7 : 1)) {
      const std::string& name = names[i];
      ASSERT_EQ(lookUp(cache, name), std::u16string(name.begin(), name.end())) << name << " in round " << round;
    }
  }
}

}  // namespace
}  // namespace ryx
