#include "xml/xml_parser.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "core/ref_ptr.h"
#include "support/memory_stream.h"
#include "support/string_values.h"
#include "support/xml_recorder.h"
#include "xml/xmllint.h"

namespace ryx {
namespace {

using testing_support::LexicalXmlRecorder;
using testing_support::MemoryStream;
using testing_support::XmlRecorder;

RefPtr<IXmlParser> newParser(bool namespaces = false) {
  IXmlParser* parser = CreateXmlParser(namespaces);
  EXPECT_NE(parser, nullptr);
  return RefPtr<IXmlParser>::adopt(parser);
}

RefPtr<XmlRecorder> newRecorder() { return RefPtr<XmlRecorder>::adopt(new XmlRecorder); }

std::string messageOf(IXmlParser* parser) {
  // The reference is into the parser, so the text is copied while the parser is alive.
  const String& message = parser->getErrorMessage();
  return testing_support::shown(message);
}

struct Outcome {
  tresult result;
  // One line for each event, with tabs, line feeds and quotes inside values shown as escapes.
  std::string log;
  std::string message;
};

// Parses `document` with a fresh parser and recorder, the stream handing
// out at most `chunk` bytes per read (0: all it has).
Outcome parseDocument(const std::string& document, bool namespaces = false, int32_t chunk = 0) {
  RefPtr<IXmlParser> parser = newParser(namespaces);
  RefPtr<XmlRecorder> recorder = newRecorder();
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(document));
  stream->setMaxChunk(chunk);
  parser->setHandler(recorder.get());
  tresult result = parser->parse(stream.get());
  return {result, recorder->log(), messageOf(parser.get())};
}

constexpr const char* kMessageStart = "An XML Reading Error occured in Line ";

TEST(XmlParserTest, ReportsEveryEventInOrder) {
  static const struct {
    const char* document;
    const char* log;
  } cases[] = {
      {"<a/>", "start a\nend a\n"},
      {"<?xml version=\"1.0\"?><a x=\"1\" y='2'>t<b/>u</a>",
       "start a x=\"1\" y=\"2\"\ntext \"t\"\nstart b\nend b\ntext \"u\"\nend a\n"},
      {"<a>&lt;&gt;&amp;&quot;&apos;&#233;&#x1F600;</a>", "start a\ntext \"<>&\\\"'\u00e9\U0001F600\"\nend a\n"},
      // The built-in entities need no declaration.
      {"<a>&nbsp;&euro;&copy;&reg;&trade;&tab;&nl;&cr;</a>",
       "start a\ntext \"\u00a0\u20ac\u00a9\u00ae\u2122\\t\\n\\r\"\nend a\n"},
      {"<a><![CDATA[<x> & ]]></a>", "start a\ntext \"<x> & \"\nend a\n"},
      {"<!-- c --><?pi some data?><a/>", "pi pi \"some data\"\nstart a\nend a\n"},
      {"<a>\r\n</a>", "start a\ntext \"\\n\"\nend a\n"},
      {"<x:a xmlns:x=\"urn:t\" x:b=\"1\"/>", "start x:a xmlns:x=\"urn:t\" x:b=\"1\"\nend x:a\n"},
      // A document type with an external identifier: never fetched, and
      // its entities are the built-in set.
      {"<!DOCTYPE a SYSTEM \"/nonexistent/a.dtd\"><a>&nbsp;</a>", "start a\ntext \"\u00a0\"\nend a\n"},
      {"<!DOCTYPE a [<!ENTITY e \"v&amp;\">]><a>&e;</a>", "start a\ntext \"v&\"\nend a\n"},
      // Attribute values are normalised as XML says.
      {"<a v=\"x&#10;y\tz\r\nw\"/>", "start a v=\"x\\ny z w\"\nend a\n"},
      // Entities in attribute values, declared or built in.
      {"<!DOCTYPE a [<!ENTITY e \"v&f;\"><!ENTITY f \"&#38;#38;\">]><a b=\"&e;&nbsp;&amp;&#38;\" c='&euro;'/>",
       "start a b=\"v&\u00a0&&\" c=\"\u20ac\"\nend a\n"},
  };
  for (const auto& c : cases) {
    for (int32_t chunk : {0, 1, 7}) {
      SCOPED_TRACE(testing::Message() << c.document << " chunk " << chunk);
      Outcome outcome = parseDocument(c.document, false, chunk);
      EXPECT_EQ(outcome.result, kResultOk);
      EXPECT_EQ(outcome.log, c.log);
      EXPECT_EQ(outcome.message, "");
    }
  }
}

TEST(XmlParserTest, ReadsTheEncodingsExpatKnows) {
  std::u16string text = u"<a>\u00e9\u20ac</a>";
  // Takes the units in the machine's own order, so le is little-endian only on such a machine; be
  // is put together by hand and is not affected: U+20AC gives 20 AC.
  std::string le = "\xFF\xFE" + std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  std::string be = "\xFE\xFF";
  for (char16_t unit : text) {
    be += static_cast<char>(unit >> 8);
    be += static_cast<char>(unit & 0xFF);
  }
  // Without the mark only the bytes 3C 00 of the first '<' tell the encoding.
  std::string leWithoutMark = le.substr(2);
  static const char* const expected = "start a\ntext \"\u00e9\u20ac\"\nend a\n";
  // However the stream hands out the first bytes, from which Expat tells
  // the encoding.
  for (int32_t chunk : {0, 1, 3}) {
    for (const std::string& document :
         {le, be, leWithoutMark, std::string("\xEF\xBB\xBF<a>\xC3\xA9\xE2\x82\xAC</a>")}) {
      SCOPED_TRACE(testing::Message() << "chunk " << chunk << " size " << document.size());
      Outcome outcome = parseDocument(document, false, chunk);
      EXPECT_EQ(outcome.result, kResultOk) << outcome.message;
      EXPECT_EQ(outcome.log, expected);
    }
  }
  // Here the declaration decides: the byte E9 alone would not be valid UTF-8.
  Outcome latin = parseDocument("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>");
  EXPECT_EQ(latin.result, kResultOk);
  EXPECT_EQ(latin.log, "start a\ntext \"\u00e9\"\nend a\n");
}

TEST(XmlParserTest, MalformedInputFailsWithTheComposedMessage) {
  static const struct {
    const char* document;
    const char* message;
  } cases[] = {
      {"", "An XML Reading Error occured in Line 1, Column 0: no element found"},
      {"<a>", "An XML Reading Error occured in Line 1, Column 3: no element found"},
      {"<a></b>", "An XML Reading Error occured in Line 1, Column 5: mismatched tag"},
      {"<a>\n<b x='1' x='2'/></a>", "An XML Reading Error occured in Line 2, Column 9: duplicate attribute"},
      {"<a>&nosuch;</a>", "An XML Reading Error occured in Line 1, Column 3: undefined entity"},
      {"<a>x</a><b/>", "An XML Reading Error occured in Line 1, Column 8: junk after document element"},
      {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?><a/>",
       "An XML Reading Error occured in Line 1, Column 30: unknown encoding"},
      {"<?xml version=\"1.0\" standalone=\"yes\"?><a>&nbsp;</a>",
       "An XML Reading Error occured in Line 1, Column 41: undefined entity"},
      {"<a>\x01</a>", "An XML Reading Error occured in Line 1, Column 3: not well-formed (invalid token)"},
      // An undefined entity in an attribute value fails as in content (Expat
      // drops it from the value without a word), directly or through an
      // entity, at the reference.
      {"<a b=\"x&undefined;y\"/>", "An XML Reading Error occured in Line 1, Column 7: undefined entity"},
      {"<r><a c='&amp;' b=\"&#38;&nbsp;&u;\"/></r>",
       "An XML Reading Error occured in Line 1, Column 30: undefined entity"},
      {"<a\r\n b='1'\n  c=\"x\n&u;\"/>", "An XML Reading Error occured in Line 4, Column 0: undefined entity"},
      {"<!DOCTYPE a [<!ENTITY e \"&undefined;\">]><a b=\"&e;\"/>",
       "An XML Reading Error occured in Line 1, Column 46: undefined entity"},
      {"<!DOCTYPE a [<!ENTITY e \"x&f;\"><!ENTITY f \"&g;\">]><a b=\"&e;\"/>",
       "An XML Reading Error occured in Line 1, Column 56: undefined entity"},
      {"<!DOCTYPE a [<!ENTITY e \"<b c='&u;'/>\">]><a>&e;</a>",
       "An XML Reading Error occured in Line 1, Column 44: undefined entity"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    Outcome outcome = parseDocument(c.document);
    EXPECT_EQ(outcome.result, kResultFalse);
    EXPECT_EQ(outcome.message, c.message);
  }
}

// An entity name in an attribute value longer than any the check keeps on
// its stack: defined, it is found; undefined, the parse fails at the tag,
// with every start and end reported in pairs up to the failure, also in an
// 8-bit code page whose names are converted first.
TEST(XmlParserTest, LongEntityNamesInAttributeValues) {
  const std::string name(300, 'n');
  const std::string accented(200, '\xC9');  // windows-1252: 200 x U+00C9, 400 bytes of UTF-8
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
  Outcome defined = parseDocument("<!DOCTYPE a [<!ENTITY " + name + " \"v\">]><a b=\"x&" + name + ";\"/>");
  EXPECT_EQ(defined.result, kResultOk) << defined.message;
  EXPECT_EQ(defined.log, "start a b=\"xv\"\nend a\n");
  Outcome definedAccented =
      parseDocument(declaration + "<!DOCTYPE a [<!ENTITY " + accented + " \"v\">]><a b=\"&" + accented + ";\"/>");
  EXPECT_EQ(definedAccented.result, kResultOk) << definedAccented.message;
  EXPECT_EQ(definedAccented.log, "start a b=\"v\"\nend a\n");
  static const struct {
    std::string document;
    const char* message;
  } cases[] = {
      {"<r><a b=\"&" + name + ";\">t</a></r>", "An XML Reading Error occured in Line 1, Column 9: undefined entity"},
      {declaration + "<r><a b=\"&" + accented + ";\">t</a></r>",
       "An XML Reading Error occured in Line 1, Column 48: undefined entity"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document.substr(0, 60));
    Outcome outcome = parseDocument(c.document);
    EXPECT_EQ(outcome.result, kResultFalse);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.log, "start r\n");
  }
}

TEST(XmlParserTest, ReadsTheLibrarysCodePagesAndTheUsualAliases) {
  static const struct {
    const char* encoding;
    const char* body;  // in the encoding
    const char* log;
  } cases[] = {
      {"windows-1252", "<a b=\"\x80\">\x93q\x94 \xE9\x9F</a>",
       "start a b=\"\u20ac\"\ntext \"\u201cq\u201d \u00e9\u0178\"\nend a\n"},
      {"CP1252", "<a>\x80</a>", "start a\ntext \"\u20ac\"\nend a\n"},
      {"IBM437", "<a>\x82\xE6\xB0</a>", "start a\ntext \"\u00e9\u00b5\u2591\"\nend a\n"},
      {"cp437", "<\x82/>", "start \u00e9\nend \u00e9\n"},
      {"macintosh", "<a>\x8E\xDB\xA5</a>", "start a\ntext \"\u00e9\u20ac\u2022\"\nend a\n"},
      {"x-mac-roman", "<a>\x8E</a>", "start a\ntext \"\u00e9\"\nend a\n"},
      // Two-byte characters, one with "\\" as its second byte, in a name,
      // a value and text; a one-byte katakana.
      {"Shift_JIS", "<\x93\xFA b=\"\x95\x5C\">\x93\xFA\x96\x7B\xB1</\x93\xFA>",
       "start \u65e5 b=\"\u8868\"\ntext \"\u65e5\u672c\uff71\"\nend \u65e5\n"},
      {"sjis", "<a>\x82\xA0</a>", "start a\ntext \"\u3042\"\nend a\n"},
      {"windows-31j", "<a>\x87\x40</a>", "start a\ntext \"\u2460\"\nend a\n"},
      // Aliases of the encodings Expat reads itself.
      {"latin1", "<a>\xE9</a>", "start a\ntext \"\u00e9\"\nend a\n"},
      {"UTF8", "<a>\xC3\xA9\xF0\x9F\x98\x80</a>", "start a\ntext \"\u00e9\U0001F600\"\nend a\n"},
      {"utf8", "<a/>", "start a\nend a\n"},
      {"ascii", "<a>x</a>", "start a\ntext \"x\"\nend a\n"},
  };
  for (const auto& c : cases) {
    std::string document = std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?>" + c.body;
    for (int32_t chunk : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.encoding << " chunk " << chunk);
      Outcome outcome = parseDocument(document, false, chunk);
      EXPECT_EQ(outcome.result, kResultOk) << outcome.message;
      EXPECT_EQ(outcome.log, c.log);
    }
    testing_support::expectXmllintAccepts(document);
  }
  // What the encoding leaves undefined is an error, and an encoding the
  // library does not convert is still unknown.
  static const struct {
    const char* document;
    const char* message;
  } refusals[] = {
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x81</a>",
       "An XML Reading Error occured in Line 1, Column 48: not well-formed (invalid token)"},
      {"<?xml version=\"1.0\" encoding=\"ascii\"?><a>\xE9</a>",
       "An XML Reading Error occured in Line 1, Column 41: not well-formed (invalid token)"},
      {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\x93\x0A</a>",
       "An XML Reading Error occured in Line 1, Column 45: not well-formed (invalid token)"},
      {"<?xml version=\"1.0\" encoding=\"IBM850\"?><a/>",
       "An XML Reading Error occured in Line 1, Column 30: unknown encoding"},
      {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><a/>",
       "An XML Reading Error occured in Line 1, Column 30: unknown encoding"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.document);
    Outcome outcome = parseDocument(c.document);
    EXPECT_EQ(outcome.result, kResultFalse);
    EXPECT_EQ(outcome.message, c.message);
  }
}

