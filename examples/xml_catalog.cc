// Reads an XML catalogue into the program's own structure through an
// IXmlHandler, then writes a summary of it with the XML writer.
//
//   xml_catalog        prints the summary document on standard output
#include <ryxtext/ryxtext.h>
#include <ryxtext/streams.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// &euro; is not among XML's five predefined entities and no DTD declares it here, yet main expects
// it to arrive as U+20AC.
const char kCatalogue[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<catalogue>\n"
    "  <book id=\"b1\" year=\"1851\"><title>Moby-Dick</title><price>12.50</price></book>\n"
    "  <book id=\"b2\" year=\"1869\"><title>War &amp; Peace</title><price>&euro;19</price></book>\n"
    "</catalogue>\n";

struct Book {
  std::u16string id, year, title, price;
};

// A string without text may give a null pointer, from which a std::u16string must not be built, so
// that case becomes an empty string.
std::u16string textOf(const String& value) {
  return value.text() ? std::u16string(value.text(), static_cast<size_t>(value.length())) : std::u16string();
}

// Builds the list of books from the parse events.
class CatalogueReader final : public CallerObject<IXmlHandler> {
 public:
  std::vector<Book> books;

  tresult startElement(const String& name, IStringDictionary* attributes) override {
    element_ = textOf(name);
    // Drops what was collected before this tag, such as the line break and indentation between
    // elements, so that a title or price starts empty.
    text_.clear();
    if (element_ == u"book") {
      Book book;
      // The dictionary lives for this call only: copy what is needed.
      for (int32_t i = 0; i < attributes->countEntries(); ++i) {
        std::u16string key = textOf(attributes->getKeyAt(i));
        if (key == u"id") book.id = textOf(attributes->getValueAt(i));
        if (key == u"year") book.year = textOf(attributes->getValueAt(i));
      }
      // The book is added at its start tag, with title and price still empty; the end tags of its
      // children then fill in books.back(). An attribute that is absent leaves its field empty.
      books.push_back(book);
    }
    return kResultOk;
  }
  tresult endElement(const String& name) override {
    std::u16string ended = textOf(name);
    // Calling back() on an empty vector is undefined, so a title before the first book is ignored.
    if (!books.empty() && ended == u"title") books.back().title = text_;
    if (!books.empty() && ended == u"price") books.back().price = text_;
    text_.clear();
    return kResultOk;
  }
  tresult characterData(const char16_t* units, int32_t count) override {
    // Appends rather than assigns, because a parser may deliver one run of text in several calls,
    // for instance around the &amp; in "War &amp; Peace".
    text_.append(units, static_cast<size_t>(count));
    return kResultOk;
  }
  tresult processingInstruction(const String&, const String&) override { return kResultOk; }
  tresult startNamespace(const String&, const String&) override { return kResultOk; }
  tresult endNamespace(const String&) override { return kResultOk; }

 private:
  std::u16string element_, text_;
};

String value(const std::u16string& text) {
  String result;
  // Passing c_str() means that the text ends at its first zero unit.
  result.assign(text.c_str());
  return result;
}

}  // namespace

int main() {
  // Read.
  // The catalogue read in place from memory (ryxtext/streams.h).
  MemoryViewStream input(kCatalogue, sizeof kCatalogue - 1);
  CatalogueReader reader;  // lives here; its own first reference is never released
  IXmlParser* parser = CreateXmlParser(false);
  if (!parser) return 1;
  parser->setHandler(&reader);
  bool parsed = parser->parse(&input) == kResultOk;
  parser->release();
  if (!parsed || reader.books.size() != 2 || reader.books[1].title != u"War & Peace" ||
      reader.books[1].price != u"\u20ac19") {
    std::fprintf(stderr, "xml_catalog: the catalogue did not read as expected\n");
    return 1;
  }

  // Write: <summary count="2"><book id="b1">Moby-Dick (1851)</book>...
  FileStream output(stdout);  // standard output, which stays open
  IXmlWriter* writer = CreateXmlWriter();
  IStringDictionary* attributes = CreateStringDictionary();
  if (!writer || !attributes) return 1;
  writer->setLineFormat(kLineFormatLF);
  bool ok = writer->open(&output, kEncodingUtf8) == kResultOk;
  attributes->appendEntry(value(u"count"), value(std::u16string(1, static_cast<char16_t>(u'0' + reader.books.size()))));
  ok = ok && writer->startElement(value(u"summary"), attributes, false) == kResultOk;
  for (const Book& book : reader.books) {
    attributes->removeAll();
    attributes->appendEntry(value(u"id"), value(book.id));
    ok = ok && writer->startElement(value(u"book"), attributes, false) == kResultOk;
    ok = ok && writer->writeLine(value(book.title + u" (" + book.year + u"), " + book.price)) == kResultOk;
    ok = ok && writer->endElement(value(u"book")) == kResultOk;
  }
  ok = ok && writer->endElement(value(u"summary")) == kResultOk;
  ok = writer->close() == kResultOk && ok;
  attributes->release();
  writer->release();
  return ok ? 0 : 1;
}
