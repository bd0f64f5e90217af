// HtmlWriter: HTML 4.01 Transitional documents, the tag writer with an HTML
// prologue, a head made of a title, meta entries and a style sheet, and
// HTML formatters.
#ifndef RYXTEXT_WRITERS_HTML_WRITER_H_
#define RYXTEXT_WRITERS_HTML_WRITER_H_

#include <ryxtext/writers.h>

#include "collections/entry_array.h"
#include "writers/document_output.h"
#include "xml/writer_family.h"

namespace ryx {

// One meta entry of the head. Thread safety: as its writer.
struct HtmlMeta : HeapAllocated {
  String name;
  String content;
  bool httpEquiv = false;
  bool contentType = false;  // the entry open keeps, one per writer
};

// Its escaper writes the apostrophe as a numeric reference (HTML 4.01 has
// no apos entity). Each open sets the one content-type entry to the
// encoding it declares, so a writer opened again declares its current
// encoding once.
// Thread safety: one thread at a time; only the reference count is atomic.
class HtmlWriter final : public TagWriter<IHtmlWriter, DocumentOutput> {
 public:
  // A new closed writer with one reference; null when out of memory.
  static HtmlWriter* create();

  tresult open(IStream* stream, TextEncoding encoding) override;
  tresult writeText(const String& text, bool appendLineEnd) override { return emitTextWithin(text, appendLineEnd); }
  IDocumentFormatter* createFormatter() override;
  tresult addMeta(const String& name, const String& content, bool httpEquiv) override;
  tresult setStyleSheet(const String& text) override;
  tresult writeHead(const String& title) override;

 private:
  friend struct EscaperOwners;
  explicit HtmlWriter(XmlEscaper* escaper) : TagWriter(escaper) {}
  ~HtmlWriter() override = default;

  // The content-type entry, made on the first open; null before.
  HtmlMeta* contentTypeMeta() const;
  // One line: indentation, <name>, `text` (escaped when asked), </name>.
  tresult emitHeadLine(const String& name, const String& text, bool escape);

  EntryArray<HtmlMeta> metas_;  // in the order added; never emptied
  String styleSheet_;           // empty: no style element
};

}  // namespace ryx

#endif  // RYXTEXT_WRITERS_HTML_WRITER_H_