TEST(XmlParserTest, AnUndefinedEntityInAnAttributeFailsInEveryEncoding) {
  // The tag comes converted (or not) through Expat: the failure is found
  // and placed the same in each.
  std::u16string text = u"<a>\n<b c=\"\u00e9&u;\"/></a>";
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  for (char16_t unit : text) {
    le += static_cast<char>(unit & 0xFF);
    le += static_cast<char>(unit >> 8);
    be += static_cast<char>(unit >> 8);
    be += static_cast<char>(unit & 0xFF);
  }
  static const char* const kMessage = "An XML Reading Error occured in Line 2, Column 7: undefined entity";
  for (const std::string& document :
       {le, be, std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\n<b c=\"\xE9&u;\"/></a>"),
        std::string("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\n<b c=\"\xE9&u;\"/></a>"),
        std::string("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\n<b c=\"\x93\xFA&u;\"/></a>"),
        std::string("<?xml version=\"1.0\" encoding=\"utf8\"?><a>\n<b c=\"\xC3\xA9&u;\"/></a>")}) {
    SCOPED_TRACE(testing::Message() << "size " << document.size());
    for (int32_t chunk : {0, 1}) {
      Outcome outcome = parseDocument(document, false, chunk);
      EXPECT_EQ(outcome.result, kResultFalse);
      EXPECT_EQ(outcome.log, "start a\ntext \"\\n\"\n");
      EXPECT_EQ(outcome.message, kMessage);
    }
  }
  // A name that is not ASCII in 8-bit input: found all the same.
  Outcome named = parseDocument(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!DOCTYPE a [<!ENTITY \xE9 \"x\">]><a b=\"&\xE9;\" "
      "c=\"&\xE9;&u;\"/>");
  EXPECT_EQ(named.result, kResultFalse);
  EXPECT_NE(named.message.find("undefined entity"), std::string::npos) << named.message;
  // A defined one in a converted document passes, and the handler still
  // sees the tag's own position.
  std::u16string good = u"<a x=\"&amp;&nbsp;\">\n<b c=\"&euro;\"/></a>";
  std::string goodLe = "\xFF\xFE";
  for (char16_t unit : good) {
    goodLe += static_cast<char>(unit & 0xFF);
    goodLe += static_cast<char>(unit >> 8);
  }
  RefPtr<IXmlParser> parser = newParser();
  RefPtr<XmlRecorder> recorder = newRecorder();
  std::string positions;
  recorder->onEvent = [&] { positions += std::to_string(parser->getByteIndex()) + " "; };
  parser->setHandler(recorder.get());
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(goodLe));
  EXPECT_EQ(parser->parse(stream.get()), kResultOk) << messageOf(parser.get());
  EXPECT_EQ(recorder->log(), "start a x=\"&\u00a0\"\ntext \"\\n\"\nstart b c=\"\u20ac\"\nend b\nend a\n");
  EXPECT_EQ(positions, "2 42 42 72 72 ");  // as for a tag without references
}

