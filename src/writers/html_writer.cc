#include "writers/html_writer.h"

#include "codecs/text_encoding.h"
#include "collections/string_dictionary.h"
#include "writers/html_formatter.h"
#include "writers/writer_names.h"

namespace ryx {

HtmlWriter* HtmlWriter::create() {
  return EscaperOwners::create<HtmlWriter>(XmlEscaper::create(kXmlEscapeNumericApostrophe));
}

HtmlMeta* HtmlWriter::contentTypeMeta() const {
  for (int32_t i = 0; i < metas_.count(); ++i) {
    if (metas_.at(i)->contentType) return metas_.at(i);
  }
  return nullptr;
}

tresult HtmlWriter::open(IStream* stream, TextEncoding encoding) {
  if (isOpen()) return kUnexpected;
  // Settled before the name is looked up, so the declared encoding and the one used for output are
  // the same.
  if (encoding == kEncodingUnknown) encoding = kEncodingUtf16LE;
  const char* name = xmlEncodingNameOf(encoding);
  if (!name) return kInvalidArgument;
  // The declaration is made first, so that a refused block leaves the
  // writer closed and the entries as they were.
  String content;
  if (content.appendCString(kEncodingAscii, "text/html; charset=") != kResultOk ||
      content.appendCString(kEncodingAscii, name) != kResultOk)
    return kOutOfMemory;
  // A writer opened before already has its entry and only gets new content, which keeps the
  // declaration single.
  HtmlMeta* meta = contentTypeMeta();
  if (!meta) {
    meta = new (std::nothrow) HtmlMeta;
    if (!meta) return kOutOfMemory;
    if (!metas_.append(meta)) {
      // The array did not take the entry, so it is still owned here.
      delete meta;
      return kOutOfMemory;
    }
    meta->name = writerName(WriterName::kContentType);
    meta->httpEquiv = true;
    meta->contentType = true;
  }
  tresult opened = openOutput(stream, encoding);
  if (opened != kResultOk) return opened;
  // Set only after the output has opened, so a failed open leaves an earlier declaration
  // unchanged.
  meta->content = content;
  return emitDocType(writerName(WriterName::kHtml), writerName(WriterName::kHtmlPublicId), String(), String());
}

// Each call makes a new formatter, whose one reference belongs to the caller; null when memory
// runs out.
IDocumentFormatter* HtmlWriter::createFormatter() { return HtmlFormatter::create(lineFormat()); }

tresult HtmlWriter::addMeta(const String& name, const String& content, bool httpEquiv) {
  HtmlMeta* meta = new (std::nothrow) HtmlMeta;
  if (!meta) return kOutOfMemory;
  meta->name = name;
  meta->content = content;
  meta->httpEquiv = httpEquiv;
  if (!metas_.append(meta)) {
    delete meta;
    return kOutOfMemory;
  }
  return kResultOk;
}

tresult HtmlWriter::setStyleSheet(const String& text) {
  // Replaces any earlier style sheet; nothing is written until writeHead.
  styleSheet_ = text;
  return kResultOk;
}

tresult HtmlWriter::emitHeadLine(const String& name, const String& text, bool escape) {
  if (!isOpen()) return kUnexpected;
  LineBuilder line;
  appendIndentation(line);
  line.unit(u'<');
  line.append(name);
  line.unit(u'>');
  if (escape) {
    // Titles are escaped, but HTML 4.01 does not decode entities inside a style element, so an
    // escaped ">" in a selector would break the rule.
    appendEscaped(line, text);
  } else {
    line.append(text);
  }
  line.ascii("</");
  line.append(name);
  line.unit(u'>');
  return emit(line, true);
}

tresult HtmlWriter::writeHead(const String& title) {
  FirstFailure result;
  const String& head = writerName(WriterName::kHead);
  result.keep(emitStartTag(head, nullptr, false));
  result.keep(emitHeadLine(writerName(WriterName::kTitle), title, true));
  for (int32_t i = 0; i < metas_.count(); ++i) {
    const HtmlMeta* meta = metas_.at(i);
    RefPtr<StringDictionary> attributes = RefPtr<StringDictionary>::adopt(StringDictionary::create());
    if (!attributes) {
      result.keep(kOutOfMemory);
      // One entry that cannot be built is left out; the remaining ones and the end tag are still
      // written, and the failure is returned at the end.
      continue;
    }
    attributes->appendEntry(writerName(meta->httpEquiv ? WriterName::kHttpEquiv : WriterName::kName), meta->name);
    attributes->appendEntry(writerName(WriterName::kContent), meta->content);
    // The two attribute names differ, so a count other than 2 shows that an append failed.
    if (attributes->countEntries() != 2) {
      result.keep(kOutOfMemory);
      continue;
    }
    // HTML leaves meta unclosed: the tag does not deepen the nesting.
    int32_t before = depth();
    result.keep(emitStartTag(writerName(WriterName::kMeta), attributes.get(), false));
    // Without this, three meta entries would leave the style line and the head's end tag three
    // levels too deep.
    depth_ = before;
  }
  if (!styleSheet_.isEmpty()) result.keep(emitHeadLine(writerName(WriterName::kStyle), styleSheet_, false));
  result.keep(emitEndTag(head));
  return result.result();
}

}  // namespace ryx
