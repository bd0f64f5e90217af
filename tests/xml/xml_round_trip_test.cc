// What the writer writes, the parser reads back as the same events, and
// xmllint accepts it, in every encoding the writer declares.
#include <gtest/gtest.h>
#include <ryxtext/xml.h>

#include <string>

#include "core/ref_ptr.h"
#include "support/memory_stream.h"
#include "support/string_values.h"
#include "support/xml_recorder.h"
#include "xmllint.h"

namespace ryx {
namespace {

using testing_support::MemoryStream;
using testing_support::stringValue;

// The units' bytes are taken as they lie in memory, which is UTF-16LE on a little-endian host:
// u"a" becomes 61 00.
std::string utf16le(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

TEST(XmlRoundTripTest, WrittenDocumentsReadBackAsTheirEvents) {
  const std::u16string tricky = u"<&>\"' \t\n\r \u00a0\u00a9\u00ae\u20ac\u2122 \u00e9\u4e2d\U0001F600 ]]> -- \u0001";
  for (TextEncoding encoding : {kEncodingUtf8, kEncodingUtf16LE, kEncodingUtf16BE, kEncodingLatin1, kEncodingAscii}) {
    SCOPED_TRACE(encoding);
    RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create());
    RefPtr<IXmlWriter> writer = RefPtr<IXmlWriter>::adopt(CreateXmlWriter());
    ASSERT_EQ(writer->open(stream.get(), encoding), kResultOk);
    RefPtr<IStringDictionary> attributes = RefPtr<IStringDictionary>::adopt(CreateStringDictionary());
    attributes->appendEntry(stringValue(u"a"), stringValue(tricky.c_str()));
    attributes->appendEntry(stringValue(u"xml:lang"), stringValue(u"2"));
    ASSERT_EQ(writer->writeDocType(stringValue(u"root"), String(), String(), String()), kResultOk);
    ASSERT_EQ(writer->startElement(stringValue(u"root"), attributes.get(), false), kResultOk);
    // A comment reads no references: in US-ASCII and ISO-8859-1, which
    // cannot hold all of it, it is refused and nothing of it is written.
    bool narrow = encoding == kEncodingLatin1 || encoding == kEncodingAscii;
    ASSERT_EQ(writer->writeComment(stringValue(tricky.c_str())), narrow ? kResultFalse : kResultOk);
    ASSERT_EQ(writer->writeElement(stringValue(u"t"), stringValue(tricky.c_str())), kResultOk);
    RefPtr<MemoryStream> content = RefPtr<MemoryStream>::adopt(MemoryStream::create(utf16le(tricky)));
    ASSERT_EQ(writer->startElement(stringValue(u"c"), nullptr, false), kResultOk);
    ASSERT_EQ(writer->writeCData(content.get(), 0), kResultOk);
    ASSERT_EQ(writer->endElement(stringValue(u"c")), kResultOk);
    ASSERT_EQ(writer->startElement(stringValue(u"e"), nullptr, true), kResultOk);
    ASSERT_EQ(writer->endElement(stringValue(u"root")), kResultOk);
    ASSERT_EQ(writer->close(), kResultOk);
    testing_support::expectXmllintAccepts(stream->bytes());

    RefPtr<IXmlParser> parser = RefPtr<IXmlParser>::adopt(CreateXmlParser(false));
    RefPtr<testing_support::XmlRecorder> recorder =
        RefPtr<testing_support::XmlRecorder>::adopt(new testing_support::XmlRecorder);
    parser->setHandler(recorder.get());
    RefPtr<MemoryStream> input = RefPtr<MemoryStream>::adopt(MemoryStream::create(stream->bytes()));
    ASSERT_EQ(parser->parse(input.get()), kResultOk) << testing_support::shown(parser->getErrorMessage());
    // The text as XML keeps it: U+0001 dropped; in CDATA a line end is a
    // line end, so CR LF and CR read back as LF.
    std::string text = "<&>\\\"' \\t\\n\\r \u00a0\u00a9\u00ae\u20ac\u2122 \u00e9\u4e2d\U0001F600 ]]> -- ";
    std::string cdata = "<&>\\\"' \\t\\n\\n \u00a0\u00a9\u00ae\u20ac\u2122 \u00e9\u4e2d\U0001F600 ]]> -- ";
    const std::string indent = "\\n\\t";
    EXPECT_EQ(recorder->log(), "start root a=\"" + text + "\" xml:lang=\"2\"\ntext \"" + indent +
                                   (narrow ? "" : indent) + "\"\nstart t\ntext \"" + text + "\"\nend t\ntext \"" +
                                   indent + "\"\nstart c\ntext \"\\n" + cdata + indent + "\"\nend c\ntext \"" + indent +
                                   "\"\nstart e\nend e\ntext \"\\n\"\nend root\n");
  }
}

}  // namespace
}  // namespace ryx
