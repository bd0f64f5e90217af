// DocBookWriter: DocBook XML 4.2 documents, the XML writer with DocBook's
// document type (the library's extended entities declared in its internal
// subset), sections, reference entries and one DocBook formatter.
#ifndef RYXTEXT_WRITERS_DOCBOOK_WRITER_H_
#define RYXTEXT_WRITERS_DOCBOOK_WRITER_H_

#include <ryxtext/writers.h>

#include "writers/docbook_formatter.h"
#include "writers/document_output.h"
#include "xml/writer_family.h"

namespace ryx {

// Its escaper writes the extended characters by their entity names, which
// the document type declares.
// Thread safety: one thread at a time; only the reference count is atomic.
class DocBookWriter final : public XmlWriterBase<IDocBookWriter, DocumentOutput> {
 public:
  // A new closed writer with one reference; null when out of memory.
  static DocBookWriter* create();

  tresult open(IStream* stream, TextEncoding encoding) override;
  tresult writeText(const String& text, bool appendLineEnd) override { return emitTextWithin(text, appendLineEnd); }
  IDocumentFormatter* getFormatter() override;
  tresult startSection(const CString& name, const DocumentElement* heading) override;
  tresult endSection(const CString& name) override;
  tresult startReferenceEntry(const String& title) override;
  tresult endReferenceEntry() override;

 private:
  friend struct EscaperOwners;
  explicit DocBookWriter(XmlEscaper* escaper) : XmlWriterBase(escaper) {}
  ~DocBookWriter() override = default;

  // The formatter, made on first use; null when memory runs out.
  DocBookFormatter* formatter();

  RefPtr<DocBookFormatter> formatter_;  // null until first needed
};

}  // namespace ryx

#endif  // RYXTEXT_WRITERS_DOCBOOK_WRITER_H_
