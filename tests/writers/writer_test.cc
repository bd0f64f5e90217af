// The document writers through CreateTextWriter: the interfaces each kind
// answers, the prologues, the HTML head, DocBook sections and reference
// entries, the RTF header and closing brace, characters an encoding cannot
// hold, and the results of the combined operations.
#include <gtest/gtest.h>
#include <ryxtext/writers.h>

#include <string>

#include "core/ref_ptr.h"
#include "create_writer.h"
#include "support/memory_stream.h"
#include "support/string_values.h"

namespace ryx {
namespace {

using testing_support::MemoryStream;
using testing_support::stringValue;

RefPtr<MemoryStream> newStream() { return RefPtr<MemoryStream>::adopt(MemoryStream::create()); }

// Each writer is created from one id and asked for all seven. The answers draw the family: XML and
// HTML are both tag writers but not each other, RTF is a markup writer without tags, DocBook is
// also an XML writer.
TEST(WriterTest, CreateTextWriterMakesEachKind) {
  const UID kTextWriter = ITextWriter::iid, kMarkup = IMarkupWriter::iid, kTag = ITagWriter::iid,
            kXml = IXmlWriter::iid, kHtml = IHtmlWriter::iid, kRtf = IRtfWriter::iid, kDocBook = IDocBookWriter::iid;
  static const struct {
    const char* name;
    UID iid;
    // Same order as all[] below: one index reads both.
    bool answers[7];  // ITextWriter, IMarkupWriter, ITagWriter, IXmlWriter, IHtmlWriter, IRtfWriter, IDocBookWriter
  } cases[] = {
      {"text", kTextWriter, {true, false, false, false, false, false, false}},
      {"xml", kXml, {true, true, true, true, false, false, false}},
      {"html", kHtml, {true, true, true, false, true, false, false}},
      {"rtf", kRtf, {true, true, false, false, false, true, false}},
      {"docbook", kDocBook, {true, true, true, true, false, false, true}},
  };
  const UID all[7] = {kTextWriter, kMarkup, kTag, kXml, kHtml, kRtf, kDocBook};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<ITextWriter> writer = RefPtr<ITextWriter>::adopt(CreateTextWriter(&c.iid));
    ASSERT_TRUE(writer);
    for (int i = 0; i < 7; ++i) {
      SCOPED_TRACE(i);
      // Neither null nor the writer, so a refusal that leaves out untouched is noticed.
      void* out = reinterpret_cast<void*>(1);
      tresult result = writer->queryInterface(all[i], &out);
      EXPECT_EQ(result, c.answers[i] ? kResultOk : kNoInterface);
      if (c.answers[i]) {
        // Every interface of a writer is the same pointer: each extends the one before.
        EXPECT_EQ(out, static_cast<void*>(writer.get()));
        // A granted query added a reference, given back here; the cast from void* relies on the
        // equality just checked.
        static_cast<IUnknown*>(out)->release();
      } else {
        EXPECT_EQ(out, nullptr);
      }
    }
  }
  // Ids that name no kind of writer give null, as a null id does, not a default writer.
  const UID unknown = IUnknown::iid, table = ITextTable::iid;
  EXPECT_EQ(CreateTextWriter(&unknown), nullptr);
  EXPECT_EQ(CreateTextWriter(&table), nullptr);
  EXPECT_EQ(CreateTextWriter(nullptr), nullptr);
}

// One writer makes two documents. The first has the default CRLF and, being ASCII, no byte order
// mark; the second has the LF set between the two and the UTF-8 mark EF BB BF.
TEST(WriterTest, PlainTextWriterWritesLinesUnchanged) {
  RefPtr<ITextWriter> writer = RefPtr<ITextWriter>::adopt(CreateTextWriter(&ITextWriter::iid));
  RefPtr<MemoryStream> stream = newStream();
  ASSERT_EQ(writer->open(stream.get(), kEncodingAscii), kResultOk);
  EXPECT_EQ(writer->writeLine(stringValue(u"a<b & c")), kResultOk);
  EXPECT_EQ(writer->close(), kResultOk);
  EXPECT_EQ(stream->bytes(), "a<b & c\r\n");
  writer->setLineFormat(kLineFormatLF);
  RefPtr<MemoryStream> second = newStream();
  ASSERT_EQ(writer->open(second.get(), kEncodingUtf8), kResultOk);
  EXPECT_EQ(writer->writeLine(stringValue(u"x")), kResultOk);
  EXPECT_EQ(writer->close(), kResultOk);
  EXPECT_EQ(second->bytes(), "\xEF\xBB\xBFx\n");
}

constexpr const char* kHtmlDocType = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">";

// Encoding 0 gives little-endian UTF-16, with the mark FF FE and charset=UTF-16. The content-type
// entry stands before keywords because open entered it before addMeta was called. Title and
// attribute values are escaped, the apostrophe as &#39;.
TEST(HtmlWriterTest, PrologueAndHead) {
  RefPtr<IHtmlWriter> writer = createWriter<IHtmlWriter>();
  RefPtr<MemoryStream> stream = newStream();
  ASSERT_EQ(writer->open(stream.get(), 0), kResultOk);
  EXPECT_EQ(writer->addMeta(stringValue(u"keywords"), stringValue(u"x\"y"), false), kResultOk);
  EXPECT_EQ(writer->setStyleSheet(stringValue(u"p { color: red }")), kResultOk);
  EXPECT_EQ(writer->writeHead(stringValue(u"A&B 'q'")), kResultOk);
  EXPECT_EQ(writer->getDepth(), 0);
  EXPECT_EQ(writer->close(), kResultOk);
  std::string expected = std::string(kHtmlDocType) +
                         "\r\n<head>\r\n\t<title>A&amp;B &#39;q&#39;</title>\r\n"
                         "\t<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-16\">\r\n"
                         "\t<meta name=\"keywords\" content=\"x&quot;y\">\r\n"
                         "\t<style>p { color: red }</style>\r\n</head>\r\n";
  std::string utf16 = "\xFF\xFE";
  // The text is ASCII, so a zero after each byte makes it UTF-16: '<' becomes 3C 00. The braces
  // keep that zero, which a C string would lose.
  for (char c : expected) utf16 += std::string{c, '\0'};
  EXPECT_EQ(stream->bytes(), utf16);
}

// Each open sets the one content-type entry: a writer opened again
// declares its new encoding once.
TEST(HtmlWriterTest, ReopeningReplacesTheContentType) {
  RefPtr<IHtmlWriter> writer = createWriter<IHtmlWriter>();
  writer->setLineFormat(kLineFormatLF);
  RefPtr<MemoryStream> first = newStream(), second = newStream();
  // No head is written here, so the UTF-8 entry is still waiting at the second open; kept beside
  // the new one, it would declare a second character set.
  ASSERT_EQ(writer->open(first.get(), kEncodingUtf8), kResultOk);
  ASSERT_EQ(writer->close(), kResultOk);
  ASSERT_EQ(writer->open(second.get(), kEncodingAscii), kResultOk);
  ASSERT_EQ(writer->writeHead(stringValue(u"t")), kResultOk);
  ASSERT_EQ(writer->close(), kResultOk);
  EXPECT_EQ(second->bytes(), std::string(kHtmlDocType) +
                                 "\n<head>\n\t<title>t</title>\n"
                                 "\t<meta http-equiv=\"content-type\" content=\"text/html; charset=US-ASCII\">\n"
                                 "</head>\n");
}

TEST(HtmlWriterTest, OpenRefusesEncodingsWithoutAnXmlName) {
  RefPtr<IHtmlWriter> writer = createWriter<IHtmlWriter>();
  RefPtr<MemoryStream> stream = newStream();
  // Refused before anything is written, prologue included. The writer stays closed, so the text
  // that follows gets kUnexpected.
  EXPECT_EQ(writer->open(stream.get(), kEncodingAnsi), kInvalidArgument);
  EXPECT_EQ(stream->bytes(), "");
  EXPECT_EQ(writer->writeText(stringValue(u"x"), false), kUnexpected);
}

// Raw markup from a formatter keeps what a narrow encoding cannot hold, as
// character references; so do tags and escaped text.
TEST(HtmlWriterTest, NarrowEncodingsWriteReferences) {
  // U+00E9 is 233: past ASCII's 127, so &#233;, but a single byte E9 in Latin-1. The emoji is two
  // UTF-16 units yet one reference, since the pair is joined before it is numbered.
  static const struct {
    TextEncoding encoding;
    const char* expected;
  } cases[] = {
      {kEncodingAscii, "<p>caf&#233; &#8364; &#26085; &#128512;</p>\n<b>&#233;</b>\n"},
      {kEncodingLatin1, "<p>caf\xE9 &#8364; &#26085; &#128512;</p>\n<b>\xE9</b>\n"},
  };
  for (const auto& c : cases) {
    RefPtr<IHtmlWriter> writer = createWriter<IHtmlWriter>();
    writer->setLineFormat(kLineFormatLF);
    writer->setIndentation(false);
    RefPtr<MemoryStream> stream = newStream();
    ASSERT_EQ(writer->open(stream.get(), c.encoding), kResultOk);
    EXPECT_EQ(writer->writeText(stringValue(u"<p>caf\u00e9 \u20ac \u65e5 \U0001F600</p>"), true), kResultOk);
    EXPECT_EQ(writer->writeElement(stringValue(u"b"), stringValue(u"\u00e9")), kResultOk);
    EXPECT_EQ(writer->close(), kResultOk);
    EXPECT_EQ(stream->bytes(), std::string(kHtmlDocType) + "\n" + c.expected);
  }
}

// A tag name or comment a narrow encoding cannot hold is refused by the
// HTML and DocBook writers as by the XML writer: kResultFalse, nothing of
// it written, never a "?".
TEST(WriterTest, NamesANarrowEncodingCannotHoldAreRefused) {
  RefPtr<IHtmlWriter> html = createWriter<IHtmlWriter>();
  RefPtr<IDocBookWriter> docBook = createWriter<IDocBookWriter>();
  for (ITagWriter* writer : {static_cast<ITagWriter*>(html.get()), static_cast<ITagWriter*>(docBook.get())}) {
    // The prologue alone, from a first open and close.
    RefPtr<MemoryStream> first = newStream();
    ASSERT_EQ(writer->open(first.get(), kEncodingAscii), kResultOk);
    ASSERT_EQ(writer->close(), kResultOk);
    std::string prologue = first->bytes();
    RefPtr<MemoryStream> stream = newStream();
    ASSERT_EQ(writer->open(stream.get(), kEncodingAscii), kResultOk);
    EXPECT_EQ(writer->startElement(stringValue(u"\u00e9t\u00e9"), nullptr, false), kResultFalse);
    EXPECT_EQ(writer->writeElement(stringValue(u"\u00e9"), stringValue(u"t")), kResultFalse);
    EXPECT_EQ(writer->writeComment(stringValue(u"caf\u00e9")), kResultFalse);
    EXPECT_EQ(writer->getDepth(), 0);
    EXPECT_EQ(writer->close(), kResultOk);
    EXPECT_EQ(stream->bytes(), prologue);
  }
}

TEST(HtmlWriterTest, WriteHeadReportsTheFirstFailure) {
  RefPtr<IHtmlWriter> writer = createWriter<IHtmlWriter>();
  EXPECT_EQ(writer->writeHead(stringValue(u"t")), kUnexpected);
  EXPECT_EQ(writer->getDepth(), 0);  // closed: no tag, no depth change
  RefPtr<MemoryStream> stream = newStream();
  ASSERT_EQ(writer->open(stream.get(), kEncodingUtf8), kResultOk);
  // The limit is what the stream already holds, so the next block fails however much of the
  // prologue still waits in the writer.
  stream->setFailAfter(static_cast<int64_t>(stream->bytes().size()));
  // The streamer writes in blocks: a head longer than one block reaches
  // the failing stream during writeHead.
  EXPECT_EQ(writer->addMeta(stringValue(u"k"), stringValue(std::u16string(3000, u'x').c_str()), false), kResultOk);
  // kResultFalse tells a failing stream from a closed writer's kUnexpected. close repeats it, so a
  // caller that checks only the last call still learns of it.
  EXPECT_EQ(writer->writeHead(stringValue(u"t")), kResultFalse);
  EXPECT_EQ(writer->close(), kResultFalse);
}

// The eight entities are declared through numeric references, so everything after the byte order
// mark is ASCII.
constexpr const char* kDocBookPrologueLf =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE book PUBLIC \"-//OASIS//DTD DocBook XML V4.2//EN\"\n"
    "  \"http://www.oasis-open.org/docbook/xml/4.2/docbookx.dtd\" [\n"
    "<!ENTITY tab \"&#9;\">\n<!ENTITY nl \"&#10;\">\n<!ENTITY cr \"&#13;\">\n<!ENTITY nbsp \"&#160;\">\n"
    "<!ENTITY copy \"&#169;\">\n<!ENTITY reg \"&#174;\">\n<!ENTITY euro \"&#8364;\">\n<!ENTITY trade \"&#8482;\">\n"
    "]>\n";

TEST(DocBookWriterTest, PrologueSectionsAndReferenceEntries) {
  RefPtr<IDocBookWriter> writer = createWriter<IDocBookWriter>();
  writer->setLineFormat(kLineFormatLF);
  RefPtr<MemoryStream> stream = newStream();
  ASSERT_EQ(writer->open(stream.get(), kEncodingUtf8), kResultOk);
  ASSERT_EQ(writer->startElement(stringValue(u"book"), nullptr, false), kResultOk);
  DocumentElement title(kElementTitle, stringValue(u"Intro"));
  EXPECT_EQ(writer->startSection("chapter", &title), kResultOk);
  // book and chapter are open; the title is already complete and does not count.
  EXPECT_EQ(writer->getDepth(), 2);
  // A title without text leaves no empty title tags in the section.
  DocumentElement empty(kElementTitle);
  EXPECT_EQ(writer->startSection("section", &empty), kResultOk);
  EXPECT_EQ(writer->endSection("section"), kResultOk);
  // A type the formatter refuses writes nothing after the start tag.
  DocumentElement rule(kElementRule, stringValue(u"x"));
  EXPECT_EQ(writer->startSection("section", &rule), kResultOk);
  EXPECT_EQ(writer->endSection("section"), kResultOk);
  // The one argument is written twice, as refentrytitle and as refname, escaped each time.
  // Together the two calls must close all they open, or the chapter's end tag would come at the
  // wrong depth.
  EXPECT_EQ(writer->startReferenceEntry(stringValue(u"ls & co")), kResultOk);
  EXPECT_EQ(writer->endReferenceEntry(), kResultOk);
  EXPECT_EQ(writer->endSection("chapter"), kResultOk);
  EXPECT_EQ(writer->close(), kResultOk);
  // Tags are indented by one tab for each open element, but the title line comes from the
  // formatter and starts at the margin.
  EXPECT_EQ(stream->bytes(), std::string(kDocBookPrologueLf) +
                                 "<book>\n\t<chapter>\n<title>Intro</title>\n"
                                 "\t\t<section>\n\t\t</section>\n\t\t<section>\n\t\t</section>\n"
                                 "\t\t<refentry>\n\t\t\t<refmeta>\n\t\t\t\t<refentrytitle>ls &amp; co</refentrytitle>\n"
                                 "\t\t\t</refmeta>\n\t\t\t<refnamediv>\n\t\t\t\t<refname>ls &amp; co</refname>\n"
                                 "\t\t\t\t<refpurpose></refpurpose>\n\t\t\t</refnamediv>\n\t\t\t<refsect1>\n"
                                 "\t\t\t</refsect1>\n\t\t</refentry>\n\t</chapter>\n");
}

TEST(DocBookWriterTest, OneFormatterPerWriter) {
  RefPtr<IDocBookWriter> writer = createWriter<IDocBookWriter>();
  // Plain pointers, because the test reads the count each release returns; a RefPtr would release
  // once more.
  IDocumentFormatter* first = writer->getFormatter();
  IDocumentFormatter* second = writer->getFormatter();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // Two references for the caller, one for the writer.
  EXPECT_EQ(first->release(), 2u);
  EXPECT_EQ(second->release(), 1u);
}

TEST(DocBookWriterTest, ClosedWriterFailsEverySectionCall) {
  // Never opened: even the end calls, with no start to match, must refuse.
  RefPtr<IDocBookWriter> writer = createWriter<IDocBookWriter>();
  DocumentElement title(kElementTitle, stringValue(u"t"));
  EXPECT_EQ(writer->startSection("chapter", &title), kUnexpected);
  EXPECT_EQ(writer->endSection("chapter"), kUnexpected);
  EXPECT_EQ(writer->startReferenceEntry(stringValue(u"t")), kUnexpected);
  EXPECT_EQ(writer->endReferenceEntry(), kUnexpected);
}

TEST(RtfWriterTest, HeaderAndClosingBrace) {
  static const struct {
    int32_t lineFormat;
    const char* expected;
  } cases[] = {
      {kLineFormatCRLF, "{\\rtf1\\ansi\\ansicpg1252\r\n}"},
      {kLineFormatLF, "{\\rtf1\\ansi\\ansicpg1252\n}"},
      // Without a line end a space ends the code page's control word.
      {kLineFormatNone, "{\\rtf1\\ansi\\ansicpg1252 }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lineFormat);
    RefPtr<IRtfWriter> writer = createWriter<IRtfWriter>();
    writer->setLineFormat(c.lineFormat);
    RefPtr<MemoryStream> stream = newStream();
    ASSERT_EQ(writer->open(stream.get(), kEncodingUtf16LE), kResultOk);  // the encoding is not used
    EXPECT_EQ(writer->close(), kResultOk);
    EXPECT_EQ(stream->bytes(), c.expected);
    // A second brace would unbalance the document's groups.
    EXPECT_EQ(writer->close(), kResultOk);  // closed: nothing more
    EXPECT_EQ(stream->bytes(), c.expected);
  }
}

TEST(RtfWriterTest, TextIsEscapedAndEachOpenStartsADocument) {
  RefPtr<IRtfWriter> writer = createWriter<IRtfWriter>();
  // With no line ends, only the header's space keeps the text's digits out of the control word:
  // \ansicpg1252 and 123 would read as code page 1252123.
  writer->setLineFormat(kLineFormatNone);
  RefPtr<MemoryStream> stream = newStream();
  ASSERT_EQ(writer->open(stream.get(), 0), kResultOk);
  EXPECT_EQ(writer->writeLine(stringValue(u"123 {caf\u00e9}\n")), kResultOk);
  EXPECT_EQ(writer->writeText(stringValue(u"\\par"), false), kResultOk);
  EXPECT_EQ(writer->close(), kResultOk);
  // The second document follows the first one's closing brace on the same stream, with a header of
  // its own.
  ASSERT_EQ(writer->open(stream.get(), 0), kResultOk);
  EXPECT_EQ(writer->close(), kResultOk);
  EXPECT_EQ(stream->bytes(),
            "{\\rtf1\\ansi\\ansicpg1252 123 \\{caf\\u233?\\}\\line \\par}{\\rtf1\\ansi\\ansicpg1252 }");
}

TEST(RtfWriterTest, CloseReportsAFailedBrace) {
  RefPtr<IRtfWriter> writer = createWriter<IRtfWriter>();
  RefPtr<MemoryStream> stream = newStream();
  ASSERT_EQ(writer->open(stream.get(), 0), kResultOk);
  // Only close is left to meet the failure. If it answered kResultOk, a caller would take a
  // document without its last brace for complete.
  stream->setFailAfter(0);
  EXPECT_EQ(writer->close(), kResultFalse);
}

}  // namespace
}  // namespace ryx
