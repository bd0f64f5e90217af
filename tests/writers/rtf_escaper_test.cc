// The RTF escaper: RTF's special characters, line breaks and tabs as
// control words, everything above 127 as a Unicode control word with the
// unsigned unit value, and unescape as the identity.
#include "writers/rtf_escaper.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ref_ptr.h"
#include "support/mixed_text.h"
#include "support/nul_string.h"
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

// U+0000 inside a caller's text is dropped (an RTF reader would take the
// NUL byte for the end) and the text after it kept.
TEST(RtfEscaperTest, TextAfterANulIsEscaped) {
  RefPtr<RtfEscaper> escaper = RefPtr<RtfEscaper>::adopt(RtfEscaper::create());
  ASSERT_TRUE(escaper);
  testing_support::NulString text(std::u16string(u"a\0{b}\0\u00e9", 7));
  String out = stringValue(u"poison");
  EXPECT_EQ(escaper->escape(out, text.value()), kResultOk);
  EXPECT_EQ(textOf(out), u"a\\{b\\}\\u233?");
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

// What escape gives, unit by unit as plainly as possible: the escaper's
// loop scans runs several units at a time and must give exactly these.
std::u16string modelEscape(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    if (unit > 127) {
      std::string digits = std::to_string(unit);
      out += u"\\u";
      out.append(digits.begin(), digits.end());
      out += u'?';
    } else if (unit == u'\\' || unit == u'{' || unit == u'}') {
      out += u'\\';
      out += unit;
    } else if (unit == u'\r' || unit == u'\n') {
      if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u"\\line ";
    } else if (unit == u'\t') {
      out += u"\\tab ";
    } else {
      out += unit;
    }
  }
  return out;
}

TEST(RtfEscaperTest, EveryUnitAtEveryPlaceOfARunMatchesTheModel) {
  RefPtr<RtfEscaper> escaper = RefPtr<RtfEscaper>::adopt(RtfEscaper::create());
  const std::u16string plain = u"abcdefghijklmnopqrstuvwx";
  for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
    // Before, in and after the first run of eight, and alone.
    size_t place = unit % 19;
    std::u16string text = plain.substr(0, place) + static_cast<char16_t>(unit) + plain.substr(place);
    String out = stringValue(u"poison");
    ASSERT_EQ(escaper->escape(out, stringValue(text.c_str())), kResultOk);
    ASSERT_EQ(textOf(out), modelEscape(text)) << "unit " << unit;
  }
}

TEST(RtfEscaperTest, MixedTextsMatchTheModel) {
  static const char16_t specials[] = {u'\\', u'{', u'}', u'\t',  u'\n',  u'\r',  0x01,   0x1F,
                                      0x7F,  0x80, 0xE9, 0x20AC, 0x65E5, 0xD83D, 0xDE00, 0xFFFF};
  RefPtr<RtfEscaper> escaper = RefPtr<RtfEscaper>::adopt(RtfEscaper::create());
  testing_support::MixedTexts texts(54321);
  for (int round = 0; round < 4000; ++round) {
    std::u16string text = texts.next(specials);
    SCOPED_TRACE(testing::Message() << "round " << round);
    String value = stringValue(text.c_str());
    String out = stringValue(u"poison");
    ASSERT_EQ(escaper->escape(out, value), kResultOk);
    EXPECT_EQ(textOf(out), modelEscape(text));
    // As the formatter appends it, after what the line holds.
    LineBuilder line;
    line.ascii("x");
    RtfEscaper::appendEscaped(line, value);
    ASSERT_GE(line.length(), 1);
    EXPECT_EQ(line.units()[0], u'x');
    EXPECT_EQ(std::u16string(line.units() + 1, static_cast<size_t>(line.length() - 1)), modelEscape(text));
  }
}

TEST(RtfEscaperTest, UnescapeGivesTheTextUnchanged) {
  RefPtr<RtfEscaper> escaper = RefPtr<RtfEscaper>::adopt(RtfEscaper::create());
  String out = stringValue(u"poison");
  EXPECT_EQ(escaper->unescape(out, stringValue(u"\\u233?\\{x\\line ")), kResultOk);
  EXPECT_EQ(textOf(out), u"\\u233?\\{x\\line ");
}

}  // namespace
}  // namespace ryx
