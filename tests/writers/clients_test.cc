// The writers' output as their real readers see it: tidy finds no error or
// warning in the HTML, xmllint finds the DocBook valid against the DocBook
// XML 4.2 DTD, and LibreOffice reads every piece of text back from the RTF,
// non-ASCII text included. Each document holds every element its format
// renders, with the cases that broke these readers before: deep heading
// levels, an anchor followed by text, apostrophes, a table without a
// caption, a reference entry, text after an RTF table, line breaks and
// tabs inside text.
#include <gtest/gtest.h>
#include <ryxtext/writers.h>

#include <string>

#include "core/ref_ptr.h"
#include "create_writer.h"
#include "support/memory_stream.h"
#include "support/real_clients.h"
#include "support/string_values.h"

namespace ryx {
namespace {

using testing_support::MemoryStream;
using testing_support::stringValue;

// Formats elements and writes them, failing the test on any error.
// Thread safety: one thread.
class Document {
 public:
  // Keeps bare pointers and takes no reference, so the writer and the formatter must outlive the
  // Document; the tests declare it after the RefPtrs that own them.
  Document(IMarkupWriter* writer, IDocumentFormatter* formatter) : writer_(writer), formatter_(formatter) {}

  // ASSERT_EQ leaves only this method, so a failed element is recorded and the calling test goes
  // on with the next one. The type number is printed to tell which element failed.
  void add(const DocumentElement& element) {
    String markup;
    ASSERT_EQ(formatter_->formatElement(markup, &element), kResultOk) << element.type;
    // The formatter has already escaped the text, so the markup goes in with false; escaping it
    // again would show the tags as text.
    ASSERT_EQ(writer_->writeText(markup, false), kResultOk);
  }
  // Returns the markup without writing it, so that a caller can nest it in another element whose
  // text is then added with escaping off. It uses EXPECT_EQ because ASSERT_EQ works only in
  // functions that return void.
  std::u16string markup(const DocumentElement& element) {
    String markup;
    EXPECT_EQ(formatter_->formatElement(markup, &element), kResultOk) << element.type;
    return testing_support::textOf(markup);
  }
  // What `number` means depends on the type: the level of a heading, the style bits of styled
  // text, or the kind of a list, where 0 is numbered and 1 bulleted.
  void text(int32_t type, const char16_t* text, int32_t number = 0) {
    add(DocumentElement(type, stringValue(text), true, number));
  }
  void link(int32_t type, const char16_t* text, const char16_t* target) {
    add(DocumentElement(type, stringValue(text), true, stringValue(target)));
  }
  // A 2 x 3 table; the caption may be empty.
  void table(const char16_t* caption) {
    RefPtr<ITextTable> table = RefPtr<ITextTable>::adopt(formatter_->createTable());
    ASSERT_EQ(table->setSize(2, 3), kResultOk);
    // An empty caption is still set, so setCaption must take it; the markup then has no caption
    // element.
    DocumentElement captionElement(kElementText, stringValue(caption));
    ASSERT_EQ(table->setCaption(&captionElement), kResultOk);
    const char16_t* cells[2][3] = {{u"Name", u"\u00c9t\u00e9", u"O'Neil & \"Co\""}, {u"x", u"\u65e5\u672c", u"3 < 4"}};
    for (int32_t row = 0; row < 2; ++row) {
      for (int32_t column = 0; column < 3; ++column) {
        // Column 0 holds styled text, so each row nests inline markup in a cell beside cells of
        // plain text.
        DocumentElement cell(column == 0 ? kElementStyledText : kElementText, stringValue(cells[row][column]), true,
                             kStyleBold);
        // The cell element dies at the end of each pass, while the table is written only after the
        // loops, so the table can't depend on the element. getRow and getCell give borrowed
        // pointers, which is why nothing is released here.
        ASSERT_EQ(table->getRow(row)->getCell(column)->setContent(&cell), kResultOk);
      }
    }
    add(DocumentElement(table.get()));
  }

