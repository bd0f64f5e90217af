#include "strings/unicode_utilities.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <wctype.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/module.h"
#include "platform/character_table.h"

namespace ryx {
namespace {

// Each test runs in a process of its own, so here the first call races.
TEST(UnicodeUtilitiesTest, FirstCallsFromManyThreadsGetOneInstance) {
  constexpr int kThreads = 8;
  std::atomic<bool> go{false};
  IUnicodeUtilities* seen[kThreads] = {};
  char16_t mapped[kThreads] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load(std::memory_order_acquire)) {
      }
      seen[t] = GetUnicodeUtilities();
      mapped[t] = seen[t]->toUppercase(0x00E9);
    });
  }
  go.store(true, std::memory_order_release);
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(seen[t], GetUnicodeUtilities());
    EXPECT_EQ(mapped[t], 0x00C9);
  }
}

TEST(UnicodeUtilitiesTest, SharedInstanceIsOneBorrowedObject) {
  IUnicodeUtilities* utilities = GetUnicodeUtilities();
  ASSERT_NE(utilities, nullptr);
  EXPECT_EQ(GetUnicodeUtilities(), utilities);
  EXPECT_EQ(unicodeUtilities(), utilities);

  void* out = nullptr;
  ASSERT_EQ(utilities->queryInterface(IUnicodeUtilities::iid, &out), kResultOk);
  EXPECT_EQ(out, utilities);
  EXPECT_EQ(static_cast<IUnknown*>(out)->release(), 1u);  // the query added one reference
  ASSERT_EQ(utilities->queryInterface(IUnknown::iid, &out), kResultOk);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(static_cast<IUnknown*>(out)->release(), 1u);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(utilities->queryInterface(IString::iid, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);

  // A caller releasing the borrowed pointer by mistake does not free it.
  EXPECT_EQ(utilities->release(), 1u);
  EXPECT_TRUE(utilities->isAlpha(u'x'));
}

TEST(UnicodeUtilitiesTest, EdgeUnits) {
  IUnicodeUtilities* u = GetUnicodeUtilities();
  EXPECT_TRUE(u->isASCII(0x7F));
  EXPECT_FALSE(u->isASCII(0x80));
  EXPECT_FALSE(u->isPrintable(0x1F));
  EXPECT_TRUE(u->isPrintable(0x20));
  EXPECT_FALSE(u->isPrintable(0x7F));
  EXPECT_TRUE(u->isPrintable(0x80));  // every unit from 0x80 up
  EXPECT_TRUE(u->isPrintable(0xD800));
  EXPECT_EQ(u->toUppercase(0x00E9), 0x00C9);
  EXPECT_EQ(u->toLowercase(0x0041), 0x0061);
  EXPECT_EQ(u->toUppercase(u'-'), u'-');
  EXPECT_EQ(u->toLowercase(0x65E5), 0x65E5);
  EXPECT_TRUE(u->isWhitespace(0x0009));
  EXPECT_TRUE(u->isWhitespace(0x0020));
  EXPECT_FALSE(u->isWhitespace(u'x'));
  EXPECT_TRUE(u->isDigit(u'7'));
  // The C run-time's "C" table decides outside ASCII: glibc's knows ASCII
  // digits only, Windows' run-time counts U+0661 too.
  EXPECT_EQ(u->isDigit(0x0661), iswdigit(0x0661) != 0);
  EXPECT_TRUE(u->isAlpha(0x00E9));  // letters come from the character tables
  EXPECT_TRUE(u->isAlphaNumeric(0x0661));
  EXPECT_TRUE(u->isUppercase(0x00C9));
  EXPECT_TRUE(u->isLowercase(0x00E9));
  EXPECT_FALSE(u->isAlpha(0xD83D));
  EXPECT_EQ(u->toUppercase(0xD83D), 0xD83D);
}

// The platform class takes exactly the six overridden slots from the
// character tables and keeps the portable answers for the other four.
TEST(UnicodeUtilitiesTest, PlatformSlotsFollowTheCharacterTablesOverTheBmp) {
  IUnicodeUtilities* u = GetUnicodeUtilities();
  for (uint32_t value = 0; value <= 0xFFFF; ++value) {
    char16_t unit = static_cast<char16_t>(value);
    SCOPED_TRACE(value);
    ASSERT_EQ(u->isAlpha(unit), platform::isCharAlpha(unit));
    ASSERT_EQ(u->isAlphaNumeric(unit), platform::isCharAlphaNumeric(unit));
    ASSERT_EQ(u->isLowercase(unit), platform::isCharLower(unit));
    ASSERT_EQ(u->isUppercase(unit), platform::isCharUpper(unit));
    ASSERT_EQ(u->toLowercase(unit), platform::charToLower(unit));
    ASSERT_EQ(u->toUppercase(unit), platform::charToUpper(unit));
    ASSERT_EQ(u->isASCII(unit), value < 0x80);
    // The portable slots: ASCII as the "C" locale has it; above, the C
    // run-time's "C" tables (this process runs in the "C" locale here).
    if (value < 0x80) {
      ASSERT_EQ(u->isWhitespace(unit), value == ' ' || (value >= 9 && value <= 13));
      ASSERT_EQ(u->isDigit(unit), value >= '0' && value <= '9');
    } else {
      ASSERT_EQ(u->isWhitespace(unit), iswspace(unit) != 0);
      ASSERT_EQ(u->isDigit(unit), iswdigit(unit) != 0);
    }
    ASSERT_EQ(u->isPrintable(unit), value >= 0x20 && value != 0x7F);
  }
}

// A portable object of its own (the shared one is the platform class).
class PortableUnicodeUtilities : public UnicodeUtilities {};

TEST(UnicodeUtilitiesTest, PortableClassFollowsTheCLocaleWhateverTheHostSets) {
  auto* portable = new (std::nothrow) PortableUnicodeUtilities;
  ASSERT_NE(portable, nullptr);
  // A host locale with Unicode tables must not leak into the portable slots.
  // Outside ASCII the answers are the C run-time's "C" tables, taken here
  // before the host's locale is set: glibc's know nothing above ASCII,
  // Windows' run-time classifies by Unicode.
  struct Expected {
    bool alpha, alnum, space, lower, upper;
    wint_t toLower, toUpper;
  };
  auto inC = [](char16_t unit) {
    return Expected{iswalpha(unit) != 0, iswalnum(unit) != 0, iswspace(unit) != 0, iswlower(unit) != 0,
                    iswupper(unit) != 0, towlower(unit),      towupper(unit)};
  };
  const Expected accented = inC(0x00E9), ideographicSpace = inC(0x3000);
  const char* previous = setlocale(LC_ALL, nullptr);
  std::string saved = previous ? previous : "C";
  if (!setlocale(LC_ALL, "C.UTF-8")) setlocale(LC_ALL, "");  // Windows has no C.UTF-8: the user's locale
  static const struct {
    char16_t unit;
    bool alpha, alnum, space, digit, lower, upper;
    char16_t toLower, toUpper;
  } cases[] = {
      {u'a', true, true, false, false, true, false, u'a', u'A'},
      {u'Q', true, true, false, false, false, true, u'q', u'Q'},
      {u'4', false, true, false, true, false, false, u'4', u'4'},
      {u'\n', false, false, true, false, false, false, u'\n', u'\n'},
      {0x00E9, false, false, false, false, false, false, 0x00E9, 0x00E9},  // outside the "C" tables
      {0x3000, false, false, false, false, false, false, 0x3000, 0x3000},
  };
  for (auto c : cases) {
    SCOPED_TRACE(static_cast<int>(c.unit));
    if (c.unit >= 0x80) {
      const Expected& e = c.unit == 0x00E9 ? accented : ideographicSpace;
      c.alpha = e.alpha, c.alnum = e.alnum, c.space = e.space, c.lower = e.lower, c.upper = e.upper;
      c.toLower = static_cast<char16_t>(e.toLower), c.toUpper = static_cast<char16_t>(e.toUpper);
    }
    EXPECT_EQ(portable->isAlpha(c.unit), c.alpha);
    EXPECT_EQ(portable->isAlphaNumeric(c.unit), c.alnum);
    EXPECT_EQ(portable->isWhitespace(c.unit), c.space);
    EXPECT_EQ(portable->isDigit(c.unit), c.digit);
    EXPECT_EQ(portable->isLowercase(c.unit), c.lower);
    EXPECT_EQ(portable->isUppercase(c.unit), c.upper);
    EXPECT_EQ(portable->toLowercase(c.unit), c.toLower);
    EXPECT_EQ(portable->toUppercase(c.unit), c.toUpper);
  }
  setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(portable->release(), 0u);
}

TEST(UnicodeUtilitiesTest, TeardownEndsTheInstanceAndALaterCallBuildsItAgain) {
  IUnicodeUtilities* before = GetUnicodeUtilities();
  module::runTeardown();
  IUnicodeUtilities* after = GetUnicodeUtilities();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after, before);  // the same static storage
  EXPECT_EQ(after->toUppercase(u'a'), u'A');
}

}  // namespace
}  // namespace ryx
