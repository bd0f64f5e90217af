#include "writers/docbook_writer.h"

#include "escaping/xml_entities.h"
#include "writers/writer_names.h"

namespace ryx {
namespace {

// The ASCII name as a string; false when memory runs out.
bool nameOf(const CString& name, String& out) {
  return name.isEmpty() || out.appendCString(kEncodingAscii, name.text()) == kResultOk;
}

}  // namespace

DocBookWriter* DocBookWriter::create() { return EscaperOwners::create<DocBookWriter>(XmlEscaper::create()); }

tresult DocBookWriter::open(IStream* stream, TextEncoding encoding) {
  tresult opened = openXmlOutput(stream, encoding);
  if (opened != kResultOk) return opened;
  String subset;
  // Escaped text may use the extended entity names, and an XML parser rejects a name that was
  // never declared, so the declarations go into the internal subset.
  if (appendXmlEntityDeclarations(subset, lineFormat()) != kResultOk) return kOutOfMemory;
  return emitDocType(writerName(WriterName::kBook), writerName(WriterName::kDocBookPublicId),
                     writerName(WriterName::kDocBookSystemId), subset);
}

DocBookFormatter* DocBookWriter::formatter() {
  // The formatter copies the line format in force at this first call and keeps it.
  if (!formatter_) formatter_ = RefPtr<DocBookFormatter>::adopt(DocBookFormatter::create(lineFormat()));
  return formatter_.get();
}

IDocumentFormatter* DocBookWriter::getFormatter() {
  DocBookFormatter* shared = formatter();
  // The caller receives a reference of its own to release; formatter_ keeps the writer's.
  if (shared) shared->retain();
  return shared;
}

tresult DocBookWriter::startSection(const CString& name, const DocumentElement* heading) {
  String element;
  if (!nameOf(name, element)) return kOutOfMemory;
  tresult started = emitStartTag(element, nullptr, false);
  // Without a heading, or with an empty one, the section is just its start tag.
  if (!heading || heading->text.isEmpty()) return started;
  DocBookFormatter* shared = formatter();
  // The start tag was tried first, so its failure takes precedence over the missing formatter.
  if (!shared) return started != kResultOk ? started : kOutOfMemory;
  String markup;
  tresult formatted = shared->formatElement(markup, heading);
  if (formatted == kInvalidArgument) return started;  // a refused type writes nothing
  FirstFailure result;
  result.keep(started);
  result.keep(formatted);
  // No line end is requested because the markup of a heading element already ends with one.
  if (formatted == kResultOk) result.keep(writeText(markup, false));
  return result.result();
}

tresult DocBookWriter::endSection(const CString& name) {
  String element;
  if (!nameOf(name, element)) return kOutOfMemory;
  return emitEndTag(element);
}

tresult DocBookWriter::startReferenceEntry(const String& title) {
  // refmeta and refnamediv (whose refname and refpurpose the DTD requires)
  // before the entry's first section.
  FirstFailure result;
  // Each write is tried even after an earlier one failed, and the first failure is returned. The
  // refentry and refsect1 elements stay open for the content that follows, until endReferenceEntry
  // closes them.
  result.keep(emitStartTag(writerName(WriterName::kRefEntry), nullptr, false));
  result.keep(emitStartTag(writerName(WriterName::kRefMeta), nullptr, false));
  result.keep(emitElement(writerName(WriterName::kRefEntryTitle), title));
  result.keep(emitEndTag(writerName(WriterName::kRefMeta)));
  result.keep(emitStartTag(writerName(WriterName::kRefNameDiv), nullptr, false));
  result.keep(emitElement(writerName(WriterName::kRefName), title));
  result.keep(emitElement(writerName(WriterName::kRefPurpose), String()));
  result.keep(emitEndTag(writerName(WriterName::kRefNameDiv)));
  result.keep(emitStartTag(writerName(WriterName::kRefSect1), nullptr, false));
  return result.result();
}

tresult DocBookWriter::endReferenceEntry() {
  FirstFailure result;
  // The inner element closes first, the reverse of the order in startReferenceEntry.
  result.keep(emitEndTag(writerName(WriterName::kRefSect1)));
  result.keep(emitEndTag(writerName(WriterName::kRefEntry)));
  return result.result();
}

}  // namespace ryx