TEST(XmlParserTest, TheUnknownEncodingTables) {
  // What the handler gives Expat, also for names the declaration's first
  // look hands to Expat itself.
  XML_Encoding info;
  memset(&info, 0x55, sizeof info);
  ASSERT_EQ(fillXmlEncoding(nullptr, "LATIN1", &info), XML_STATUS_OK);
  EXPECT_EQ(info.map['a'], 'a');
  EXPECT_EQ(info.map[0x85], 0x85);  // a C1 control is a character of ISO-8859-1
  EXPECT_EQ(info.map[0xE9], 0xE9);
  EXPECT_EQ(info.convert, nullptr);
  ASSERT_EQ(fillXmlEncoding(nullptr, "us-ascii", &info), XML_STATUS_ERROR);  // Expat's own name
  ASSERT_EQ(fillXmlEncoding(nullptr, "ASCII", &info), XML_STATUS_OK);
  EXPECT_EQ(info.map[0x80], -1);
  ASSERT_EQ(fillXmlEncoding(nullptr, "Windows-1252", &info), XML_STATUS_OK);
  EXPECT_EQ(info.map[0x80], 0x20AC);
  for (int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(info.map[undefined], -1) << undefined;
  ASSERT_EQ(fillXmlEncoding(nullptr, "shift_jis", &info), XML_STATUS_OK);
  EXPECT_EQ(info.map[0x93], -2);
  EXPECT_EQ(info.map[0xB1], 0xFF71);
  ASSERT_NE(info.convert, nullptr);
  EXPECT_EQ(info.convert(info.data, "\x93\xFA"), 0x65E5);
  EXPECT_EQ(info.convert(info.data, "\x93\x0A"), -1);
  for (const char* refused : {"UTF8", "KOI8-R", "IBM850", ""}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(fillXmlEncoding(nullptr, refused, &info), XML_STATUS_ERROR);
  }
}

TEST(XmlParserTest, TheExtensionRecordsWhereAParseFailed) {
  static const struct {
    const char* document;
    bool failed;
    XmlParseFailure failure;
  } cases[] = {
      {"<a/>", false, {}},
      {"", true, {"no element found", 1, 1, 0}},
      {"<a>\n <b></a>", true, {"mismatched tag", 2, 7, 10}},
      {"<a>\n\u00e9\u00e9&u;</a>", true, {"undefined entity", 2, 3, 8}},
      {"<a>\n<b c=\"\u00e9&u;\"/></a>", true, {"undefined entity", 2, 8, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    RefPtr<IXmlParser> parser = newParser();
    parser->suppressErrorMessage(true);  // the record is kept all the same
    RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(c.document));
    parser->parse(stream.get());
    XmlParseFailure failure = {"poison", -7, -7, -7};
    ASSERT_EQ(queryRef<IXmlParserExtension>(parser.get())->getFailure(&failure), c.failed);
    if (!c.failed) {
      EXPECT_STREQ(failure.reason, "poison");
      continue;
    }
    EXPECT_STREQ(failure.reason, c.failure.reason);
    EXPECT_EQ(failure.line, c.failure.line);
    EXPECT_EQ(failure.column, c.failure.column);
    EXPECT_EQ(failure.byteIndex, c.failure.byteIndex);
  }
  // A stop by the handler is no failure in reading.
  RefPtr<IXmlParser> parser = newParser();
  RefPtr<XmlRecorder> recorder = newRecorder();
  recorder->failAt(1);
  parser->setHandler(recorder.get());
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create("<a>"));
  EXPECT_EQ(parser->parse(stream.get()), kResultFalse);
  XmlParseFailure untouched = {"poison", 0, 0, 0};
  EXPECT_FALSE(queryRef<IXmlParserExtension>(parser.get())->getFailure(&untouched));
  EXPECT_FALSE(queryRef<IXmlParserExtension>(parser.get())->getFailure(nullptr));
}

TEST(XmlParserTest, AnUndefinedEntityStopsBeforeItsTextIsLost) {
  Outcome outcome = parseDocument("<a>before&nosuch;after<b/></a>");
  EXPECT_EQ(outcome.result, kResultFalse);
  // The text before the reference is delivered even though the parse fails on what follows;
  // neither "after" nor the b element is seen.
  EXPECT_EQ(outcome.log, "start a\ntext \"before\"\n");
  EXPECT_NE(outcome.message.find("undefined entity"), std::string::npos);
}

// Parses `document` with a fresh parser and a recorder registered both as
// the handler and, through the parser's extension, as the lexical handler.
Outcome parseLexically(const std::string& document, int32_t chunk = 0) {
  RefPtr<IXmlParser> parser = newParser();
  RefPtr<LexicalXmlRecorder> recorder = RefPtr<LexicalXmlRecorder>::adopt(new LexicalXmlRecorder);
  RefPtr<IXmlParserExtension> extension = queryRef<IXmlParserExtension>(parser.get());
  EXPECT_TRUE(extension);
  if (!extension) return {kResultFailed, "", ""};
  parser->setHandler(recorder.get());
  extension->setLexicalHandler(recorder.get());
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(document));
  stream->setMaxChunk(chunk);
  tresult result = parser->parse(stream.get());
  EXPECT_EQ(recorder->references(), 1u);  // the parser keeps no reference
  return {result, recorder->log(), messageOf(parser.get())};
}

