// The state and the operations of the writer family, written once and used
// by every writer class: TextOutput (lines over a text streamer), then
// MarkupOutput (an escaper), TagOutput (tags, comments, the document type)
// and XmlOutput (the XML declaration and CDATA sections). The object
// classes of xml/writer_family.h derive from one of them and forward their
// interface slots here; the document writers derive from them in turn.
#ifndef RYXTEXT_XML_WRITER_OUTPUT_H_
#define RYXTEXT_XML_WRITER_OUTPUT_H_

#include <ryxtext/collections.h>
#include <ryxtext/xml.h>

#include "core/ref_ptr.h"
#include "escaping/line_builder.h"
#include "escaping/text_escaper.h"
#include "escaping/xml_escaper.h"
#include "streamer/text_streamer.h"

namespace ryx {

// The line end a writer builds into a string itself: "\r\n" for format 1,
// "\r" for 2, "\n" for every other value.
const char* lineEndText(LineFormat format);

// True when `text` is a Name of XML 1.0 (a name-start character, then name
// characters; a colon counts as either).
bool isXmlName(const String& text);
bool isXmlName(const char16_t* units, int32_t count);
// As isXmlName, one code point at a time without the scan of ASCII names:
// the path that scan is tested against.
bool isXmlNameByCodePoint(const char16_t* units, int32_t count);

// Lines of text over a text streamer, with the depth of the tag writers.
// Invariant: the writer is open exactly when streamer_ is set.
// Thread safety: one thread at a time, as the object that holds it.
class TextOutput {
 public:
  void setLineFormat(int32_t format) { lineFormat_ = format; }
  int32_t lineFormat() const { return lineFormat_; }
  void setIndentation(bool enabled) { indentationDisabled_ = !enabled; }
  int32_t depth() const { return depth_; }
  bool isOpen() const { return static_cast<bool>(streamer_); }
  // The encoding the open writer writes (after any default), 0 when closed.
  TextEncoding openEncoding() const { return isOpen() ? encoding_ : 0; }

  // The shared open: a text streamer over `stream` in `encoding` with the
  // line format, writing the encoding's byte-order mark. kResultOk;
  // kUnexpected when open; kInvalidArgument for a null stream;
  // kOutOfMemory (still closed).
  tresult openOutput(IStream* stream, TextEncoding encoding);
  // Writes out what the streamer holds and releases it. kResultOk, also
  // when closed; kResultFalse when that or any write since open fell short.
  tresult closeOutput();

  // Hands the line's units to the streamer, with a line end when asked.
  // kUnexpected when closed; kOutOfMemory when the line could not be
  // built; kResultFalse (remembered for close) when the stream did not
  // take them.
  tresult emit(const LineBuilder& line, bool appendLineEnd);
  // The text unchanged, with a line end when asked.
  tresult emitText(const String& text, bool appendLineEnd);
  // Indentation, the text unchanged, a line end.
  tresult emitIndented(const String& text);
  // One tab per level of depth, none when disabled or depth <= 0.
  void appendIndentation(LineBuilder& line) const;
  // The tabs appendIndentation appends.
  int32_t indentation() const { return indentationDisabled_ || depth_ <= 0 ? 0 : depth_; }
  // As emit, for `count` units built elsewhere (no NUL among them).
  tresult emitUnits(const char16_t* units, int32_t count, bool appendLineEnd);
  // As emitUnits, for a line built in UTF-8 (TextStreamer::writeUtf8's
  // form), only while utf8Lines().
  tresult emitUtf8(const uint8_t* bytes, int32_t size, int32_t codePoints, bool appendLineEnd);
  // Whether the tag writers build their lines in UTF-8, handing the
  // streamer its bytes: while it writes UTF-8 straight from UTF-16 (the
  // open UTF-8 writer, once writing has started), unless disabled.
  bool utf8Lines() const { return utf8LinesAllowed_ && streamer_ && streamer_->takesUtf8(); }
  // false: every line in UTF-16, as in any other encoding: the path the
  // UTF-8 lines are checked against.
  void allowUtf8Lines(bool allowed) { utf8LinesAllowed_ = allowed; }

