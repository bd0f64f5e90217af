#include "xml/xml_escaper.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ref_ptr.h"
#include "support/heap_faults.h"
#include "support/string_values.h"
#include "xml/xml_entities.h"

namespace ryx {
namespace {

using testing_support::stringValue;
using testing_support::textOf;

// A value that escaping must replace: proves the call wrote out.
String poisoned() { return stringValue(u"poison"); }

RefPtr<XmlEscaper> makeEscaper(int32_t options = 0) {
  XmlEscaper* escaper = XmlEscaper::create(options);
  // EXPECT and not ASSERT: gtest's ASSERT returns without a value, which this function cannot.
  EXPECT_NE(escaper, nullptr);
  return RefPtr<XmlEscaper>::adopt(escaper);
}

TEST(XmlEscaperTest, EscapesMarkupControlsAndExtendedCharacters) {
  static const struct {
    // Where a hexadecimal escape is followed by b, the literal is split: \xd800b would be read as
    // one number.
    std::u16string text;
    // Controls other than tab, LF and CR are dropped, and so are halves of a pair without their
    // partner; a whole pair passes unchanged.
    std::u16string escaped;
  } cases[] = {
      {u"", u""},
      {u"plain text", u"plain text"},
      {u"a<b&c\"d", u"a&lt;b&amp;c&quot;d"},
      {u"'>'", u"&apos;&gt;&apos;"},
      {u"\t\n\r", u"&#9;&#10;&#13;"},
      {u"\u00a0\u00a9\u00ae\u20ac\u2122", u"&nbsp;&copy;&reg;&euro;&trade;"},
      {u"x\u0001y\u001fz", u"xyz"},
      {u"\u00e9\u4e2d", u"\u00e9\u4e2d"},
      {u"\U0001F600", u"\U0001F600"},
      // Not XML characters: dropped.
      {u"a\ufffeb\uffffc", u"abc"},
      {std::u16string(u"a\xd800"
                      u"b"),
       u"ab"},
      {std::u16string(u"a\xdc00"
                      u"b"),
       u"ab"},
      {std::u16string(u"\xd800"), u""},
      {std::u16string(u"\xdc00\xd800"), u""},
  };
  RefPtr<XmlEscaper> escaper = makeEscaper();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    String out = poisoned();
    EXPECT_EQ(escaper->escape(out, stringValue(c.text.c_str())), kResultOk);
    EXPECT_EQ(textOf(out), c.escaped);
  }
}

TEST(XmlEscaperTest, EmptyTextGivesEmptyResults) {
  // (A String's text ends at its first NUL, so U+0000 never reaches the
  // escaper from a value.)
  RefPtr<XmlEscaper> escaper = makeEscaper();
  String out = poisoned();
  EXPECT_EQ(escaper->escape(out, String()), kResultOk);
  EXPECT_EQ(textOf(out), u"");
  // Set again because escape has emptied it; an unescape that wrote nothing would pass unseen.
  out = poisoned();
  EXPECT_EQ(escaper->unescape(out, String()), kResultOk);
  EXPECT_EQ(textOf(out), u"");
  CString key("poison");
  EXPECT_EQ(escaper->escapeToCString(key, String()), kResultOk);
  EXPECT_TRUE(key.isEmpty());
}

TEST(XmlEscaperTest, OptionsAndOutputLimitGiveNumericReferences) {
  static const struct {
    int32_t options;
    // The highest character the output can hold. With 0xFF, U+00E9 (233) stays and U+0100 (256)
    // becomes &#256;. U+00A0 (160) keeps its name at 0xFF but is &#160; at 0x7F: a name is used
    // only for a character that would itself fit.
    uint32_t highest;
    std::u16string text;
    std::u16string escaped;
  } cases[] = {
      {kXmlEscapeNumericExtended, kHighestUnicode, u"\u00a0\u20ac&", u"&#160;&#8364;&amp;"},
      {kXmlEscapeNumericApostrophe, kHighestUnicode, u"it's", u"it&#39;s"},
      {0, 0x7F, u"caf\u00e9 \u00a0", u"caf&#233; &#160;"},
      {0, 0xFF, u"caf\u00e9 \u0100 \u00a0", u"caf\u00e9 &#256; &nbsp;"},
      {0, 0xFF, u"\U0001F600!", u"&#128512;!"},
      {0, 0x7F, std::u16string(u"\xd800!"), u"!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    RefPtr<XmlEscaper> escaper = makeEscaper(c.options);
    String out = poisoned();
    EXPECT_EQ(escaper->escapeWithin(out, stringValue(c.text.c_str()), c.highest), kResultOk);
    EXPECT_EQ(textOf(out), c.escaped);
  }
}

TEST(XmlEscaperTest, UnchangedTextSharesTheObject) {
  RefPtr<XmlEscaper> escaper = makeEscaper();
  String text = stringValue(u"nothing to escape");
  String out = poisoned();
  EXPECT_EQ(escaper->escape(out, text), kResultOk);
  // The same object, not an equal copy: text without anything to change costs no new string.
  EXPECT_EQ(out.get(), text.get());
  EXPECT_EQ(escaper->unescape(out, text), kResultOk);
  EXPECT_EQ(out.get(), text.get());
}

TEST(XmlEscaperTest, OutAndTextMayBeTheSameValue) {
  RefPtr<XmlEscaper> escaper = makeEscaper();
  String value = stringValue(u"<a>");
  // The result grows from 3 units to 9 while its source is the same variable, so out may be
  // replaced only when the text has been read.
  EXPECT_EQ(escaper->escape(value, value), kResultOk);
  EXPECT_EQ(textOf(value), u"&lt;a&gt;");
  EXPECT_EQ(escaper->unescape(value, value), kResultOk);
  EXPECT_EQ(textOf(value), u"<a>");
}

TEST(XmlEscaperTest, EscapesToAsciiReferences) {
  // Each UTF-16 unit is numbered by itself: U+1F600 gives two references, 55357 for D83D and 56832
  // for DE00, where escapeWithin gives &#128512;. Names stay, as they are ASCII.
  static const struct {
    std::u16string text;
    const char* escaped;
  } cases[] = {
      {u"", nullptr},
      {u"key", "key"},
      {u"a<b", "a&lt;b"},
      {u"\u00e9", "&#233;"},
      {u"\t\u007f", "&#9;&#127;"},
      {u"\u00a0", "&nbsp;"},
      {u"\U0001F600", "&#55357;&#56832;"},
  };
  RefPtr<XmlEscaper> escaper = makeEscaper();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    CString out("poison");
    EXPECT_EQ(escaper->escapeToCString(out, stringValue(c.text.c_str())), kResultOk);
    // Empty text may give a null pointer, which EXPECT_STREQ does not take as equal to "".
    EXPECT_STREQ(out.text() ? out.text() : "", c.escaped ? c.escaped : "");
  }
}

TEST(XmlEscaperTest, Unescapes) {
  // A known name needs no semicolon, but letter case counts. An unknown one is dropped with its
  // semicolon and stays as text without it: &nosuch; goes, AT&T rocks stays. Digits are read up to
  // the first other character, so &#65abc; is A; 1114112 is 0x110000, one past the last character.
  static const struct {
    std::u16string text;
    std::u16string unescaped;
  } cases[] = {
      {u"", u""},
      {u"&#233;&amp;&nosuch;x", u"\u00e9&x"},
      {u"&euro;", u"\u20ac"},
      {u"&lt;&gt;&quot;&apos;", u"<>\"'"},
      {u"&tab;&nl;&cr;&nbsp;&copy;&reg;&trade;", u"\t\n\r\u00a0\u00a9\u00ae\u2122"},
      {u"a&lt", u"a<"},
      {u"&AMP;", u""},
      // Numeric references: decimal and hexadecimal, pairs above U+FFFF.
      {u"&#65;&#x41;&#X42;&#x1F600;&#128512;", u"AAB\U0001F600\U0001F600"},
      {u"&#55357;&#56832;", u"\U0001F600"},
      {u"&#55357;x&#56832;&#55357;", u"x"},  // halves on their own are not characters
      {u"&#xD83D;&#xDE00;", u"\U0001F600"},
      // Nothing XML cannot hold, and no overflow.
      {u"a&#0;b&#-65;c&#1114112;d&#99999999999999999999;e&#xD800;f", u"abcdef"},
      {u"&#;&#x;&#z;", u""},
      {u"&#65abc;", u"A"},
      // "&" that starts no reference is text.
      {u"Fish & Chips; x", u"Fish & Chips; x"},
      {u"a&", u"a&"},
      {u"&&amp;", u"&&"},
      {u"AT&T rocks", u"AT&T rocks"},
      {u"a &lt b", u"a < b"},
  };
  RefPtr<XmlEscaper> escaper = makeEscaper();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    String out = poisoned();
    EXPECT_EQ(escaper->unescape(out, stringValue(c.text.c_str())), kResultOk);
    EXPECT_EQ(textOf(out), c.unescaped);
  }
}