TEST(XmlParserTest, TheExtensionReportsWhatTheEventsLeaveOut) {
  static const struct {
    const char* document;
    const char* log;
  } cases[] = {
      // Without a lexical handler none of it arrives (the plain recorder
      // below); with one, comments and CDATA bounds in document order.
      {"<!-- c <x> --><a><![CDATA[<y>]]>t<!---->\n</a>",
       "comment \" c <x> \"\nstart a\ncdata\ntext \"<y>\"\nendcdata\ntext \"t\"\ncomment \"\"\ntext "
       "\"\\n\"\nend a\n"},
      {"<?xml version=\"1.0\"?><a/>", "xmldecl 1.0 \"\" -1\nstart a\nend a\n"},
      {"<?xml version='1.0' encoding='utf-8' standalone='yes'?><a/>", "xmldecl 1.0 \"utf-8\" 1\nstart a\nend a\n"},
      {"<?xml version=\"1.0\" standalone=\"no\"?><a/>", "xmldecl 1.0 \"\" 0\nstart a\nend a\n"},
      {"<!DOCTYPE a><a/>", "doctype a \"\" \"\"\nenddoctype \"\"\nstart a\nend a\n"},
      {"<!DOCTYPE a SYSTEM \"a.dtd\"><a/>", "doctype a \"\" \"a.dtd\"\nenddoctype \"\"\nstart a\nend a\n"},
      {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x.dtd\"><html/>",
       "doctype html \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x.dtd\"\nenddoctype \"\"\nstart html\nend html\n"},
      // The internal subset as written, comments and instructions in it
      // included (the instruction also reaches the handler); line ends LF.
      {"<!DOCTYPE a [\r\n  <!ENTITY e \"&#169;v&amp;\">\r\n  <!-- note -->\n  <?keep it?>\n  <!ELEMENT a (#PCDATA)>\n"
       "  <!ATTLIST a x CDATA 'd'>\n]>\n<!-- after --><a>&e;</a>",
       "doctype a \"\" \"\" [\npi keep \"it\"\nenddoctype \"\\n  <!ENTITY e \\\"&#169;v&amp;\\\">\\n  <!-- note "
       "-->\\n  <?keep it?>\\n  <!ELEMENT a (#PCDATA)>\\n  <!ATTLIST a x CDATA 'd'>\\n\"\ncomment \" after "
       "\"\nstart a x=\"d\"\ntext \"\u00a9v&\"\nend a\n"},
      {"<!DOCTYPE a [ <!ENTITY % p \"<!ENTITY q 'Q'>\"> %p; %undeclared; ]><a>&q;</a>",
       "doctype a \"\" \"\" [\nenddoctype \" <!ENTITY % p \\\"<!ENTITY q 'Q'>\\\"> <!ENTITY q 'Q'> %undeclared; "
       "\"\nstart "
       "a\ntext \"Q\"\nend a\n"},
  };
  for (const auto& c : cases) {
    for (int32_t chunk : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.document << " chunk " << chunk);
      Outcome outcome = parseLexically(c.document, chunk);
      EXPECT_EQ(outcome.result, kResultOk) << outcome.message;
      EXPECT_EQ(outcome.log, c.log);
    }
  }
  Outcome plain = parseDocument(cases[0].document);
  EXPECT_EQ(plain.log, "start a\ntext \"<y>t\\n\"\nend a\n");
}

// A handler the library must never ask for an interface. With `abortOnQuery`
// its queryInterface ends the process; without, it answers every identifier
// with its IXmlHandler, as IUnknown's contract lets it: a library that asked
// it for IXmlLexicalHandler would then call startElement as comment.
class Unaskable final : public CallerObject<IXmlHandler, IXmlLexicalHandler> {
 public:
  explicit Unaskable(bool abortOnQuery) : abortOnQuery_(abortOnQuery) {}
  tresult queryInterface(const UID&, void** out) override {
    if (abortOnQuery_) ::abort();
    *out = static_cast<IXmlHandler*>(this);
    retain();
    return kResultOk;
  }
  tresult startElement(const String& name, IStringDictionary* attributes) override {
    return log.startElement(name, attributes);
  }
  tresult endElement(const String& name) override { return log.endElement(name); }
  tresult characterData(const char16_t* units, int32_t count) override { return log.characterData(units, count); }
  tresult processingInstruction(const String& target, const String& data) override {
    return log.processingInstruction(target, data);
  }
  tresult startNamespace(const String& prefix, const String& uri) override { return log.startNamespace(prefix, uri); }
  tresult endNamespace(const String& prefix) override { return log.endNamespace(prefix); }
  tresult comment(const char16_t* units, int32_t count) override { return log.comment(units, count); }
  tresult startCData() override { return log.startCData(); }
  tresult endCData() override { return log.endCData(); }
  tresult xmlDeclaration(const String& version, const String& encoding, int32_t standalone) override {
    return log.xmlDeclaration(version, encoding, standalone);
  }
  tresult startDocType(const String& name, const String& publicId, const String& systemId, bool subset) override {
    return log.startDocType(name, publicId, systemId, subset);
  }
  tresult endDocType(const String& internalSubset) override { return log.endDocType(internalSubset); }

