#include "render_writers.h"

#include <ryxtext/collections.h>
#include <ryxtext/writers.h>

#include <memory>
#include <utility>
#include <vector>

#include "held.h"
#include "text_operand.h"
#include "unicode.h"

namespace tool {
namespace render {
namespace {

// A new writer of the kind `T` names, asked for that interface; null when
// memory runs out.
template <class T>
Held<T> createWriter() {
  Held<ITextWriter> writer(CreateTextWriter(&T::iid));
  return queried<T>(writer.get());
}

// UTF-16 text with every character above `highest` as a decimal character
// reference (for the raw markup the XML writer copies as it is).
std::u16string referencesBeyond(const std::u16string& text, uint32_t highest) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    char32_t c = unicode::nextCodePoint(text, i);
    if (c <= highest) {
      out.append(text, start, i - start);
    } else {
      std::string number = "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
      out.append(number.begin(), number.end());
    }
  }
  return out;
}

// Writes a checked document; the first failure ends it and error() names
// it. Thread safety: one thread.
class Renderer {
 public:
  virtual ~Renderer() = default;
  // Writes `document` to `stream` in `encoding`.
  virtual bool write(const Document& document, IStream* stream, const EncodingName& encoding) = 0;
  const std::string& error() const { return error_; }

 protected:
  bool fault(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
  }
  bool outOfMemory() { return fault("out of memory"); }
  // True for kResultOk; otherwise records the failure.
  bool done(tresult result) {
    if (result == kResultOk) return ok();
    if (result == kOutOfMemory) return outOfMemory();
    return fault("the document could not be written");
  }
  bool ok() const { return error_.empty(); }
  // Creates the writer of kind T into `holder`, then opens it with LF line
  // ends on `stream`.
  template <class T>
  bool openWriter(Held<T>& holder, IStream* stream, TextEncoding encoding) {
    holder = createWriter<T>();
    if (!holder) return outOfMemory();
    holder->setLineFormat(kLineFormatLF);
    return done(holder->open(stream, encoding));
  }
  // A String value of `text`; empty after recording the failure when
  // memory runs out.
  String str(const std::u16string& text) {
    String value;
    if (!text.empty() && value.assign(text.c_str(), static_cast<int32_t>(text.size())) != kResultOk) outOfMemory();
    return value;
  }
  String str(const char* ascii) {
    String value;
    if (value.appendCString(kEncodingAscii, ascii) != kResultOk) outOfMemory();
    return value;
  }

 private:
  std::string error_;
};

// HTML, DocBook and RTF: every element through the writer's formatter.
// Thread safety: one thread.
class ModelRenderer : public Renderer {
 protected:
  explicit ModelRenderer(Format format) : format_(format) {}

  // out = the formatter's markup of `element`.
  bool format(const DocumentElement& element, String& out) {
    return ok() && done(formatter_->formatElement(out, &element));
  }
  // Formats `element` and writes the markup (no line end).
  bool emit(const DocumentElement& element) {
    String markup;
    return format(element, markup) && emitMarkup(markup);
  }
  bool emitMarkup(const String& markup) { return ok() && done(writer_->writeText(markup, false)); }
  bool emitMarkup(const char* ascii) { return emitMarkup(str(ascii)); }
  bool emitHeading(const std::u16string& text, int32_t level) {
    return emit(DocumentElement(kElementHeading, str(text), true, level));
  }