TEST(XmlEscaperTest, KeyFormReadsBackToTheSameText) {
  static const char16_t* const texts[] = {u"plain", u"<&>\"'", u"\t\n\r", u"caf\u00e9 \u00a0\u20ac", u"\U0001F600x"};
  RefPtr<XmlEscaper> escaper = makeEscaper();
  for (const char16_t* text : texts) {
    CString key;
    ASSERT_EQ(escaper->escapeToCString(key, stringValue(text)), kResultOk);
    String back = poisoned();
    String keyText;
    // The key is pure ASCII, so this encoding loses nothing. For the emoji, unescape must join two
    // references into one pair.
    ASSERT_EQ(keyText.appendCString(kEncodingAscii, key.text()), kResultOk);
    EXPECT_EQ(escaper->unescape(back, keyText), kResultOk);
    EXPECT_EQ(textOf(back), std::u16string(text));
  }
}

TEST(XmlEscaperTest, EscapedTextReadsBackToItsXmlCharacters) {
  RefPtr<XmlEscaper> escaper = makeEscaper();
  String text = stringValue(u"<a href=\"x\">&\t\u00a0\u20ac\U0001F600</a>");
  String escaped, back;
  ASSERT_EQ(escaper->escape(escaped, text), kResultOk);
  ASSERT_EQ(escaper->unescape(back, escaped), kResultOk);
  EXPECT_EQ(textOf(back), textOf(text));
}