 protected:
  TextOutput() = default;
  ~TextOutput() = default;

  TextStreamer* streamer() const { return streamer_.get(); }

  int32_t lineFormat_ = kLineFormatCRLF;
  bool indentationDisabled_ = false;
  RefPtr<TextStreamer> streamer_;  // set while open
  int32_t depth_ = 0;              // open tags; may go below 0
  TextEncoding encoding_ = 0;      // of the open streamer
  uint32_t highest_ = 0x7F;        // highestCodePointOf(encoding_), looked up at open
  bool writeFailed_ = false;       // a write since open fell short
  bool xmlSyntax_ = false;         // opened with an XML declaration: XML's rules, not SGML's
  bool utf8LinesAllowed_ = true;   // see allowUtf8Lines
};

// Adds the writer's escaper.
// Thread safety: as TextOutput.
class MarkupOutput : public TextOutput {
 public:
  TextEscaper* escaper() const { return escaper_.get(); }
  // Indentation, the escaped text, a line end: writeLine of every markup
  // writer.
  tresult emitEscapedLine(const String& text);

 protected:
  // Takes over the caller's reference to `escaper` (not null).
  explicit MarkupOutput(TextEscaper* escaper) : escaper_(RefPtr<TextEscaper>::adopt(escaper)) {}
  ~MarkupOutput() = default;

  // Appends `text` escaped for the output; a refused block fails `line`.
  virtual void appendEscaped(LineBuilder& line, const String& text);

  RefPtr<TextEscaper> escaper_;  // never null
};

// Adds tags, comments and the document type, escaped with an XmlEscaper.
// Text and attribute values are escaped within the open encoding: a
// character it cannot hold becomes a numeric reference. A name, a comment
// or a document type part holding such a character has no other form: the
// call returns kResultFalse and writes nothing.
// Thread safety: as TextOutput.
class TagOutput : public MarkupOutput {
 public:
  // The slots of ITagWriter, with the results it documents.
  tresult emitDocType(const String& name, const String& publicId, const String& systemId, const String& internalSubset);
  tresult emitStartTag(const String& name, IStringDictionary* attributes, bool empty);
  tresult emitEndTag(const String& name);
  tresult emitElement(const String& name, const String& text);
  tresult emitComment(const String& text);
  // MarkupOutput's emitEscapedLine (which this hides for the tag writers),
  // built in a fixed line when it fits one.
  tresult emitEscapedLine(const String& text);

  // The longest a start tag line grows before the next attribute wraps.
  static constexpr int32_t kWrapUnits = 100;

 protected:
  explicit TagOutput(XmlEscaper* escaper) : MarkupOutput(escaper) {}
  ~TagOutput() = default;

  // The tags escape with the XmlEscaper directly, so no class below may
  // change this.
  void appendEscaped(LineBuilder& line, const String& text) final;
  XmlEscaper* xmlEscaper() const { return static_cast<XmlEscaper*>(escaper_.get()); }
  // The highest code point the open encoding holds.
  uint32_t highestCodePoint() const { return highest_; }
};

// Adds the XML declaration and CDATA sections.
// Thread safety: as TextOutput.
class XmlOutput : public TagOutput {
 public:
  // open of IXmlWriter: encoding 0 is 'U16L'; only encodings with an XML
  // name are taken; then the XML declaration.
  tresult openXmlOutput(IStream* stream, TextEncoding encoding);
  // writeCData of IXmlWriter.
  tresult emitCData(IStream* content, TextEncoding encoding);

 protected:
  explicit XmlOutput(XmlEscaper* escaper) : TagOutput(escaper) {}
  ~XmlOutput() = default;

 private:
  // The content read as UTF-16 little-endian, through the streamer.
  tresult copyUnits(IStream* content);
  // The bytes of `memory` as they are, to the caller's stream.
  tresult copyBytes(IMemoryStream* memory);
};

}  // namespace ryx

#endif  // RYXTEXT_XML_WRITER_OUTPUT_H_