  // The markup of a run of text pieces, for a paragraph, item or cell.
  bool inlineMarkup(const Inlines& inlines, String& out) {
    out.clear();
    for (const Inline& item : inlines) {
      String piece;
      bool formatted = false;
      switch (item.kind) {
        case Inline::Kind::kText:
          formatted = format(DocumentElement(kElementText, str(item.text)), piece);
          break;
        case Inline::Kind::kStyled:
          formatted = format(DocumentElement(kElementStyledText, str(item.text), true, item.style), piece);
          break;
        case Inline::Kind::kBreak:
          formatted = format(DocumentElement(kElementLineBreak), piece);
          break;
        case Inline::Kind::kUrlLink:
        case Inline::Kind::kAnchorLink:
          if (format_ == Format::kRtf) {
            // RTF has no links here: the label, and the address beside it.
            std::u16string text = item.text;
            if (item.kind == Inline::Kind::kUrlLink) text += u" (" + item.target + u")";
            formatted = format(DocumentElement(kElementText, str(text)), piece);
          } else {
            int32_t type = item.kind == Inline::Kind::kUrlLink ? kElementUrlLink : kElementAnchorLink;
            formatted = format(DocumentElement(type, str(item.text), true, str(item.target)), piece);
          }
          break;
      }
      if (!formatted) return false;
      if (out.append(piece) != kResultOk) return outOfMemory();
    }
    return ok();
  }

  bool emitTable(const Block& block) {
    Held<ITextTable> table(formatter_->createTable());
    if (!table) return outOfMemory();
    int32_t rows = static_cast<int32_t>(block.rows.size());
    int32_t columns = rows > 0 ? static_cast<int32_t>(block.rows[0].size()) : 0;
    if (!done(table->setSize(rows, columns))) return false;
    DocumentElement caption(kElementText, str(block.text));
    if (!done(table->setCaption(&caption))) return false;
    for (int32_t r = 0; r < rows; ++r) {
      for (int32_t c = 0; c < columns; ++c) {
        DocumentElement cell(kElementText, String(), false);
        if (!inlineMarkup(block.rows[r][c], cell.text)) return false;
        if (!done(table->getRow(r)->getCell(c)->setContent(&cell))) return false;
      }
    }
    return emit(DocumentElement(table.get()));
  }

  bool emitBody(const std::vector<Block>& body, int32_t depth) {
    for (const Block& block : body) {
      if (!emitBlock(block, depth)) return false;
    }
    return ok();
  }
  // The blocks HTML and DocBook write alike; the others (sections, rules,
  // code) through emitOwnBlock.
  virtual bool emitBlock(const Block& block, int32_t depth) {
    switch (block.kind) {
      case Block::Kind::kHeading:
        return emitHeading(block.text, block.number);
      case Block::Kind::kParagraph:
        return emitParagraph(block);
      case Block::Kind::kAnchor:
        return emitAnchor(block);
      case Block::Kind::kList:
        return emitList(block, itemParagraphs_);
      case Block::Kind::kTable:
        return emitTable(block);
      default:
        return emitOwnBlock(block, depth);
    }
  }
  virtual bool emitOwnBlock(const Block& block, int32_t depth) = 0;

  template <class T>
  bool open(Held<T>& holder, IStream* stream, TextEncoding encoding) {
    if (!openWriter(holder, stream, encoding)) return false;
    writer_ = holder.get();
    return true;
  }
  // Takes the writer's formatter (one reference); null: out of memory.
  bool useFormatter(IDocumentFormatter* formatter) {
    formatter_.reset(formatter);
    return formatter_ ? ok() : outOfMemory();
  }

  // The elements HTML and DocBook write alike.
  bool emitParagraph(const Block& block) {
    String markup;
    return inlineMarkup(block.content, markup) && emit(DocumentElement(kElementParagraph, markup, false));
  }
  bool emitAnchor(const Block& block) { return emit(DocumentElement(kElementAnchor, String(), true, str(block.text))); }
  // With `itemParagraphs`, each item's text is a paragraph (DocBook's list
  // items hold paragraphs, not bare text).
  bool emitList(const Block& block, bool itemParagraphs) {
    if (!emit(DocumentElement(kElementListBegin, String(), true, block.number))) return false;
    for (const Inlines& item : block.items) {
      String markup, paragraph;
      if (!inlineMarkup(item, markup)) return false;
      if (itemParagraphs && !format(DocumentElement(kElementParagraph, markup, false), paragraph)) return false;
      if (!emit(DocumentElement(kElementListItem, itemParagraphs ? paragraph : markup, false))) return false;
    }
    return emit(DocumentElement(kElementListEnd, String(), true, block.number));
  }