 private:
  IMarkupWriter* writer_;
  IDocumentFormatter* formatter_;
};

// Mixes characters that Latin-1 has (é, ï, the no-break space) with some it lacks (Japanese, the
// euro sign) and one beyond 16 bits: U+1F600 is stored as the two units D83D DE00, which a writer
// must join before it encodes them.
constexpr const char16_t* kNonAscii = u"caf\u00e9 na\u00efve \u65e5\u672c\u8a9e \U0001F600 \u20ac \u00a0";

std::string htmlDocument(TextEncoding encoding) {
  RefPtr<IHtmlWriter> writer = createWriter<IHtmlWriter>();
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create());
  EXPECT_EQ(writer->open(stream.get(), encoding), kResultOk);
  EXPECT_EQ(writer->startElement(stringValue(u"html"), nullptr, false), kResultOk);
  EXPECT_EQ(writer->writeHead(stringValue(u"Tom's \"test\" & more")), kResultOk);
  EXPECT_EQ(writer->startElement(stringValue(u"body"), nullptr, false), kResultOk);
  RefPtr<IDocumentFormatter> formatter = RefPtr<IDocumentFormatter>::adopt(writer->createFormatter());
  Document document(writer.get(), formatter.get());
  for (int32_t level : {1, 2, 6, 7, 9, 12, 0, -3}) document.text(kElementHeading, u"Heading", level);
  document.link(kElementAnchor, u"", u"top");
  document.text(kElementText, u"Text right after the anchor, it's O'Neil's.");
  document.text(kElementParagraph, kNonAscii);
  document.text(kElementStyledText, u"all three", kStyleBold | kStyleItalic | kStyleUnderline);
  document.text(kElementLineBreak, u"");
  document.link(kElementAnchorLink, u"back to the top", u"top");
  document.link(kElementUrlLink, u"a link", u"https://example.org/?a=1&b=\"2\"><script>alert(1)</script>");
  // Targets escaped already pass unchanged, raw ones come out valid; the
  // controls, line ends and half a pair have no place in an attribute.
  document.link(kElementUrlLink, u"escaped", u"https://example.org/?a=1&amp;b=2&#38;c=&#x33;");
  document.link(kElementUrlLink, u"controls",
                u"https://example.org/a\tb\nc\rd\u0001e\xD800"
                u"f");
  document.text(kElementListBegin, u"", 0);
  document.text(kElementListItem, u"one\ttab");
  document.text(kElementListEnd, u"", 0);
  document.text(kElementListBegin, u"", 1);
  document.text(kElementListItem, u"bullet");
  document.text(kElementListEnd, u"", 1);
  document.table(u"With a caption");
  document.table(u"");
  document.text(kElementRule, u"");
  EXPECT_EQ(writer->endElement(stringValue(u"body")), kResultOk);
  EXPECT_EQ(writer->endElement(stringValue(u"html")), kResultOk);
  EXPECT_EQ(writer->close(), kResultOk);
  return stream->bytes();
}

TEST(ClientsTest, TidyAcceptsTheHtml) {
  static const struct {
    TextEncoding encoding;
    const char* tidyOptions;
  } cases[] = {{kEncodingUtf8, ""}, {kEncodingLatin1, "-latin1"}, {kEncodingAscii, "-ascii"}};
  for (const auto& [encoding, tidyOptions] : cases) {
    SCOPED_TRACE(encoding);
    std::string html = htmlDocument(encoding);
    std::string warnings = testing_support::expectTidyAccepts(html, tidyOptions);
    // No warning either, but the ones for the hostile URL's characters and
    // for tables without the optional summary attribute.
    for (size_t start = 0, end; start < warnings.size(); start = end + 1) {
      end = warnings.find('\n', start);
      std::string line = warnings.substr(start, end - start);
      EXPECT_TRUE(line.find("URI") != std::string::npos || line.find("lacks \"summary\"") != std::string::npos) << line;
    }
    // The URL stays inside its attribute.
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    // ASCII can't hold the emoji, so it must appear as one reference to the whole code point,
    // 0x1F600 = 128512. Its two UTF-16 halves written apart would be 55357 and 56832, which are
    // not characters.
    if (encoding == kEncodingAscii) {
      EXPECT_NE(html.find("&#128512;"), std::string::npos);
    }
  }
}

std::string docBookDocument(TextEncoding encoding) {
  RefPtr<IDocBookWriter> writer = createWriter<IDocBookWriter>();
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create());
  EXPECT_EQ(writer->open(stream.get(), encoding), kResultOk);
  EXPECT_EQ(writer->startElement(stringValue(u"book"), nullptr, false), kResultOk);
  RefPtr<IDocumentFormatter> formatter = RefPtr<IDocumentFormatter>::adopt(writer->getFormatter());
  Document document(writer.get(), formatter.get());
  document.text(kElementTitle, u"The book's title");
  DocumentElement chapterTitle(kElementTitle, stringValue(u"Chapter & one"));
  EXPECT_EQ(writer->startSection("chapter", &chapterTitle), kResultOk);
  for (int32_t level : {1, 2, 5, 6, 7, 9, 12, 0, -14, 242}) document.text(kElementHeading, u"Bridgehead", level);
  document.link(kElementAnchor, u"", u"top");
  // Paragraphs hold the inline elements.
  std::u16string inline_ =
      document.markup(DocumentElement(kElementText, stringValue(kNonAscii))) +
      document.markup(DocumentElement(kElementStyledText, stringValue(u"styled"), true, 7)) +
      document.markup(DocumentElement(kElementLineBreak)) +
      document.markup(DocumentElement(kElementAnchorLink, stringValue(u"up"), true, stringValue(u"top"))) +
      document.markup(DocumentElement(kElementUrlLink, stringValue(u"a link"), true,
                                      stringValue(u"https://example.org/?a=1&b=\"2\""))) +
      document.markup(DocumentElement(kElementUrlLink, stringValue(u"escaped"), true,
                                      stringValue(u"https://example.org/?a=1&amp;b=2&#38;c=&#x33;"))) +
      document.markup(DocumentElement(kElementUrlLink, stringValue(u"controls"), true,
                                      stringValue(u"https://example.org/a\tb\nc\rd\u0001e\xD800"
                                                  u"f")));
  document.add(DocumentElement(kElementParagraph, stringValue(inline_.c_str()), false));
  for (int32_t kind : {0, 1}) {
    document.text(kElementListBegin, u"", kind);
    std::u16string item = document.markup(DocumentElement(kElementParagraph, stringValue(u"an item's text")));
    document.add(DocumentElement(kElementListItem, stringValue(item.c_str()), false));
    document.text(kElementListEnd, u"", kind);
  }
  document.table(u"With a caption");
  document.table(u"");
  document.text(kElementCodeListing, u"if (a < b && c) {\n\treturn \"x\";\n}");
  EXPECT_EQ(writer->startReferenceEntry(stringValue(u"ls")), kResultOk);
  document.text(kElementTitle, u"Description");
  document.text(kElementParagraph, u"Lists files.");
  EXPECT_EQ(writer->endReferenceEntry(), kResultOk);
  EXPECT_EQ(writer->endSection("chapter"), kResultOk);
  EXPECT_EQ(writer->endElement(stringValue(u"book")), kResultOk);
  EXPECT_EQ(writer->close(), kResultOk);
  return stream->bytes();
}