TEST(XmlEscaperTest, OutOfMemoryLeavesOutUnchanged) {
  String text = stringValue(u"a<b \u00e9\u00a0 long enough to need a block of its own");
  RefPtr<XmlEscaper> escaper = makeEscaper();
  String poison = poisoned();
  String references = stringValue(u"&lt;&#233;");
  testing_support::forEachAllocationFailure([&] {
    String out = poison;
    CString key("poison");
    tresult escaped = escaper->escape(out, text);
    EXPECT_TRUE(escaped == kResultOk || escaped == kOutOfMemory);
    // On failure out still has its old text: the result must be complete before it is stored.
    if (escaped != kResultOk) {
      EXPECT_EQ(textOf(out), u"poison");
    }
    tresult keyed = escaper->escapeToCString(key, text);
    EXPECT_TRUE(keyed == kResultOk || keyed == kOutOfMemory);
    if (keyed != kResultOk) {
      EXPECT_STREQ(key.text(), "poison");
    }
    String back = poison;
    tresult unescaped = escaper->unescape(back, references);
    if (unescaped != kResultOk) {
      EXPECT_EQ(textOf(back), u"poison");
    }
    // A pass without a failed allocation must give the right texts: U+00E9 stays in the string and
    // is &#233; in the ASCII key.
    if (!ryx::heap::faults::failed()) {
      EXPECT_EQ(textOf(out), u"a&lt;b \u00e9&nbsp; long enough to need a block of its own");
      EXPECT_STREQ(key.text(), "a&lt;b &#233;&nbsp; long enough to need a block of its own");
      EXPECT_EQ(textOf(back), u"<\u00e9");
    }
    testing_support::admitTheRest();
  });
}

TEST(XmlEntitiesTest, DeclarationTextFollowsTheExtendedTable) {
  std::string crlf(xmlEntityDeclarations(), static_cast<size_t>(xmlEntityDeclarationsLength()));
  EXPECT_EQ(crlf,
            "<!ENTITY tab \"&#9;\">\r\n<!ENTITY nl \"&#10;\">\r\n<!ENTITY cr \"&#13;\">\r\n"
            "<!ENTITY nbsp \"&#160;\">\r\n<!ENTITY copy \"&#169;\">\r\n<!ENTITY reg \"&#174;\">\r\n"
            "<!ENTITY euro \"&#8364;\">\r\n<!ENTITY trade \"&#8482;\">\r\n");
  static const struct {
    // An unknown format, 7, and kLineFormatNone both fall back to LF. CRLF is the form compared
    // above.
    LineFormat format;
    const char* lineEnd;
  } formats[] = {{kLineFormatNone, "\n"}, {kLineFormatCR, "\r"}, {kLineFormatLF, "\n"}, {7, "\n"}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.format);
    String text;
    ASSERT_EQ(appendXmlEntityDeclarations(text, f.format), kResultOk);
    std::u16string expected;
    for (char c : crlf) {
      // The CRLF text serves as the pattern: CR is dropped and each LF replaced by the wanted line
      // end.
      if (c == '\r') continue;
      if (c == '\n') {
        for (const char* e = f.lineEnd; *e; ++e) expected += static_cast<char16_t>(*e);
      } else {
        expected += static_cast<char16_t>(c);
      }
    }
    EXPECT_EQ(textOf(text), expected);
  }
}

}  // namespace
}  // namespace ryx