  Format format_;
  bool itemParagraphs_ = false;      // list items hold paragraphs (DocBook)
  IMarkupWriter* writer_ = nullptr;  // borrowed from the subclass's hold
  Held<IDocumentFormatter> formatter_;
};

// An HTML 4.01 page: the head with the title, an h1 with it, then the
// body; sections become headings one level below their parent's.
// Thread safety: one thread.
class HtmlRenderer final : public ModelRenderer {
 public:
  HtmlRenderer() : ModelRenderer(Format::kHtml) {}

  bool write(const Document& document, IStream* stream, const EncodingName& encoding) override {
    if (!open(html_, stream, encoding.encoding) || !useFormatter(html_->createFormatter())) return false;
    String html = str("html"), body = str("body");
    if (!ok() || !done(html_->startElement(html, nullptr, false)) || !done(html_->writeHead(str(document.title))) ||
        !done(html_->startElement(body, nullptr, false)))
      return false;
    if (!document.title.empty() && !emitHeading(document.title, 1)) return false;
    if (!emitBody(document.body, 1)) return false;
    if (!done(html_->endElement(body)) || !done(html_->endElement(html))) return false;
    return done(html_->close());
  }

 private:
  bool emitOwnBlock(const Block& block, int32_t depth) override {
    switch (block.kind) {
      case Block::Kind::kSection:
        return emitHeading(block.text, depth + 1) && emitBody(block.body, depth + 1);
      case Block::Kind::kRule:
        return emit(DocumentElement(kElementRule));
      case Block::Kind::kCode: {
        // HTML's formatter has no listing: a pre element of escaped text,
        // its lines kept as lines.
        std::u16string text;
        size_t start = 0;
        while (start <= block.text.size()) {
          size_t end = block.text.find(u'\n', start);
          if (end == std::u16string::npos) end = block.text.size();
          String line;
          if (!done(html_->escape(line, str(block.text.substr(start, end - start))))) return false;
          if (start > 0) text += u'\n';
          text += line.text() ? line.text() : u"";
          start = end + 1;
        }
        return emitMarkup("<pre>") && emitMarkup(str(text)) && emitMarkup("</pre>\n");
      }
      default:
        return false;  // the others are ModelRenderer's
    }
  }

  Held<IHtmlWriter> html_;
};

// A DocBook book: its title, a preface for the text before the first
// section, chapters for the top-level sections and sections inside them.
// Thread safety: one thread.
class DocBookRenderer final : public ModelRenderer {
 public:
  DocBookRenderer() : ModelRenderer(Format::kDocBook) { itemParagraphs_ = true; }

  bool write(const Document& document, IStream* stream, const EncodingName& encoding) override {
    if (!open(docbook_, stream, encoding.encoding) || !useFormatter(docbook_->getFormatter())) return false;
    String book = str("book");
    if (!ok() || !done(docbook_->startElement(book, nullptr, false))) return false;
    DocumentElement title(kElementTitle, str(document.title));
    if (!document.title.empty() && !emit(title)) return false;
    // Text before the first chapter goes into a preface, the one division
    // a book holds besides chapters here.
    size_t leading = 0;
    while (leading < document.body.size() && document.body[leading].kind != Block::Kind::kSection) ++leading;
    if (leading > 0) {
      if (!startSection("preface", document.title)) return false;
      for (size_t i = 0; i < leading; ++i) {
        if (!emitBlock(document.body[i], 1)) return false;
      }
      if (!done(docbook_->endSection("preface"))) return false;
    }
    for (size_t i = leading; i < document.body.size(); ++i) {
      if (!emitBlock(document.body[i], 0)) return false;
    }
    if (!done(docbook_->endElement(book))) return false;
    return done(docbook_->close());
  }

