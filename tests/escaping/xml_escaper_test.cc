#include "escaping/xml_escaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/ref_ptr.h"
#include "escaping/line_builder.h"
#include "escaping/xml_entities.h"
#include "support/mixed_text.h"
#include "support/nul_string.h"
#include "support/string_values.h"

namespace ryx {
namespace {

using testing_support::stringValue;
using testing_support::textOf;

// A value that escaping must replace: proves the call wrote out.
String poisoned() { return stringValue(u"poison"); }

RefPtr<XmlEscaper> makeEscaper(int32_t options = 0) {
  XmlEscaper* escaper = XmlEscaper::create(options);
  EXPECT_NE(escaper, nullptr);
  return RefPtr<XmlEscaper>::adopt(escaper);
}

TEST(XmlEscaperTest, EscapesMarkupControlsAndExtendedCharacters) {
  static const struct {
    std::u16string text;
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

// What escapeWithin gives, written unit by unit as plainly as possible:
// the escaper's loop scans runs several units at a time and must give
// exactly these units.
std::u16string modelEscape(const std::u16string& text, uint32_t highest, int32_t options) {
  auto number = [](uint32_t value) {
    std::string digits = std::to_string(value);
    std::u16string reference = u"&#";
    reference.append(digits.begin(), digits.end());
    reference += u';';
    return reference;
  };
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    static const struct {
      char16_t unit;
      const char16_t* reference;
    } references[] = {{u'"', u"&quot;"}, {u'&', u"&amp;"},  {u'<', u"&lt;"},  {u'>', u"&gt;"},
                      {u'\n', u"&#10;"}, {u'\r', u"&#13;"}, {u'\t', u"&#9;"}, {0x7F, u"&#127;"}};
    bool referenced = false;
    for (const auto& r : references) {
      if (unit != r.unit) continue;
      out += r.reference;
      referenced = true;
    }
    if (unit == u'\'') {
      out += (options & kXmlEscapeNumericApostrophe) ? u"&#39;" : u"&apos;";
      referenced = true;
    }
    if (referenced) continue;
    static const struct {
      char16_t unit;
      const char16_t* name;
    } extended[] = {{160, u"&nbsp;"}, {169, u"&copy;"}, {174, u"&reg;"}, {8364, u"&euro;"}, {8482, u"&trade;"}};
    bool named = false;
    for (const auto& e : extended) {
      if (unit != e.unit) continue;
      out += (options & kXmlEscapeNumericExtended) || unit > highest ? number(unit) : e.name;
      named = true;
    }
    if (named || unit < 0x20 || (unit >= 0xDC00 && unit <= 0xDFFF) || unit >= 0xFFFE) continue;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        uint32_t codePoint = 0x10000 + ((unit - 0xD800u) << 10) + (text[i + 1] - 0xDC00u);
        out += codePoint > highest ? number(codePoint) : text.substr(i, 2);
        ++i;
      }
      continue;
    }
    if (unit > highest) {
      out += number(unit);
    } else {
      out += unit;
    }
  }
  return out;
}

// Both ways into the loop (a new string, and appended to a line as the
// formatters do) against the model.
void expectModel(XmlEscaper* escaper, const std::u16string& text, uint32_t highest) {
  std::u16string expected = modelEscape(text, highest, escaper->options());
  String value = stringValue(text.c_str());
  String out = poisoned();
  ASSERT_EQ(escaper->escapeWithin(out, value, highest), kResultOk);
  EXPECT_EQ(textOf(out), expected);
  LineBuilder line;
  line.ascii("x");
  escaper->appendEscaped(line, value, highest);
  ASSERT_GE(line.length(), 1);
  EXPECT_EQ(line.units()[0], u'x');
  EXPECT_EQ(std::u16string(line.units() + 1, static_cast<size_t>(line.length() - 1)), expected);
}

TEST(XmlEscaperTest, EveryUnitAtEveryPlaceOfARunMatchesTheModel) {
  static const uint32_t highests[] = {0x7F, 0xFF, kHighestUnicode};
  RefPtr<XmlEscaper> escaper = makeEscaper(kXmlEscapeNumericApostrophe);
  const std::u16string plain = u"abcdefghijklmnopqrstuvwx";
  for (uint32_t highest : highests) {
    for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
      // Before, in and after the first run of eight, and alone.
      size_t place = unit % 19;
      std::u16string text = plain.substr(0, place) + static_cast<char16_t>(unit) + plain.substr(place);
      std::u16string expected = modelEscape(text, highest, escaper->options());
      String out = poisoned();
      ASSERT_EQ(escaper->escapeWithin(out, stringValue(text.c_str()), highest), kResultOk);
      ASSERT_EQ(textOf(out), expected) << "unit " << unit << " highest " << highest;
    }
  }
}

