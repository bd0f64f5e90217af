// Out-of-memory loops over the XML escaper, the XML writer and the parser,
// with each heap allocation refused in turn. A refusal leaves the output
// as it was (the escaper), writes nothing wrong (the writer) or fails the
// parse after events that were whole; no block is left behind.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "collections/string_dictionary.h"
#include "core/heap_faults.h"
#include "core/ref_ptr.h"
#include "escaping/xml_escaper.h"
#include "support/heap_faults.h"
#include "support/held.h"
#include "support/memory_stream.h"
#include "support/string_values.h"
#include "xml/writer_family.h"
#if !defined(RYXTEXT_WITHOUT_XML_PARSER)
#include "support/xml_recorder.h"
#include "xml/xml_parser.h"
#endif

namespace ryx {
namespace {

using testing_support::admitTheRest;
using testing_support::forEachAllocationFailure;
using testing_support::held;
using testing_support::MemoryStream;
using testing_support::stringValue;
using testing_support::textOf;

TEST(XmlOomTest, EscapingLeavesOutUnchanged) {
  String text = stringValue(u"a<b \u00e9\u00a0 long enough to need a block of its own");
  auto escaper = held(XmlEscaper::create(0));
  ASSERT_NE(escaper.get(), nullptr);
  String poison = stringValue(u"poison");
  String references = stringValue(u"&lt;&#233;");
  forEachAllocationFailure([&] {
    String out = poison;
    CString key("poison");
    tresult escaped = escaper->escape(out, text);
    EXPECT_TRUE(escaped == kResultOk || escaped == kOutOfMemory);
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
    if (!heap::faults::failed()) {
      EXPECT_EQ(textOf(out), u"a&lt;b \u00e9&nbsp; long enough to need a block of its own");
      EXPECT_STREQ(key.text(), "a&lt;b &#233;&nbsp; long enough to need a block of its own");
      EXPECT_EQ(textOf(back), u"<\u00e9");
    }
    admitTheRest();
  });
}

TEST(XmlOomTest, WritingLeavesNothingBehind) {
  String name = stringValue(u"element");
  String text = stringValue(u"text & more \u00e9");
  auto attributes = held(CreateStringDictionary());
  ASSERT_NE(attributes.get(), nullptr);
  attributes->appendEntry(stringValue(u"a"), stringValue(u"1 < 2"));
  attributes->appendEntry(stringValue(u"b"), stringValue(u"\u00a0"));
  ASSERT_EQ(attributes->countEntries(), 2);
  const std::u16string cdata = u"cdata ]]> end";
  const std::string cdataBytes(reinterpret_cast<const char*>(cdata.data()), cdata.size() * 2);  // UTF-16LE
  forEachAllocationFailure([&] {
    auto stream = held(MemoryStream::create());
    auto content = held(MemoryStream::create(cdataBytes));
    auto writer = held(CreateXmlWriter());
    if (!writer) {
      EXPECT_TRUE(heap::faults::failed());
      return;
    }
    tresult opened = writer->open(stream.get(), kEncodingUtf8);
    if (opened == kResultOk) {
      writer->startElement(name, attributes.get(), false);
      writer->writeElement(name, text);
      writer->writeComment(text);
      writer->writeCData(content.get(), 0);
      writer->endElement(name);
      writer->close();
      if (!heap::faults::failed()) {
        EXPECT_EQ(stream->bytes(),
                  "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                  "<element a=\"1 &lt; 2\" b=\"&#160;\">\r\n\t<element>text &amp; more \xC3\xA9</element>\r\n"
                  "\t<!-- text &amp; more \xC3\xA9 -->\r\n<![CDATA[cdata ]]]]><![CDATA[> end]]>\r\n</element>\r\n");
      }
    } else {
      EXPECT_TRUE(opened == kOutOfMemory || opened == kResultFalse);
    }
    writer.reset();
    admitTheRest();
  });
}

#if !defined(RYXTEXT_WITHOUT_XML_PARSER)
TEST(XmlOomTest, ParsingFailsCleanly) {
  using testing_support::LexicalXmlRecorder;
  std::string document =
      "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"E\">]><a k=\"v&e;\" \u00e9=\"\u20ac\">text &nbsp;<b/><?pi "
      "d?><!--c--></a>";
  {
    // The message format is a process-wide constant made on first use:
    // made here, before the blocks are counted.
    auto parser = held(CreateXmlParser(false));
    ASSERT_NE(parser.get(), nullptr);
    auto broken = held(MemoryStream::create("<a>"));
    EXPECT_NE(parser->parse(broken.get()), kResultOk);
    EXPECT_NE(textOf(parser->getErrorMessage()), u"");
  }
  int failures = 0;
  forEachAllocationFailure([&] {
    LexicalXmlRecorder recorder;  // on the stack (its own first reference is never released), outliving the parser
    auto parser = held(CreateXmlParser(false));
    if (!parser) {
      EXPECT_TRUE(heap::faults::failed());
      return;
    }
    parser->setHandler(&recorder);
    queryRef<IXmlParserExtension>(parser.get())->setLexicalHandler(&recorder);
    auto stream = held(MemoryStream::create(document));
    tresult result = parser->parse(stream.get());
    // A refusal the parser can do without (the name cache's slots: names
    // are then made each time) still reports the document whole.
    if (!heap::faults::failed() || result == kResultOk) {
      EXPECT_EQ(result, kResultOk);
      EXPECT_EQ(recorder.log(),
                "xmldecl 1.0 \"\" -1\ndoctype a \"\" \"\" [\nenddoctype \"<!ENTITY e \\\"E\\\">\"\nstart a k=\"vE\" "
                "\u00e9=\"\u20ac\"\ntext \"text \u00a0\"\nstart b\nend b\npi pi \"d\"\ncomment \"c\"\nend a\n");
    } else {
      EXPECT_EQ(result, kResultFalse);
      ++failures;
    }
    stream.reset();
    parser.reset();
    admitTheRest();
  });
  EXPECT_GT(failures, 0) << "no refused block ever failed the parse";
}
#endif

}  // namespace
}  // namespace ryx
