// Utf8Argument: a String's text as UTF-8 for one call, in its inline room or
// a heap block, with the bytes of IString::toCString('UTF8').
#include "regex/utf8_argument.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "support/string_values.h"

namespace ryx {
namespace {

TEST(Utf8ArgumentTest, TheMostBytesAUnitFitEitherSideOfTheInlineRoom) {
  // Three bytes a unit is the most (a BMP character, or a lone surrogate
  // as U+FFFD); a pair takes four bytes for two units.
  constexpr size_t kUnitsInline = (Utf8Argument::kInlineBytes - 1) / utf8::kMostBytesPerUnit;
  static const struct {
    const char16_t* unit;
    size_t bytesPerUnit;
  } cases[] = {
      {u"\u65e5", 3},
      {u"\xd800", 3},
      {u"\U0001F600", 2},
      {u"a", 1},
  };
  for (const auto& c : cases) {
    for (size_t units : {kUnitsInline - 1, kUnitsInline, kUnitsInline + 1, 3 * kUnitsInline}) {
      std::u16string text;
      while (text.size() < units) text += c.unit;
      SCOPED_TRACE(testing::Message() << "unit " << (&c - cases) << ", " << text.size() << " units");
      String value = testing_support::stringValue(text.c_str());
      Utf8Argument argument(&value);
      ASSERT_NE(argument.text(), nullptr);
      EXPECT_EQ(argument.length(), text.size() * c.bytesPerUnit);
      std::string expected(argument.length() + 1, '\x7f');
      ASSERT_EQ(value->toCString(kEncodingUtf8, expected.data(), static_cast<int32_t>(expected.size())), kResultOk);
      EXPECT_EQ(strlen(argument.text()), argument.length());
      EXPECT_STREQ(argument.text(), expected.c_str());
    }
  }
}

TEST(Utf8ArgumentTest, NullAndEmptyAreTheEmptyText) {
  Utf8Argument none(nullptr);
  ASSERT_NE(none.text(), nullptr);
  EXPECT_STREQ(none.text(), "");
  String empty;
  Utf8Argument fromEmpty(&empty);
  ASSERT_NE(fromEmpty.text(), nullptr);
  EXPECT_EQ(fromEmpty.length(), 0u);
}

}  // namespace
}  // namespace ryx
