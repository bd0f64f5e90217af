// Builds a small document with a table through the document model and
// writes it twice, as HTML and as RTF, to standard output: the same
// elements and calls, only the writer differs.
#include <ryxtext/ryxtext.h>
#include <ryxtext/streams.h>

#include <cstdio>
#include <string>

namespace {

String text(const char16_t* units) {
  String value;
  value.assign(units);
  return value;
}

// Formats `element` with the writer's formatter and writes the markup.
bool write(IMarkupWriter* writer, IDocumentFormatter* formatter, const DocumentElement& element) {
  // The markup goes into a string of its own first, so an element that fails to format writes
  // nothing.
  String markup;
  return formatter->formatElement(markup, &element) == kResultOk && writer->writeText(markup, false) == kResultOk;
}

// The document's body: a heading, styled text and a 3 x 2 table.
bool writeBody(IMarkupWriter* writer, IDocumentFormatter* formatter) {
  if (!write(writer, formatter, DocumentElement(kElementHeading, text(u"Prices"), true, 1))) return false;
  if (!write(writer, formatter, DocumentElement(kElementStyledText, text(u"Caf\u00e9 & tea"), true, kStyleBold)))
    return false;
  // The early returns above hold nothing to free. From here on the table is owned, so failures are
  // collected in ok and control runs down to the single release.
  ITextTable* table = formatter->createTable();
  if (!table) return false;
  const char16_t* cells[3][2] = {{u"Item", u"Price"}, {u"Espresso", u"2.10 \u20ac"}, {u"Green tea", u"1.80 \u20ac"}};
  bool ok = table->setSize(3, 2) == kResultOk;
  DocumentElement caption(kElementText, text(u"Menu"));
  ok = ok && table->setCaption(&caption) == kResultOk;
  // Testing ok in both loop conditions stops the filling at the first cell that fails.
  for (int32_t row = 0; ok && row < 3; ++row) {
    for (int32_t column = 0; ok && column < 2; ++column) {
      // The header row in bold; every cell is made by the table's formatter.
      DocumentElement cell(row == 0 ? kElementStyledText : kElementText, text(cells[row][column]), true, kStyleBold);
      // Indexes start at 0 and stay inside the 3 x 2 size set above: row 0, column 1 is "Price" in
      // bold, row 2, column 0 is "Green tea" as plain text. The cell element lives for one pass of
      // the loop only.
      ok = table->getRow(row)->getCell(column)->setContent(&cell) == kResultOk;
    }
  }
  // The filled table is itself an element, so it takes the same path as the heading; it is skipped
  // if any step before failed.
  ok = ok && write(writer, formatter, DocumentElement(table));
  table->release();
  return ok;
}

bool writeHtml(IStream* out) {
  ITextWriter* created = CreateTextWriter(&IHtmlWriter::iid);
  if (!created) return false;
  IHtmlWriter* html = nullptr;
  bool ok = created->queryInterface(IHtmlWriter::iid, reinterpret_cast<void**>(&html)) == kResultOk;
  // queryInterface gave html a reference of its own, so the first one is dropped here, whether or
  // not the query succeeded.
  created->release();
  if (!ok) return false;
  html->setLineFormat(kLineFormatLF);
  String htmlTag = text(u"html"), body = text(u"body");
  // Null until the chain below reaches createFormatter; an earlier failure leaves it null, which
  // the release has to test.
  IDocumentFormatter* formatter = nullptr;
  ok = html->open(out, kEncodingUtf8) == kResultOk && html->startElement(htmlTag, nullptr, false) == kResultOk &&
       html->writeHead(text(u"Prices")) == kResultOk && html->startElement(body, nullptr, false) == kResultOk &&
       (formatter = html->createFormatter()) != nullptr && writeBody(html, formatter) &&
       html->endElement(body) == kResultOk && html->endElement(htmlTag) == kResultOk;
  if (formatter) formatter->release();
  // close() stands on the left so that it runs even after a failure; the other order would skip it
  // when ok is false.
  ok = html->close() == kResultOk && ok;
  html->release();
  return ok;
}

bool writeRtf(IStream* out) {
  ITextWriter* created = CreateTextWriter(&IRtfWriter::iid);
  if (!created) return false;
  IRtfWriter* rtf = nullptr;
  bool ok = created->queryInterface(IRtfWriter::iid, reinterpret_cast<void**>(&rtf)) == kResultOk;
  created->release();
  if (!ok) return false;
  rtf->setLineFormat(kLineFormatLF);
  IDocumentFormatter* formatter = nullptr;
  // Unlike the HTML version, no tags are opened or closed around the body.
  ok = rtf->open(out, 0) == kResultOk && (formatter = rtf->createFormatter()) != nullptr && writeBody(rtf, formatter);
  if (formatter) formatter->release();
  ok = rtf->close() == kResultOk && ok;
  rtf->release();
  return ok;
}

}  // namespace

int main() {
  // Standard output as an IStream (ryxtext/streams.h); it stays open.
  FileStream* out = new FileStream(stdout);
  bool ok = writeHtml(out);
  std::fputs("\n", stdout);
  ok = writeRtf(out) && ok;
  std::fputs("\n", stdout);
  ok = !out->failed() && ok;
  out->release();
  if (!ok) {
    std::fputs("document_writers: a document could not be written\n", stderr);
    return 1;
  }
  return 0;
}