TEST(ClientsTest, XmllintFindsTheDocBookValid) {
  // The UTF-16 bytes contain zeros, so the document must travel as a std::string with its length
  // and not as a C string.
  for (TextEncoding encoding : {kEncodingUtf8, kEncodingUtf16LE, kEncodingLatin1, kEncodingAscii}) {
    SCOPED_TRACE(encoding);
    testing_support::expectDocBookValid(docBookDocument(encoding));
  }
}

TEST(ClientsTest, LibreOfficeReadsAllTheRtfText) {
  RefPtr<IRtfWriter> writer = createWriter<IRtfWriter>();
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create());
  writer->setLineFormat(kLineFormatNone);  // the header's control word must still end
  ASSERT_EQ(writer->open(stream.get(), kEncodingUtf8), kResultOk);
  RefPtr<IDocumentFormatter> formatter = RefPtr<IDocumentFormatter>::adopt(writer->createFormatter());
  Document document(writer.get(), formatter.get());
  // A control word ends at the first character that can't belong to it, and digits can: with no
  // line end after the header's last control word, "2026" would be read as its number.
  document.text(kElementText, u"2026 starts with digits. ");
  // Braces and backslashes are RTF syntax, so each must be escaped to come back as text.
  document.text(kElementHeading, u"Heading {braces} \\ backslash", 1);
  document.text(kElementText, kNonAscii);
  document.text(kElementLineBreak, u"");
  document.text(kElementStyledText, u"bold italic underline", 7);
  // The three kinds of line end, \n, \r\n and \r, must each read back as one break; the pair must
  // not give two.
  document.text(kElementText, u" line one\nline two\r\nline three\rtab\there");
  document.table(u"Caption text");
  document.text(kElementText, u"Text after the table.");
  document.table(u"");
  document.text(kElementHeading, u"Last heading", 1);
  ASSERT_EQ(writer->close(), kResultOk);
  std::string text = testing_support::libreOfficeText(stream->bytes());
  // Each piece is looked for by itself as UTF-8 bytes, so the check doesn't depend on the order of
  // the pieces or on the white space LibreOffice puts between them.
  for (const char* expected : {"2026 starts with digits.", "Heading {braces} \\ backslash", "caf\xC3\xA9 na\xC3\xAFve",
                               "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80", "\xE2\x82\xAC", "bold italic underline",
                               "line one\nline two\nline three\ntab\there", "Caption text", "Name", "\xC3\x89t\xC3\xA9",
                               "O'Neil & \"Co\"", "3 < 4", "Text after the table.", "Last heading"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << "missing: " << expected << "\nin:\n" << text;
  }
}

}  // namespace
}  // namespace ryx
