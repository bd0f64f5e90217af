/*
 * Runs whole documents through the XML parser and compares what comes out: the result, the error
 * message and, in order, the events a handler received. Many tests go through parseDocument, which
 * hands the bytes over in chunks of a chosen size and keeps a log; the others set up parser,
 * handler and stream themselves to stop in mid-document, reuse a parser or count references. After
 * a parse has run, a second one on the same parser fails. The last tests feed documents meant to
 * use up time or memory, and one before them fails allocations in turn.
 */
#include "xml/xml_parser.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "core/ref_ptr.h"
#include "support/heap_faults.h"
#include "support/memory_stream.h"
#include "support/string_values.h"
#include "support/xml_recorder.h"

namespace ryx {
namespace {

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
    // Neighbouring text comes as one event, even when several references or a CDATA section supply
    // it: seven references in one element give one text line. In attribute values a tab or a CRLF
    // written as such becomes a space, while &#10; stays a line feed.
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
  };
  for (const auto& c : cases) {
    // Chunks of 1 split every tag, reference and multi-byte character between reads; the log must
    // not show where.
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
    // Lines count from 1, columns from 0. In the mismatched case column 5 is the b of the end tag,
    // after five characters; in the duplicate case column 9 of the second line is the second x.
    // standalone="yes" takes the built-in entities away, so &nbsp; fails at its & in column 41.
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    Outcome outcome = parseDocument(c.document);
    EXPECT_EQ(outcome.result, kResultFalse);
    EXPECT_EQ(outcome.message, c.message);
  }
}

TEST(XmlParserTest, AnUndefinedEntityStopsBeforeItsTextIsLost) {
  Outcome outcome = parseDocument("<a>before&nosuch;after<b/></a>");
  EXPECT_EQ(outcome.result, kResultFalse);
  // The text before the reference is delivered even though the parse fails on what follows;
  // neither "after" nor the b element is seen.
  EXPECT_EQ(outcome.log, "start a\ntext \"before\"\n");
  EXPECT_NE(outcome.message.find("undefined entity"), std::string::npos);
}

TEST(XmlParserTest, ALexicalHandlerAlsoGetsCommentsAndCDataBounds) {
  const char* document = "<!-- c <x> --><a><![CDATA[<y>]]>t<!---->\n</a>";
  // A plain handler gets one text where the lexical one gets three: the end of the CDATA section
  // and the comment each cut it.
  Outcome plain = parseDocument(document);
  EXPECT_EQ(plain.log, "start a\ntext \"<y>t\\n\"\nend a\n");
  RefPtr<IXmlParser> parser = newParser();
  RefPtr<testing_support::LexicalXmlRecorder> recorder =
      RefPtr<testing_support::LexicalXmlRecorder>::adopt(new testing_support::LexicalXmlRecorder);
  parser->setHandler(recorder.get());
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(document));
  EXPECT_EQ(parser->parse(stream.get()), kResultOk);
  EXPECT_EQ(recorder->log(),
            "comment \" c <x> \"\nstart a\ncdata\ntext \"<y>\"\nendcdata\ntext \"t\"\ncomment \"\"\ntext "
            "\"\\n\"\nend a\n");
  EXPECT_EQ(recorder->references(), 1u);  // the parser keeps no reference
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

TEST(XmlParserTest, OutOfMemoryFailsCleanly) {
  std::string document = "<a k=\"v\" \u00e9=\"\u20ac\">text &nbsp;<b/><?pi d?></a>";
  // The message format is a process-wide constant made on first use: made
  // here, before the blocks are counted.
  EXPECT_NE(parseDocument("<a>").message, "");
  testing_support::forEachAllocationFailure([&] {
    // Plain pointers, since creation itself may fail in a pass; null is right only if an
    // allocation did.
    IXmlParser* parser = CreateXmlParser(false);
    if (!parser) {
      EXPECT_TRUE(ryx::heap::faults::failed());
      return;
    }
    XmlRecorder recorder;  // on the stack: its own first reference is never released
    parser->setHandler(&recorder);
    MemoryStream* stream = MemoryStream::create(document);
    tresult result = parser->parse(stream);
    if (!ryx::heap::faults::failed()) {
      EXPECT_EQ(result, kResultOk);
      EXPECT_EQ(recorder.log(),
                "start a k=\"v\" \u00e9=\"\u20ac\"\ntext \"text \u00a0\"\nstart b\nend b\npi pi \"d\"\nend a\n");
    } else {
      // A lost event must not pass as success, so a pass with any failed allocation has to fail.
      EXPECT_EQ(result, kResultFalse);
    }
    stream->release();
    parser->release();
    testing_support::admitTheRest();
  });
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
