// The writer class family: PlainTextWriterBase < MarkupWriter < TagWriter <
// XmlWriterBase, each a template over the interface its object hands out
// (whose slots begin with those of the interfaces it extends) and over the
// output state (xml/writer_output.h) that does the work. A class answers
// its interface and, through the InterfaceExtends chain (ryxtext/xml.h), every
// interface that one extends, all at the same pointer.
//
// The document writers derive from these: an HTML writer from
// TagWriter<IHtmlWriter, ...>, a DocBook writer from XmlWriterBase<...>, an
// RTF writer from MarkupWriter<IRtfWriter, ...>, each with an output class
// derived from the matching one here.
#ifndef RYXTEXT_XML_WRITER_FAMILY_H_
#define RYXTEXT_XML_WRITER_FAMILY_H_

#include <ryxtext/xml.h>

#include "core/object.h"
#include "xml/writer_output.h"

namespace ryx {

// ITextWriter over Output (a TextOutput).
// Thread safety: one thread at a time; only the reference count is atomic.
template <class Interface, class Output>
class PlainTextWriterBase : public ObjectImpl<Interface>, protected Output {
 public:
  void setLineFormat(int32_t format) override { Output::setLineFormat(format); }
  tresult open(IStream* stream, TextEncoding encoding) override { return Output::openOutput(stream, encoding); }
  tresult close() override { return Output::closeOutput(); }
  tresult writeLine(const String& text) override { return Output::emitIndented(text); }

 protected:
  template <class... Arguments>
  explicit PlainTextWriterBase(Arguments... arguments) : Output(arguments...) {}
  ~PlainTextWriterBase() override = default;
};

// Adds IMarkupWriter over Output (a MarkupOutput).
// Thread safety: as PlainTextWriterBase.
template <class Interface, class Output>
class MarkupWriter : public PlainTextWriterBase<Interface, Output> {
 public:
  tresult writeLine(const String& text) override { return Output::emitEscapedLine(text); }
  tresult writeText(const String& text, bool appendLineEnd) override { return Output::emitText(text, appendLineEnd); }
  tresult escapeToCString(CString& out, const String& text) override {
    return Output::escaper()->escapeToCString(out, text);
  }
  tresult escape(String& out, const String& text) override { return Output::escaper()->escape(out, text); }
  tresult unescape(String& out, const String& text) override { return Output::escaper()->unescape(out, text); }

 protected:
  template <class... Arguments>
  explicit MarkupWriter(Arguments... arguments) : PlainTextWriterBase<Interface, Output>(arguments...) {}
  ~MarkupWriter() override = default;
};

// Adds ITagWriter over Output (a TagOutput).
// Thread safety: as PlainTextWriterBase.
template <class Interface, class Output>
class TagWriter : public MarkupWriter<Interface, Output> {
 public:
  tresult writeDocType(const String& name, const String& publicId, const String& systemId,
                       const String& internalSubset) override {
    return Output::emitDocType(name, publicId, systemId, internalSubset);
  }
  void setIndentation(bool enabled) override { Output::setIndentation(enabled); }
  tresult startElement(const String& name, IStringDictionary* attributes, bool empty) override {
    return Output::emitStartTag(name, attributes, empty);
  }
  tresult endElement(const String& name) override { return Output::emitEndTag(name); }
  tresult writeElement(const String& name, const String& text) override { return Output::emitElement(name, text); }
  tresult writeComment(const String& text) override { return Output::emitComment(text); }
  int32_t getDepth() override { return Output::depth(); }

 protected:
  template <class... Arguments>
  explicit TagWriter(Arguments... arguments) : MarkupWriter<Interface, Output>(arguments...) {}
  ~TagWriter() override = default;
};

// Adds IXmlWriter over Output (an XmlOutput).
// Thread safety: as PlainTextWriterBase.
template <class Interface, class Output>
class XmlWriterBase : public TagWriter<Interface, Output> {
 public:
  tresult open(IStream* stream, TextEncoding encoding) override { return Output::openXmlOutput(stream, encoding); }
  tresult writeCData(IStream* content, TextEncoding encoding) override { return Output::emitCData(content, encoding); }

 protected:
  template <class... Arguments>
  explicit XmlWriterBase(Arguments... arguments) : TagWriter<Interface, Output>(arguments...) {}
  ~XmlWriterBase() override = default;
};

// The plain text writer: lines unchanged, any encoding the text streamer
// takes. Thread safety: as PlainTextWriterBase.
class PlainTextWriter final : public PlainTextWriterBase<ITextWriter, TextOutput> {
 public:
  // A new closed writer with one reference; null when out of memory.
  static PlainTextWriter* create();

 private:
  PlainTextWriter() = default;
  ~PlainTextWriter() override = default;
};

// The XML writer of CreateXmlWriter. It writes the extended characters as
// numeric references: it declares no entity names, and other XML
// processors know only XML's five.
// Thread safety: as PlainTextWriterBase.
class XmlWriter final : public XmlWriterBase<IXmlWriter, XmlOutput> {
 public:
  // A new closed writer with one reference; null when out of memory.
  // `utf8Lines` false builds every line in UTF-16 (allowUtf8Lines), the
  // path the UTF-8 lines are checked against.
  static XmlWriter* create(bool utf8Lines = true);

 private:
  friend struct EscaperOwners;
  explicit XmlWriter(XmlEscaper* escaper) : XmlWriterBase(escaper) {}
  ~XmlWriter() override = default;
};

}  // namespace ryx

#endif  // RYXTEXT_XML_WRITER_FAMILY_H_