 private:
  // The division and its title (an empty title element when there is no
  // text: divisions need one).
  bool startSection(const char* name, const std::u16string& title) {
    DocumentElement heading(kElementTitle, str(title));
    if (!done(docbook_->startSection(name, &heading))) return false;
    return !title.empty() || emit(DocumentElement(kElementTitle, str(title)));
  }

  bool emitOwnBlock(const Block& block, int32_t depth) override {
    switch (block.kind) {
      case Block::Kind::kSection: {
        const char* name = depth == 0 ? "chapter" : "section";
        return startSection(name, block.text) && emitBody(block.body, depth + 1) && done(docbook_->endSection(name));
      }
      case Block::Kind::kCode:
        return emit(DocumentElement(kElementCodeListing, str(block.text)));
      default:
        return fault("docbook cannot render a rule");  // refused by FormatCheck before
    }
  }

  Held<IDocBookWriter> docbook_;
};

// An RTF document: bold headings for the title and the sections, text
// paragraphs, numbered or bulleted items, tables.
// Thread safety: one thread.
class RtfRenderer final : public ModelRenderer {
 public:
  RtfRenderer() : ModelRenderer(Format::kRtf) {}

  bool write(const Document& document, IStream* stream, const EncodingName&) override {
    if (!open(rtf_, stream, kEncodingAscii) || !useFormatter(rtf_->createFormatter())) return false;
    if (!document.title.empty() && !emitHeading(document.title, 1)) return false;
    if (!emitBody(document.body, 1)) return false;
    return done(rtf_->close());
  }

 private:
  // RTF's formatter has no paragraphs, lists or anchors: text and "\par".
  bool emitBlock(const Block& block, int32_t depth) override {
    String markup;
    switch (block.kind) {
      case Block::Kind::kParagraph:
        return inlineMarkup(block.content, markup) && emitMarkup(markup) && emitMarkup("\\par\n");
      case Block::Kind::kAnchor:
        return true;  // a jump target has no text
      case Block::Kind::kList:
        for (size_t i = 0; i < block.items.size(); ++i) {
          // The number or a bullet (U+2022), a tab, the item.
          std::string mark = block.number == 0 ? std::to_string(i + 1) + "." : "\\u8226?";
          if (!emitMarkup(mark.c_str()) || !emitMarkup("\\tab ") || !inlineMarkup(block.items[i], markup) ||
              !emitMarkup(markup) || !emitMarkup("\\par\n"))
            return false;
        }
        return true;
      default:
        return ModelRenderer::emitBlock(block, depth);
    }
  }

  bool emitOwnBlock(const Block& block, int32_t depth) override {
    switch (block.kind) {
      case Block::Kind::kSection:
        return emitHeading(block.text, depth + 1) && emitBody(block.body, depth + 1);
      case Block::Kind::kCode:
        return emit(DocumentElement(kElementText, str(block.text))) && emitMarkup("\\par\n");
      default:
        return fault("rtf cannot render a rule");  // refused by FormatCheck before
    }
  }

  Held<IRtfWriter> rtf_;
};

// Plain text: the text of every element, laid out in lines.
// Thread safety: one thread.
class TextRenderer final : public Renderer {
 public:
  bool write(const Document& document, IStream* stream, const EncodingName& encoding) override {
    if (!openWriter(writer_, stream, encoding.encoding)) return false;
    if (!document.title.empty() && !(line(document.title) && underline(document.title, u'=') && line(u"")))
      return false;
    for (const Block& block : document.body) {
      if (!emitBlock(block, 1)) return false;
    }
    return done(writer_->close());
  }

