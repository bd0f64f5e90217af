#include "strings/name_cache.h"

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "strings/string_units.h"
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

// Names asked for in groups: every string handed out since the last
// startGroup() keeps its place, object and text until the next one, also
// when a group asks for more names than the cache holds (those are made
// apart); a name asked again in its group is the same string, and names
// come back from earlier groups.
TEST(NameCacheTest, APinnedStringStaysUntilTheGroupEnds) {
  std::vector<std::string> pool;
  for (int i = 0; i < 1500; ++i) pool.push_back((i % 5 == 0 ? "\xC3\xA9" : "n") + std::to_string(i));
  pool.push_back(std::string(70, 'l'));  // too long to keep
  pool.push_back("bad\xFF");             // malformed
  static const struct {
    const char* what;
    int32_t groups, perGroup, names;  // names: the first ones of the pool asked for
  } cases[] = {
      {"small groups over few names", 200, 8, 40},
      {"groups over many names", 60, 300, 1502},
      {"groups larger than the cache", 3, 3000, 1502},
  };
  for (NameCache::Sharing sharing : {NameCache::Sharing::kWhileUnheld, NameCache::Sharing::kAlsoHeld}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (sharing == NameCache::Sharing::kAlsoHeld ? ", also held" : ""));
      NameCache cache(sharing);
      std::mt19937 random(7);
      std::unordered_map<std::string, IString*> earlier;  // a name's cached object in an earlier group
      int32_t apartCount = 0, fromEarlier = 0;
      for (int32_t group = 0; group < c.groups; ++group) {
        cache.startGroup();
        struct Handed {
          const String* string;
          IString* object;
          std::u16string text;
        };
        std::vector<Handed> handed;
        std::vector<std::unique_ptr<MadeString>> apart;
        std::unordered_map<std::string, const String*> inGroup;
        for (int32_t i = 0; i < c.perGroup; ++i) {
          const std::string& name = pool[random() % static_cast<uint32_t>(c.names)];
          int32_t length = static_cast<int32_t>(name.size());
          apart.push_back(std::make_unique<MadeString>());
          const String* string = cache.getPinned(name.data(), length, apart.back().get());
          ASSERT_NE(string, nullptr);
          String expected;
          ASSERT_TRUE(newStringFromUtf8(&expected, name.data(), length));
          ASSERT_EQ(textOf(*string), textOf(expected)) << name;
          if (string == apart.back()->get()) {
            ++apartCount;
          } else {
            auto found = inGroup.find(name);
            if (found != inGroup.end()) {
              EXPECT_EQ(found->second, string) << name << " twice in a group";
            }
            inGroup[name] = string;
            auto before = earlier.find(name);
            if (before != earlier.end() && before->second == string->get()) ++fromEarlier;
          }
          handed.push_back({string, string->get(), textOf(*string)});
        }
        for (const Handed& h : handed) {
          ASSERT_EQ(h.string->get(), h.object);
          ASSERT_EQ(textOf(*h.string), h.text);
        }
        for (const auto& [name, string] : inGroup) earlier[name] = string->get();
      }
      EXPECT_GT(fromEarlier, 0);
      if (c.names == 40) {
        EXPECT_EQ(apartCount, 0) << "forty names fit";
      }
      if (c.perGroup > 1024) {
        EXPECT_GT(apartCount, c.perGroup / 2) << "sets whose every slot is pinned";
      }
    }
  }
}

}  // namespace
}  // namespace ryx
