/*
 * Checks the conversion of wide text to UTF-16 in its two-step use: a call without a buffer gives
 * the unit count, and a second call fills the buffer and must return the same count. Further calls
 * cover invalid values, capacities that are too small or negative, and null text.
 */
#include "platform/platform_string.h"

#include <gtest/gtest.h>

#include <string>

namespace ryx::platform {
namespace {

TEST(PlatformStringTest, WideStringsBecomeUtf16) {
  static const struct {
    const wchar_t* text;
    std::u16string expected;
  } cases[] = {
      {L"abc", u"abc"},
      {L"", u""},
      {L"\u00e9\U0001F600", u"\u00e9\U0001F600"},
      {L"\U0010FFFF", u"\U0010FFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    int32_t needed = wideStringToUtf16(c.text, nullptr, 0);
    EXPECT_EQ(needed, static_cast<int32_t>(c.expected.size()));
    char16_t out[8];
    // The filler occurs in no expected text, so a write past the counted units shows. The longest
    // case has 3 units, which keeps out[needed] inside the array.
    for (auto& unit : out) unit = 0x5555;
    EXPECT_EQ(wideStringToUtf16(c.text, out, 8), needed);
    EXPECT_EQ(std::u16string(out, needed), c.expected);
    EXPECT_EQ(out[needed], 0x5555);  // no NUL appended
  }
  // Values that are no scalar value become U+FFFD.
  const wchar_t invalid[] = {0xD800, 0x110000, static_cast<wchar_t>(-1), L'x', 0};
  char16_t out[8];
  ASSERT_EQ(wideStringToUtf16(invalid, out, 8), 4);
  EXPECT_EQ(std::u16string(out, 4), u"\ufffd\ufffd\ufffdx");
  EXPECT_EQ(wideStringToUtf16(L"\U0001F600", out, 1), -1);  // a pair needs two units
  EXPECT_EQ(wideStringToUtf16(L"abc", out, 2), -1);
  EXPECT_EQ(wideStringToUtf16(L"abc", out, -1), -1);
  EXPECT_EQ(wideStringToUtf16(nullptr, out, 8), 0);
}

}  // namespace
}  // namespace ryx::platform