 private:
  bool line(const std::u16string& text) { return ok() && done(writer_->writeLine(str(text))); }
  bool underline(const std::u16string& text, char16_t mark) {
    size_t characters = 0;
    for (char16_t unit : text) characters += !unicode::isLowSurrogate(unit);
    return line(std::u16string(characters, mark));
  }
  static std::u16string plain(const Inlines& inlines) {
    std::u16string out;
    for (const Inline& item : inlines) {
      switch (item.kind) {
        case Inline::Kind::kBreak:
          out += u'\n';
          break;
        case Inline::Kind::kUrlLink:
          out += item.text + u" <" + item.target + u">";
          break;
        default:
          out += item.text;
      }
    }
    return out;
  }

  bool emitBlock(const Block& block, int32_t depth) {
    switch (block.kind) {
      case Block::Kind::kSection:
        if (!line(block.text) || !underline(block.text, depth == 1 ? u'-' : u'~') || !line(u"")) return false;
        for (const Block& inner : block.body) {
          if (!emitBlock(inner, depth + 1)) return false;
        }
        return true;
      case Block::Kind::kHeading:
        return line(block.text) && line(u"");
      case Block::Kind::kParagraph:
        return line(plain(block.content)) && line(u"");
      case Block::Kind::kAnchor:
        return true;  // a jump target has no text
      case Block::Kind::kList:
        for (size_t i = 0; i < block.items.size(); ++i) {
          std::string mark = block.number == 0 ? std::to_string(i + 1) + ". " : "* ";
          if (!line(std::u16string(mark.begin(), mark.end()) + plain(block.items[i]))) return false;
        }
        return line(u"");
      case Block::Kind::kTable:
        if (!block.text.empty() && !line(block.text)) return false;
        for (const auto& row : block.rows) {
          std::u16string text;
          for (size_t c = 0; c < row.size(); ++c) text += (c ? u" | " : u"") + plain(row[c]);
          if (!line(text)) return false;
        }
        return line(u"");
      case Block::Kind::kRule:
        return line(std::u16string(40, u'-')) && line(u"");
      case Block::Kind::kCode: {
        size_t start = 0;
        while (start <= block.text.size()) {
          size_t end = block.text.find(u'\n', start);
          if (end == std::u16string::npos) end = block.text.size();
          if (!line(u"    " + block.text.substr(start, end - start))) return false;
          start = end + 1;
        }
        return line(u"");
      }
    }
    return false;
  }

  Held<ITextWriter> writer_;
};

// XML: the description itself as an XML document, elements named after
// the description's types.
// Thread safety: one thread.
class XmlRenderer final : public Renderer {
 public:
  bool write(const Document& document, IStream* stream, const EncodingName& encoding) override {
    highest_ = encoding.highest;
    if (!openWriter(xml_, stream, encoding.encoding)) return false;
    if (!start("document")) return false;
    if (!document.title.empty() && !done(xml_->writeElement(str("title"), str(document.title)))) return false;
    if (!body(document.body)) return false;
    if (!end("document")) return false;
    return done(xml_->close());
  }