  LexicalXmlRecorder log;

 private:
  bool abortOnQuery_;
};

TEST(XmlParserTest, HandlersAreNeverAskedForAnInterface) {
  const char* document =
      "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e 'E'>]><!--c--><x:a xmlns:x=\"urn:x\" k=\"&e;\">"
      "<![CDATA[d]]><?p q?></x:a>";
  for (bool namespaces : {false, true}) {
    for (bool abortOnQuery : {false, true}) {
      SCOPED_TRACE(testing::Message() << "namespaces " << namespaces << " abort " << abortOnQuery);
      RefPtr<IXmlParser> parser = newParser(namespaces);
      Unaskable handler(abortOnQuery);  // on the stack: its first reference is never released
      parser->setHandler(&handler);
      queryRef<IXmlParserExtension>(parser.get())->setLexicalHandler(&handler);
      RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(document));
      EXPECT_EQ(parser->parse(stream.get()), kResultOk) << messageOf(parser.get());
      std::string elements =
          namespaces ? "ns x urn:x\nstart urn:x:a k=\"E\"\n" : "start x:a xmlns:x=\"urn:x\" k=\"E\"\n";
      std::string end = namespaces ? "end urn:x:a\nendns x\n" : "end x:a\n";
      EXPECT_EQ(handler.log.log(),
                "xmldecl 1.0 \"\" -1\ndoctype a \"\" \"\" [\nenddoctype \"<!ENTITY e 'E'>\"\ncomment "
                "\"c\"\n" +
                    elements + "cdata\ntext \"d\"\nendcdata\npi p \"q\"\n" + end);
    }
  }
}

TEST(XmlParserTest, NamespaceProcessing) {
  Outcome on = parseDocument("<x:a xmlns:x=\"urn:t\" x:b=\"1\"/>", true);
  EXPECT_EQ(on.result, kResultOk);
  // Names become URI, colon, local name, and the xmlns attribute is no longer listed. A
  // declaration is reported before its element's start and ends after its end.
  EXPECT_EQ(on.log, "ns x urn:t\nstart urn:t:a urn:t:b=\"1\"\nend urn:t:a\nendns x\n");
  Outcome defaults = parseDocument("<a xmlns=\"urn:d\" c=\"2\"><b xmlns=\"\"/></a>", true);
  EXPECT_EQ(defaults.result, kResultOk);
  // An attribute without a prefix takes no default namespace, so c stays c. xmlns="" is a
  // declaration with empty prefix and URI, and leaves b without a namespace.
  EXPECT_EQ(defaults.log, "ns  urn:d\nstart urn:d:a c=\"2\"\nns  \nstart b\nend b\nendns \nend urn:d:a\nendns \n");
}

TEST(XmlParserTest, AHandlerFailureStopsEverything) {
  for (tresult failure : {kResultFalse, kResultFailed, kInvalidArgument}) {
    SCOPED_TRACE(failure);
    RefPtr<IXmlParser> parser = newParser();
    RefPtr<XmlRecorder> recorder = newRecorder();
    // The first event, start a, answers with the failure. Nothing may follow it, not even the end
    // of a.
    recorder->failAt(1, failure);
    RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create("<a><b/>text</a>"));
    parser->setHandler(recorder.get());
    // Whatever the handler returned, parse answers kResultFalse, and with no message, since the
    // document itself was not at fault.
    EXPECT_EQ(parser->parse(stream.get()), kResultFalse);
    EXPECT_EQ(recorder->log(), "start a\n");
    EXPECT_EQ(messageOf(parser.get()), "");
  }
}

TEST(XmlParserTest, AStopDuringTheLastChunkIsAStop) {
  // The end tag comes with the final call of Expat; failing there must not
  // give kResultOk.
  RefPtr<IXmlParser> parser = newParser();
  RefPtr<XmlRecorder> recorder = newRecorder();
  recorder->failAt(3);  // start a, text, end a
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create("<a>t</a>"));
  parser->setHandler(recorder.get());
  EXPECT_EQ(parser->parse(stream.get()), kResultFalse);
}

TEST(XmlParserTest, AfterAStopTheDocumentIsOver) {
  // As written, a second parse after an abort went on with the old
  // document and the new bytes: "<a>" then "</a>" was a whole document.
  RefPtr<IXmlParser> parser = newParser();
  RefPtr<XmlRecorder> recorder = newRecorder();
  recorder->onEvent = [&] { parser->abort(); };
  parser->setHandler(recorder.get());
  RefPtr<MemoryStream> first = RefPtr<MemoryStream>::adopt(MemoryStream::create("<a>"));
  EXPECT_EQ(parser->parse(first.get()), kResultFalse);
  // Taken away so that the second failure can only come from the parser, not from another abort.
  recorder->onEvent = nullptr;
  RefPtr<MemoryStream> second = RefPtr<MemoryStream>::adopt(MemoryStream::create("</a>"));
  EXPECT_EQ(parser->parse(second.get()), kResultFalse);
  EXPECT_NE(messageOf(parser.get()).find("parsing finished"), std::string::npos);
}

TEST(XmlParserTest, HandlerMessagesAndSuppression) {
  {
    RefPtr<IXmlParser> parser = newParser();
    RefPtr<XmlRecorder> recorder = newRecorder();
    // The handler sets its own message and then fails; parse must keep it and not put its own in
    // its place.
    recorder->onEvent = [&] { parser->setErrorMessage(testing_support::stringValue(u"mine")); };
    recorder->failAt(1);
    parser->setHandler(recorder.get());
    RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create("<a/>"));
    EXPECT_EQ(parser->parse(stream.get()), kResultFalse);
    EXPECT_EQ(messageOf(parser.get()), "mine");
  }
  {
    RefPtr<IXmlParser> parser = newParser();
    // The failure is still reported by the result; only the text is left out. The same document
    // gives "no element found" above.
    parser->suppressErrorMessage(true);
    RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create("<a>"));
    EXPECT_EQ(parser->parse(stream.get()), kResultFalse);
    EXPECT_EQ(messageOf(parser.get()), "");
  }
}

