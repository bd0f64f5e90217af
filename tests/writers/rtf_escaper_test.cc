// The RTF escaper: RTF's special characters, line breaks and tabs as
// control words, everything above 127 as a Unicode control word with the
// unsigned unit value, and unescape as the identity.
#include "writers/rtf_escaper.h"

#include <gtest/gtest.h>

#include "core/ref_ptr.h"
#include "support/string_values.h"

namespace ryx {
namespace {

using testing_support::stringValue;
using testing_support::textOf;

TEST(RtfEscaperTest, Escape) {
  static const struct {
    const char16_t* text;
    const char16_t* expected;
    const char* ascii;
  } cases[] = {
      {u"", u"", ""},
      {u"plain text 123", u"plain text 123", "plain text 123"},
      {u"{a}\\b", u"\\{a\\}\\\\b", "\\{a\\}\\\\b"},
      {u"\u00e9", u"\\u233?", "\\u233?"},
      {u"\u20ac", u"\\u8364?", "\\u8364?"},
      {u"\uFFFD", u"\\u65533?", "\\u65533?"},
      // Each half of a pair on its own, both above 32767 and unsigned.
      {u"\U0001F600", u"\\u55357?\\u56832?", "\\u55357?\\u56832?"},
      {u"\u65e5\u672c", u"\\u26085?\\u26412?", "\\u26085?\\u26412?"},
      {u"a\nb", u"a\\line b", "a\\line b"},
      {u"a\r\nb", u"a\\line b", "a\\line b"},
      {u"a\rb", u"a\\line b", "a\\line b"},
      {u"a\n\nb", u"a\\line \\line b", "a\\line \\line b"},
      {u"\r\r\n", u"\\line \\line ", "\\line \\line "},
      {u"a\tb", u"a\\tab b", "a\\tab b"},
      {u"\x7f\x01", u"\x7f\x01", "\x7f\x01"},
  };
  RefPtr<RtfEscaper> escaper = RefPtr<RtfEscaper>::adopt(RtfEscaper::create());
  ASSERT_TRUE(escaper);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ascii);
    String out = stringValue(u"poison");
    EXPECT_EQ(escaper->escape(out, stringValue(c.text)), kResultOk);
    EXPECT_EQ(textOf(out), c.expected);
    CString ascii("poison");
    EXPECT_EQ(escaper->escapeToCString(ascii, stringValue(c.text)), kResultOk);
    EXPECT_STREQ(ascii.text() ? ascii.text() : "", c.ascii);
  }
}

// Longer than the 512-unit block the plain units are gathered in.
TEST(RtfEscaperTest, LongTextInBlocks) {
  std::u16string text, expected;
  for (int i = 0; i < 700; ++i) {
    text += u"ab{";
    expected += u"ab\\{";
  }
  RefPtr<RtfEscaper> escaper = RefPtr<RtfEscaper>::adopt(RtfEscaper::create());
  String value = stringValue(text.c_str());
  // The input may be the output.
  EXPECT_EQ(escaper->escape(value, value), kResultOk);
  EXPECT_EQ(textOf(value), expected);
}

TEST(RtfEscaperTest, UnescapeGivesTheTextUnchanged) {
  RefPtr<RtfEscaper> escaper = RefPtr<RtfEscaper>::adopt(RtfEscaper::create());
  String out = stringValue(u"poison");
  EXPECT_EQ(escaper->unescape(out, stringValue(u"\\u233?\\{x\\line ")), kResultOk);
  EXPECT_EQ(textOf(out), u"\\u233?\\{x\\line ");
}

}  // namespace
}  // namespace ryx