 private:
  bool start(const char* name, IStringDictionary* attributes = nullptr, bool empty = false) {
    return ok() && done(xml_->startElement(str(name), attributes, empty));
  }
  bool end(const char* name) { return ok() && done(xml_->endElement(str(name))); }
  // A start tag with one attribute.
  bool start(const char* name, const char* key, const std::u16string& value, bool empty) {
    Held<IStringDictionary> attributes(CreateStringDictionary());
    if (!attributes) return outOfMemory();
    attributes->appendEntry(str(key), str(value));
    if (attributes->countEntries() != 1) return outOfMemory();
    return start(name, attributes.get(), empty);
  }
  std::u16string escaped(const std::u16string& text) {
    String out;
    if (!done(xml_->escape(out, str(text)))) return {};
    return out.text() ? out.text() : u"";
  }
  // One line of markup built here, indented like the writer's own tags.
  bool rawLine(const std::u16string& markup) {
    int32_t depth = xml_->getDepth();
    std::u16string line(depth > 0 ? static_cast<size_t>(depth) : 0, u'\t');
    line += referencesBeyond(markup, highest_);
    return ok() && done(xml_->writeText(str(line), true));
  }
  std::u16string inlines(const Inlines& pieces) {
    std::u16string out;
    for (const Inline& item : pieces) {
      switch (item.kind) {
        case Inline::Kind::kText:
          out += escaped(item.text);
          break;
        case Inline::Kind::kStyled: {
          std::u16string style;
          if (item.style & kStyleBold) style += u"bold";
          if (item.style & kStyleItalic) style += style.empty() ? u"italic" : u" italic";
          if (item.style & kStyleUnderline) style += style.empty() ? u"underline" : u" underline";
          out += u"<styled style=\"" + style + u"\">" + escaped(item.text) + u"</styled>";
          break;
        }
        case Inline::Kind::kUrlLink:
        case Inline::Kind::kAnchorLink:
          out += (item.kind == Inline::Kind::kUrlLink ? u"<link url=\"" : u"<link anchor=\"") + escaped(item.target) +
                 u"\">" + escaped(item.text) + u"</link>";
          break;
        case Inline::Kind::kBreak:
          out += u"<break/>";
          break;
      }
    }
    return out;
  }

  bool body(const std::vector<Block>& blocks) {
    for (const Block& block : blocks) {
      if (!emitBlock(block)) return false;
    }
    return ok();
  }

  bool emitBlock(const Block& block) {
    switch (block.kind) {
      case Block::Kind::kSection:
        return start("section") && done(xml_->writeElement(str("title"), str(block.text))) && body(block.body) &&
               end("section");
      case Block::Kind::kHeading: {
        std::string level = std::to_string(block.number);
        return rawLine(u"<heading level=\"" + std::u16string(level.begin(), level.end()) + u"\">" +
                       escaped(block.text) + u"</heading>");
      }
      case Block::Kind::kParagraph:
        return rawLine(u"<paragraph>" + inlines(block.content) + u"</paragraph>");
      case Block::Kind::kAnchor:
        return start("anchor", "name", block.text, true);
      case Block::Kind::kList:
        if (!start("list", "kind", block.number == 0 ? u"numbered" : u"bulleted", false)) return false;
        for (const Inlines& item : block.items) {
          if (!rawLine(u"<item>" + inlines(item) + u"</item>")) return false;
        }
        return end("list");
      case Block::Kind::kTable:
        if (block.text.empty() ? !start("table") : !start("table", "caption", block.text, false)) return false;
        for (const auto& row : block.rows) {
          if (!start("row")) return false;
          for (const Inlines& cell : row) {
            if (!rawLine(u"<cell>" + inlines(cell) + u"</cell>")) return false;
          }
          if (!end("row")) return false;
        }
        return end("table");
      case Block::Kind::kRule:
        return start("rule", nullptr, true);
      case Block::Kind::kCode:
        return done(xml_->writeElement(str("code"), str(block.text)));
    }
    return false;
  }

  Held<IXmlWriter> xml_;
  uint32_t highest_ = 0x10FFFF;
};

std::unique_ptr<Renderer> makeRenderer(Format format) {
  switch (format) {
    case Format::kText:
      return std::make_unique<TextRenderer>();
    case Format::kXml:
      return std::make_unique<XmlRenderer>();
    case Format::kHtml:
      return std::make_unique<HtmlRenderer>();
    case Format::kDocBook:
      return std::make_unique<DocBookRenderer>();
    case Format::kRtf:
      return std::make_unique<RtfRenderer>();
  }
  return nullptr;
}

}  // namespace

bool renderDocument(const Document& document, Format format, IStream* stream, const EncodingName& encoding,
                    std::string& error) {
  std::unique_ptr<Renderer> renderer = makeRenderer(format);
  if (renderer->write(document, stream, encoding)) return true;
  error = renderer->error();
  return false;
}

}  // namespace render
}  // namespace tool