TEST(XmlParserTest, EdgesOfTheParserObject) {
  RefPtr<IXmlParser> parser = newParser();
  // No handler: the parse runs and succeeds.
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create("<a>x</a>"));
  EXPECT_EQ(parser->parse(stream.get()), kResultOk);
  EXPECT_EQ(parser->getLineNumber(), 1);
  // A second parse: Expat's "parsing finished".
  RefPtr<MemoryStream> again = RefPtr<MemoryStream>::adopt(MemoryStream::create("<a/>"));
  EXPECT_EQ(parser->parse(again.get()), kResultFalse);
  // Column 8 is the end of the first document, which has eight characters: the refused one does
  // not move the position.
  EXPECT_EQ(messageOf(parser.get()), "An XML Reading Error occured in Line 1, Column 8: parsing finished");
  // A null stream.
  RefPtr<IXmlParser> other = newParser();
  EXPECT_EQ(other->parse(nullptr), kResultFalse);
  EXPECT_EQ(messageOf(other.get()).rfind(kMessageStart, 0), 0u);
  // abort outside a parse is cleared by the next one.
  RefPtr<IXmlParser> third = newParser();
  third->abort();
  RefPtr<MemoryStream> fine = RefPtr<MemoryStream>::adopt(MemoryStream::create("<a/>"));
  EXPECT_EQ(third->parse(fine.get()), kResultOk);
  // The stream is only read: its reference count is back where it was.
  EXPECT_EQ(fine->references(), 1);
  // The handler sees the line and byte index of its event; character data
  // is handed over with the event that follows it.
  RefPtr<IXmlParser> fourth = newParser();
  RefPtr<XmlRecorder> recorder = newRecorder();
  std::string positions;
  recorder->onEvent = [&] {
    positions +=
        std::to_string(fourth->getLineNumber()) + std::string(":") + std::to_string(fourth->getByteIndex()) + " ";
  };
  fourth->setHandler(recorder.get());
  RefPtr<MemoryStream> lines = RefPtr<MemoryStream>::adopt(MemoryStream::create("<a>\n<b/></a>"));
  EXPECT_EQ(fourth->parse(lines.get()), kResultOk);
  // Bytes: start of a at 0, the line feed at 3, b at 4, end of a at 8. The line feed is reported
  // at 2:4 because it is held until the next event, and the end of b at 8, just after its tag.
  EXPECT_EQ(positions, "1:0 2:4 2:4 2:8 2:8 ");
}

// A handler that looks at each element's attributes and ignores the rest.
class AttributeHandler : public CallerObject<IXmlHandler> {
 public:
  // A failure from any of these would stop the parse before later elements are reached.
  tresult endElement(const String&) override { return kResultOk; }
  tresult characterData(const char16_t*, int32_t) override { return kResultOk; }
  tresult processingInstruction(const String&, const String&) override { return kResultOk; }
  tresult startNamespace(const String&, const String&) override { return kResultOk; }
  tresult endNamespace(const String&) override { return kResultOk; }
};

// Releases the attribute dictionary more than it may.
class OverReleasing final : public AttributeHandler {
 public:
  tresult startElement(const String&, IStringDictionary* attributes) override {
    attributes->release();
    attributes->release();
    // Still used after two releases that were not the handler's to make; with the parser's
    // dictionary freed, this would read dead memory.
    seen = attributes->countEntries();
    return kResultOk;
  }
  int32_t seen = -1;
};

TEST(XmlParserTest, TheAttributeDictionaryIsNeverFreedByARelease) {
  RefPtr<IXmlParser> parser = newParser();
  RefPtr<OverReleasing> handler = RefPtr<OverReleasing>::adopt(new OverReleasing);
  parser->setHandler(handler.get());
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create("<a k=\"v\"><b/></a>"));
  EXPECT_EQ(parser->parse(stream.get()), kResultOk);
  // The last call counts: the a element gave 1 and b, without attributes, then 0. So the
  // dictionary also served the next element.
  EXPECT_EQ(handler->seen, 0);
}

// A handler that changes names and attribute values in place finds the
// next ones untouched; one that keeps them finds what it kept unchanged.
// (The attributes of one tag may share a string object: k="v" l="v".)
class NameChanger final : public AttributeHandler {
 public:
  explicit NameChanger(bool keep) : keep_(keep) {}
  tresult startElement(const String& name, IStringDictionary* attributes) override {
    log += '<';
    log += take(name);
    for (int32_t i = 0; i < attributes->countEntries(); ++i) {
      log += ' ';
      log += take(attributes->getKeyAt(i));
      log += '=';
      log += take(attributes->getValueAt(i));
    }
    log += '>';
    return kResultOk;
  }
  tresult endElement(const String& name) override {
    log += "</";
    log += take(name);
    log += '>';
    return kResultOk;
  }

  std::string log;
  std::vector<String> kept;

 private:
  std::string take(const String& text) {
    std::string shown = testing_support::shown(text);
    if (keep_) {
      kept.push_back(text);
    } else {
      text.get()->toUppercase();
    }
    return shown;
  }
  bool keep_;
};

TEST(XmlParserTest, ANameChangedByTheHandlerIsNotHandedOutAgain) {
  const std::string document =
      "<a k=\"v\" l=\"w\"><a k=\"v\" l=\"w\"/><\u00e9 k=\"\u00e9\"/><\u00e9 k=\"\u00e9\"/><a/></a>";
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "changed");
    RefPtr<IXmlParser> parser = newParser();
    RefPtr<NameChanger> handler = RefPtr<NameChanger>::adopt(new NameChanger(keep));
    parser->setHandler(handler.get());
    RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(document));
    EXPECT_EQ(parser->parse(stream.get()), kResultOk);
    EXPECT_EQ(handler->log,
              "<a k=v l=w><a k=v l=w></a><\u00e9 k=\u00e9></\u00e9><\u00e9 k=\u00e9></\u00e9><a></a></a>");
    std::string kept;
    for (const String& text : handler->kept) {
      kept += testing_support::shown(text);
      kept += ' ';
    }
    if (keep) {
      EXPECT_EQ(kept, "a k v l w a k v l w a \u00e9 k \u00e9 \u00e9 \u00e9 k \u00e9 \u00e9 a a a ");
    }
  }
}

// A small generator of the same documents on every platform.
class Random {
 public:
  explicit Random(uint32_t seed) : seed_(seed) {}
  uint32_t below(uint32_t n) {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 8) % n;
  }

 private:
  uint32_t seed_;
};

// Appends code point `c` to a document (UTF-8) and to what a handler should
// see of it (UTF-16).
void put(std::string& document, std::u16string& seen, uint32_t c) {
  testing_support::appendUtf8(document, c);
  if (c >= 0x10000) {
    seen += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    seen += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    seen += static_cast<char16_t>(c);
  }
}

// Appends ` key="value"`, piece by piece: GCC 12 sees a false overlap
// (-Wrestrict) in a chain of temporaries.
void appendAttribute(std::string& out, const std::string& key, const std::string& value) {
  out += ' ';
  out += key;
  out += "=\"";
  out += value;
  out += '"';
}