TEST(XmlEscaperTest, MixedTextsMatchTheModel) {
  static const char16_t specials[] = {u'"',   u'&',   u'\'',  u'<',   u'>',   u'\t',  u'\n',  u'\r', 0x01,   0x1F,
                                      0x7F,   0x80,   0xA0,   0xA9,   0xAE,   0xE9,   0xFF,   0x100, 0x20AC, 0x2122,
                                      0x65E5, 0xD83D, 0xDE00, 0xD7FF, 0xE000, 0xFFFD, 0xFFFE, 0xFFFF};
  static const int32_t options[] = {0, kXmlEscapeNumericApostrophe, kXmlEscapeNumericExtended};
  static const uint32_t highests[] = {0x7F, 0xFF, kHighestUnicode};
  testing_support::MixedTexts texts(12345);
  for (int32_t option : options) {
    RefPtr<XmlEscaper> escaper = makeEscaper(option);
    for (int round = 0; round < 2000; ++round) {
      std::u16string text = texts.next(specials);
      for (uint32_t highest : highests) {
        SCOPED_TRACE(testing::Message() << "round " << round << " option " << option << " highest " << highest);
        expectModel(escaper.get(), text, highest);
      }
    }
  }
}

// Calls check(text, piece) with each of the pieces at every place
// of texts from its own length to 40 units, the other units 'a' (so every
// offset against a scan's eight- and sixteen-unit steps), until a check
// fails fatally.
template <size_t N, class Check>
void forEachPlacement(const std::u16string (&pieces)[N], Check check) {
  for (const std::u16string& piece : pieces) {
    for (size_t length = piece.size(); length <= 40; ++length) {
      for (size_t place = 0; place + piece.size() <= length; ++place) {
        std::u16string text(length, u'a');
        text.replace(place, piece.size(), piece);
        SCOPED_TRACE(testing::Message() << "piece " << static_cast<unsigned>(piece[0]) << " length " << length
                                        << " place " << place);
        check(text, piece);
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// The scan that skips plain ASCII eight units at a time (and reads the
// last eight of a text again rather than a short tail) against the path
// that takes every unit on its own: each unit escape treats specially, a
// pair, a pair cut by an 8- or 16-unit boundary and a character above the
// output's highest, at every place of texts from 1 to 40 units.
TEST(XmlEscaperTest, ScanningAgreesWithTheUnitByUnitPath) {
  static const std::u16string pieces[] = {
      u"\"",
      u"&",
      u"'",
      u"<",
      u">",
      u"\t",
      u"\n",
      u"\r",
      u"\u0001",
      u"\u007f",
      u"\u0080",
      u"\u00a0",
      u"\u00e9",
      u"\u0100",
      u"\u20ac",
      u"\u8000",
      u"\uffff",
      std::u16string(u"\xd83d\xde00"),
      std::u16string(u"\xd83d"),
      std::u16string(u"\xde00"),
      std::u16string(u"\xde00\xd83d"),
  };
  static const uint32_t highests[] = {0x7F, 0xFF, kHighestUnicode};
  RefPtr<XmlEscaper> escaper = makeEscaper(kXmlEscapeNumericExtended);
  forEachPlacement(pieces, [&](const std::u16string& text, const std::u16string&) {
    String value = stringValue(text.c_str());
    for (uint32_t highest : highests) {
      LineBuilder scanned, single;
      escaper->appendEscaped(scanned, value, highest);
      escaper->appendEscapedUnitByUnit(single, value, highest);
      ASSERT_EQ(std::u16string(scanned.units(), static_cast<size_t>(scanned.length())),
                std::u16string(single.units(), static_cast<size_t>(single.length())))
          << "highest " << highest;
      ASSERT_EQ(std::u16string(single.units(), static_cast<size_t>(single.length())),
                modelEscape(text, highest, escaper->options()));
    }
  });
}

// The UTF-8 bytes of units, a pair as one code point and a lone half as
// its own three bytes (the UTF-8 encoder's rule).
std::string utf8Model(const std::u16string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      bytes += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      bytes += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      bytes += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
  }
  return bytes;
}

// The UTF-8 forms against the UTF-16 ones: copyUnitsAsUtf8 (the tags'
// names) and escapeIntoUtf8 (their text) write the UTF-8 of what
// copyUnitsExactly and escapeInto write, with the right counts of units,
// code points and pairs, and nothing past the bytes they report: each unit
// escape treats specially, non-ASCII of each width, pairs, pairs cut by a
// 4-, 8- or 16-unit boundary and lone halves, at every place of texts from
// 1 to 40 units.
TEST(XmlEscaperTest, Utf8FormsAreTheUtf8OfTheUnits) {
  static const std::u16string pieces[] = {
      u"\"",
      u"&",
      u"'",
      u"<",
      u">",
      u"\t",
      u"\n",
      u"\r",
      u"\u0001",
      u"\u007f",
      u"\u0080",
      u"\u00a0",
      u"\u00e9",
      u"\u07ff",
      u"\u0800",
      u"\u20ac",
      u"\u2122",
      u"\uffff",
      std::u16string(u"\xd83d\xde00"),
      std::u16string(u"\xdbff\xdfff"),
      std::u16string(u"\xd83d"),
      std::u16string(u"\xde00"),
      std::u16string(u"\xde00\xd83d"),
  };
  static const uint32_t highests[] = {0x7F, 0xFF, kHighestUnicode};
  RefPtr<XmlEscaper> escaper = makeEscaper(kXmlEscapeNumericExtended);
  forEachPlacement(pieces, [&](const std::u16string& text, const std::u16string& piece) {
    const size_t length = text.size();
    const int32_t count = static_cast<int32_t>(length);
    // Poisoned bytes after the room a call may use show what it wrote.
    std::string out(8 * length + 16, '\xAA');
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out.data());
    int32_t pairs = 0;
    const int32_t size = copyUnitsAsUtf8(bytes, text.data(), count, &pairs);
    ASSERT_EQ(out.substr(0, static_cast<size_t>(size)), utf8Model(text));
    ASSERT_EQ(out[static_cast<size_t>(size)], '\xAA');
    ASSERT_EQ(pairs, piece.size() == 2 && piece[0] < 0xDC00 ? 1 : 0);
    for (uint32_t highest : highests) {
      std::u16string units(8 * length, u'\0');
      char16_t* end = escaper->escapeInto(units.data(), text.data(), count, highest);
      units.resize(static_cast<size_t>(end - units.data()));
      std::fill(out.begin(), out.end(), '\xAA');
      Utf8Escaped escaped = escaper->escapeIntoUtf8(bytes, text.data(), count, highest);
      const size_t written = static_cast<size_t>(escaped.end - bytes);
      ASSERT_EQ(out.substr(0, written), utf8Model(units)) << "highest " << highest;
      ASSERT_EQ(out[written], '\xAA');
      ASSERT_LE(written, 8 * length);
      EXPECT_EQ(escaped.units, static_cast<int32_t>(units.size()));
      int32_t codePoints = 0;
      for (size_t i = 0; i < written; ++i) codePoints += (bytes[i] & 0xC0) != 0x80;
      EXPECT_EQ(escaped.codePoints, codePoints);
    }
  });
}

TEST(XmlEscaperTest, UnchangedTextSharesTheObject) {
  RefPtr<XmlEscaper> escaper = makeEscaper();
  String text = stringValue(u"nothing to escape");
  String out = poisoned();
  EXPECT_EQ(escaper->escape(out, text), kResultOk);
  EXPECT_EQ(out.get(), text.get());
  EXPECT_EQ(escaper->unescape(out, text), kResultOk);
  EXPECT_EQ(out.get(), text.get());
}

TEST(XmlEscaperTest, OutAndTextMayBeTheSameValue) {
  RefPtr<XmlEscaper> escaper = makeEscaper();
  String value = stringValue(u"<a>");
  EXPECT_EQ(escaper->escape(value, value), kResultOk);
  EXPECT_EQ(textOf(value), u"&lt;a&gt;");
  EXPECT_EQ(escaper->unescape(value, value), kResultOk);
  EXPECT_EQ(textOf(value), u"<a>");
}

TEST(XmlEscaperTest, EscapesToAsciiReferences) {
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
    EXPECT_STREQ(out.text() ? out.text() : "", c.escaped ? c.escaped : "");
  }
}

// U+0000 inside a text (a caller's string counts it): escape drops it and
// goes on, escapeToCString writes it as a reference; the text after it is
// never lost, on the scanning path (a long run) nor on the short one.
TEST(XmlEscaperTest, TextAfterANulIsEscaped) {
  std::u16string run(40, u'x');
  static const struct {
    std::u16string text;
    std::u16string escaped;
    const char* ascii;
  } cases[] = {
      {std::u16string(u"a\0<b", 4), u"a&lt;b", "a&#0;&lt;b"},
      {std::u16string(u"\0\0", 2), u"", "&#0;&#0;"},
      {std::u16string(u"\0plain", 6), u"plain", "&#0;plain"},
      {std::u16string(u"\u00e9\0\u00e9", 3), u"\u00e9\u00e9", "&#233;&#0;&#233;"},
  };
  RefPtr<XmlEscaper> escaper = makeEscaper();
  for (const auto& c : cases) {
    for (const std::u16string& text : {c.text, run + c.text + run}) {
      SCOPED_TRACE(text.size());
      bool long_ = text.size() > c.text.size();
      testing_support::NulString string(text);
      String out = poisoned();
      EXPECT_EQ(escaper->escape(out, string.value()), kResultOk);
      EXPECT_EQ(textOf(out), long_ ? run + c.escaped + run : c.escaped);
      LineBuilder line;
      escaper->appendEscaped(line, string.value(), kHighestUnicode);
      EXPECT_EQ(std::u16string(line.units(), static_cast<size_t>(line.length())),
                long_ ? run + c.escaped + run : c.escaped);
      CString ascii("poison");
      EXPECT_EQ(escaper->escapeToCString(ascii, string.value()), kResultOk);
      std::string runText(run.begin(), run.end());
      EXPECT_EQ(std::string(ascii.text()), long_ ? runText + c.ascii + runText : std::string(c.ascii));
    }
  }
}

TEST(XmlEscaperTest, Unescapes) {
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

TEST(XmlEntitiesTest, DeclarationTextFollowsTheExtendedTable) {
  std::string crlf(xmlEntityDeclarations(), static_cast<size_t>(xmlEntityDeclarationsLength()));
  EXPECT_EQ(crlf,
            "<!ENTITY tab \"&#9;\">\r\n<!ENTITY nl \"&#10;\">\r\n<!ENTITY cr \"&#13;\">\r\n"
            "<!ENTITY nbsp \"&#160;\">\r\n<!ENTITY copy \"&#169;\">\r\n<!ENTITY reg \"&#174;\">\r\n"
            "<!ENTITY euro \"&#8364;\">\r\n<!ENTITY trade \"&#8482;\">\r\n");
  static const struct {
    LineFormat format;
    const char* lineEnd;
  } formats[] = {{kLineFormatNone, "\n"}, {kLineFormatCR, "\r"}, {kLineFormatLF, "\n"}, {7, "\n"}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.format);
    String text;
    ASSERT_EQ(appendXmlEntityDeclarations(text, f.format), kResultOk);
    std::u16string expected;
    for (char c : crlf) {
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