std::string shownUnits(const std::u16string& units) {
  return testing_support::shown(units.data(), static_cast<int32_t>(units.size()));
}

// Names, attribute values and texts of every length from 0 to past the
// name cache's longest name, ASCII or not at every place, tags with more
// attributes than the dictionary holds inline: each arrives whole.
TEST(XmlParserTest, TextNamesAndValuesOfEveryShapeArriveWhole) {
  static const uint32_t kNameChars[] = {'a', 'Z', 'q', '_', '-', '.', '7', 0xE9, 0x4E2D};
  static const uint32_t kValueChars[] = {'v', ' ', '>', '=', '/', 'x', '0', 0xE9, 0x20AC, 0x1F600, '\t', '\n'};
  static const uint32_t kTextChars[] = {'t', ' ', '>', '"', '\'', '[', 'y', 0xE9, 0x20AC, 0x1F600, '\t', '\n', '\r'};
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Random random(seed);
    std::string document = "<r>";
    std::string log = "start r\n";
    for (int32_t element = 0; element < 60; ++element) {
      std::string name = "e";
      std::u16string seenName = u"e";
      for (uint32_t n = random.below(81), i = 0; i < n; ++i)
        put(name, seenName, kNameChars[random.below(random.below(4) == 0 ? 9 : 7)]);
      document += '<';
      document += name;
      std::string start = "start ";
      start += shownUnits(seenName);
      uint32_t attributes = random.below(4) == 0 ? random.below(41) : random.below(3);
      for (uint32_t a = 0; a < attributes; ++a) {
        std::string key = std::to_string(a);
        key.insert(0, 1, 'k');
        key += 'x';
        std::u16string seenKey(key.begin(), key.end());
        for (uint32_t n = random.below(70), i = 0; i < n; ++i)
          put(key, seenKey, kNameChars[random.below(random.below(4) == 0 ? 9 : 7)]);
        std::string value;
        std::u16string seenValue;
        for (uint32_t n = random.below(random.below(3) == 0 ? 90 : 12), i = 0; i < n; ++i) {
          uint32_t c = kValueChars[random.below(random.below(3) == 0 ? 12 : 7)];
          put(value, seenValue, c);
          if (c == '\t' || c == '\n') seenValue.back() = u' ';  // normalised in a value
        }
        appendAttribute(document, key, value);
        appendAttribute(start, shownUnits(seenKey), shownUnits(seenValue));
      }
      log += start;
      log += '\n';
      if (random.below(3) == 0) {
        document += "/>";
      } else {
        document += ">";
        std::u16string seenText;
        for (uint32_t n = 1 + random.below(random.below(3) == 0 ? 200 : 20), i = 0; i < n; ++i) {
          uint32_t c = kTextChars[random.below(random.below(3) == 0 ? 13 : 7)];
          if (c == '\r') {
            document += "\r\n";  // a line end, read as LF
            seenText += u'\n';
          } else {
            put(document, seenText, c);
          }
        }
        log += "text \"";
        log += shownUnits(seenText);
        log += "\"\n";
        document += "</";
        document += name;
        document += '>';
      }
      log += "end ";
      log += shownUnits(seenName);
      log += '\n';
    }
    document += "</r>";
    log += "end r\n";
    Outcome outcome = parseDocument(document);
    EXPECT_EQ(outcome.result, kResultOk) << outcome.message;
    EXPECT_EQ(outcome.log, log);
  }
}

// A tag with more names and values than the parser's caches have places:
// those that meet a place this tag already uses are made apart, and every
// one arrives as it was written, in the tag and in the same tag again.
TEST(XmlParserTest, ATagWithMoreAttributesThanTheCachesHold) {
  std::string tag = "<e";
  std::string start = "start e";
  for (int32_t i = 0; i < 3000; ++i) {
    std::string number = std::to_string(i * 7919 % 10007);
    tag += " a";
    tag += number;
    tag += "=\"";
    tag += number;
    tag += i % 3 == 0 ? "\u00e9\"" : "\"";
    start += " a";
    start += number;
    start += "=\"";
    start += number;
    start += i % 3 == 0 ? "\u00e9\"" : "\"";
  }
  tag += "/>";
  start += '\n';
  std::string log = "start r\n";
  for (int32_t i = 0; i < 3; ++i) {
    log += start;
    log += "end e\n";
  }
  log += "end r\n";
  Outcome outcome = parseDocument("<r>" + tag + tag + tag + "</r>");
  EXPECT_EQ(outcome.result, kResultOk) << outcome.message;
  EXPECT_EQ(outcome.log, log);
}

String stringOf(const std::u16string& text) {
  String value;
  EXPECT_EQ(value.assign(text.c_str()), kResultOk);
  return value;
}

// Every key and value of a dictionary, and the case setting.
std::string contentsOf(IStringDictionary* dictionary) {
  std::string shown = dictionary->isCaseSensitive() ? "cased" : "caseless";
  for (int32_t i = 0; i < dictionary->countEntries(); ++i) {
    shown += ' ';
    shown += testing_support::shown(dictionary->getKeyAt(i));
    shown += '=';
    shown += testing_support::shown(dictionary->getValueAt(i));
  }
  return shown;
}

// Does to the lent attribute dictionary whatever a StringDictionary is
// asked alongside, checking after each step that both hold the same.
class DictionaryModel final : public AttributeHandler {
 public:
  explicit DictionaryModel(uint32_t seed) : random_(seed) {}
  tresult startElement(const String& name, IStringDictionary* attributes) override {
    log += "start ";
    log += testing_support::shown(name);
    log += ' ';
    log += contentsOf(attributes);
    log += '\n';
    RefPtr<IStringDictionary> model = RefPtr<IStringDictionary>::adopt(CreateStringDictionary());
    RefPtr<IStringDictionary> other = RefPtr<IStringDictionary>::adopt(CreateStringDictionary());
    model->copyFrom(attributes);
    other->appendEntry(stringOf(u"o"), stringOf(u"p"));
    other->appendEntry(stringOf(u"K1"), stringOf(u"q"));
    // A value handed out stays valid while other entries come and go.
    if (attributes->countEntries() > 0) {
      const String& first = attributes->getValueAt(0);
      std::string kept = testing_support::shown(first);
      for (int32_t i = 0; i < 40; ++i) attributes->appendEntry(stringOf(u"n"), stringOf(u"m"));
      attributes->removeEntry(stringOf(u"n"));
      EXPECT_EQ(testing_support::shown(first), kept);
      EXPECT_EQ(first.get(), attributes->getValueAt(0).get());
      for (int32_t i = 0; i < 40; ++i) model->appendEntry(stringOf(u"n"), stringOf(u"m"));
      model->removeEntry(stringOf(u"n"));
    }
    static const char16_t* const kKeys[] = {u"k0", u"K0", u"k1", u"k2", u"k16", u"k17", u"n", u"o", u"new"};
    for (int32_t step = 0; step < 40; ++step) {
      String key = stringOf(kKeys[random_.below(9)]);
      std::u16string text = u"w";
      text += static_cast<char16_t>(u'a' + step % 26);
      String value = stringOf(text);
      switch (random_.below(9)) {
        case 0:
          attributes->setEntry(key, value);
          model->setEntry(key, value);
          break;
        case 1:
          attributes->appendEntry(key, value);
          model->appendEntry(key, value);
          break;
        case 2:
          attributes->removeEntry(key);
          model->removeEntry(key);
          break;
        case 3:
          if (random_.below(4) == 0) {
            attributes->removeAll();
            model->removeAll();
          }
          break;
        case 4: {
          bool sensitive = random_.below(2) == 0;
          attributes->setCaseSensitive(sensitive);
          model->setCaseSensitive(sensitive);
          break;
        }
        case 5:
          if (random_.below(3) == 0) {
            attributes->copyFrom(other.get());
            model->copyFrom(other.get());
          } else {
            attributes->copyFrom(attributes);
          }
          break;
        case 6: {
          RefPtr<ICStringDictionary> ours = RefPtr<ICStringDictionary>::adopt(CreateCStringDictionary());
          RefPtr<ICStringDictionary> theirs = RefPtr<ICStringDictionary>::adopt(CreateCStringDictionary());
          attributes->convertTo(ours.get(), kEncodingUtf8);
          model->convertTo(theirs.get(), kEncodingUtf8);
          EXPECT_EQ(ours->countEntries(), theirs->countEntries());
          for (int32_t i = 0; i < ours->countEntries() && i < theirs->countEntries(); ++i) {
            EXPECT_STREQ(ours->getKeyAt(i).text(), theirs->getKeyAt(i).text());
            EXPECT_STREQ(ours->getValueAt(i).text(), theirs->getValueAt(i).text());
          }
          break;
        }
        default:
          EXPECT_EQ(testing_support::shown(attributes->lookupValue(key)),
                    testing_support::shown(model->lookupValue(key)));
          break;
      }
      EXPECT_EQ(contentsOf(attributes), contentsOf(model.get())) << "step " << step;
      EXPECT_TRUE(attributes->getKeyAt(-1).isEmpty());
      EXPECT_TRUE(attributes->getValueAt(attributes->countEntries()).isEmpty());
    }
    return kResultOk;
  }
  std::string log;

 private:
  Random random_;
};

TEST(XmlParserTest, TheAttributeDictionaryAnswersAsAStringDictionary) {
  std::string document = "<r>";
  std::string log = "start r cased\n";
  for (int32_t count : {0, 1, 3, 16, 17, 40, 2, 0, 33}) {
    document += "<e";
    std::string entries;
    for (int32_t i = 0; i < count; ++i) {
      std::string key = std::to_string(i), value = std::to_string(i % 5);
      key.insert(0, 1, 'k');
      value.insert(0, 1, 'v');
      appendAttribute(document, key, value);
      entries += ' ';
      entries += key;
      entries += '=';
      entries += value;
    }
    document += "/>";
    log += "start e cased";  // a fresh dictionary at every tag
    log += entries;
    log += '\n';
  }
  document += "</r>";
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    RefPtr<IXmlParser> parser = newParser();
    RefPtr<DictionaryModel> handler = RefPtr<DictionaryModel>::adopt(new DictionaryModel(seed));
    parser->setHandler(handler.get());
    RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(document));
    EXPECT_EQ(parser->parse(stream.get()), kResultOk);
    EXPECT_EQ(handler->log, log);
  }
}

// Hostile documents: each ends in a failure or a success within bounded
// time (the test's timeout) and memory (checked against the peak size).
long peakKilobytes() {
  rusage usage{};
  // On Linux ru_maxrss is in kilobytes and is a peak that never falls, so a difference shows only
  // growth beyond the earlier peak.
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(XmlParserHostileTest, EntityExpansionIsBounded) {
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
  // Each level repeats the one before ten times, so lol9 stands for a thousand million lol: three
  // thousand million characters from under a kilobyte.
  for (int i = 2; i <= 9; ++i) {
    std::string previous = std::string("&lol") + std::to_string(i - 1) + ";";
    std::string body;
    for (int k = 0; k < 10; ++k) body += previous;
    laughs += std::string("<!ENTITY lol") + std::to_string(i) + " \"" + body + "\">";
  }
  laughs += "]><lolz>&lol9;</lolz>";
  // No nesting here: one entity of 102400 characters used 100000 times, about ten thousand million
  // characters from some 600 kilobytes.
  std::string quadratic = "<!DOCTYPE q [<!ENTITY big \"" + std::string(100 * 1024, 'x') + "\">]><q>";
  for (int i = 0; i < 100000; ++i) quadratic += "&big;";
  quadratic += "</q>";
  // Taken after both documents are built, so that their own size is not charged to the parser.
  long before = peakKilobytes();
  for (const std::string* document : {&laughs, &quadratic}) {
    RefPtr<IXmlParser> parser = newParser();
    RefPtr<XmlRecorder> recorder = newRecorder();
    parser->setHandler(recorder.get());
    RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(*document));
    EXPECT_EQ(parser->parse(stream.get()), kResultFalse);
    // Expat's own limit on expansion has to end the parse, not a lack of memory.
    EXPECT_NE(messageOf(parser.get()).find("amplification"), std::string::npos) << messageOf(parser.get());
  }
  EXPECT_LT(peakKilobytes() - before, 256 * 1024);
}

TEST(XmlParserHostileTest, DeepNestingAndHugeAttributes) {
  std::string deep;
  // A parser that called itself for each level would need 100000 stack frames here.
  for (int i = 0; i < 100000; ++i) deep += "<e>";
  for (int i = 0; i < 100000; ++i) deep += "</e>";
  Outcome nested = parseDocument(deep);
  EXPECT_EQ(nested.result, kResultOk);
  // 64 << 20 is 67108864 characters in a single value.
  std::string huge = "<a v=\"" + std::string(64 << 20, 'v') + "\"/>";
  RefPtr<IXmlParser> parser = newParser();
  // Takes only the length, where a recorder would copy the whole value into its log.
  class Measuring final : public AttributeHandler {
   public:
    tresult startElement(const String&, IStringDictionary* attributes) override {
      length = attributes->getValueAt(0).length();
      return kResultOk;
    }
    int32_t length = 0;
  };
  RefPtr<Measuring> handler = RefPtr<Measuring>::adopt(new Measuring);
  parser->setHandler(handler.get());
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(huge));
  EXPECT_EQ(parser->parse(stream.get()), kResultOk);
  EXPECT_EQ(handler->length, 64 << 20);
}

}  // namespace
}  // namespace ryx
