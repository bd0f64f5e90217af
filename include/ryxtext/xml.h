// ryxtext XML: the event-driven XML parser (IXmlParser, with the
// caller-implemented IXmlHandler) and the streaming writer family that every
// document writer of the library shares: ITextWriter < IMarkupWriter <
// ITagWriter < IXmlWriter, each interface beginning with all slots of the
// one before it, so a pointer to a larger one can be used as any smaller.
//
// The parser reads the caller's stream in 8192-byte blocks through Expat.
// Besides XML's five predefined entities it defines, in every document that
// is not declared standalone, the eight extended entities tab, nl, cr,
// nbsp, copy, reg, euro and trade; it never opens an external resource.
#ifndef RYXTEXT_XML_H_
#define RYXTEXT_XML_H_

#include <ryxtext/collections.h>
#include <ryxtext/core.h>
#include <ryxtext/encoding.h>
#include <ryxtext/strings.h>

// ---- Parser ----

// The caller's receiver of parse events. The library calls it only during
// IXmlParser::parse, never retains it and never asks it for an interface.
// Keep a copy of a String value handed over to keep its text. Element and
// attribute names that repeat may come as the same string object, so never
// change one in place through its IString (a String copy that is changed
// copies the text first). kResultOk lets the parse go on; any
// other result stops it as IXmlParser::abort does.
// Thread safety: called on the thread that runs parse.
struct IXmlHandler : IUnknown {
  // An element starts. Without namespace processing `name` is the
  // qualified name as written; with it, "uri:local" for a name in a
  // namespace and the local name alone otherwise. `attributes` holds one
  // entry per attribute in document order (the "xmlns" ones are left out
  // under namespace processing); it exists only during this call: copy
  // what you need, never keep the pointer.
  virtual tresult startElement(const String& name, IStringDictionary* attributes) = 0;
  // An element ends; `name` as for startElement.
  virtual tresult endElement(const String& name) = 0;
  // `count` UTF-16 units of character data (not NUL-terminated, valid only
  // during the call). Consecutive calls may split one run of text.
  virtual tresult characterData(const char16_t* units, int32_t count) = 0;
  // A processing instruction <?target data?>.
  virtual tresult processingInstruction(const String& target, const String& data) = 0;
  // Namespace processing only: a declaration comes into scope, before the
  // startElement of its element. The default namespace has an empty
  // prefix; an undeclaration an empty uri.
  virtual tresult startNamespace(const String& prefix, const String& uri) = 0;
  // Namespace processing only: the declaration goes out of scope, after
  // the endElement of its element.
  virtual tresult endNamespace(const String& prefix) = 0;

  // The library never asks for it; given for caller-side helpers.
  static constexpr UID iid = {0xE28DFE91, 0x6B34, 0x4FC4, {0x8B, 0x04, 0x61, 0xF3, 0x36, 0x99, 0xF6, 0x3F}};
};

// The receiver of what IXmlHandler's events leave out: comments, the
// bounds of CDATA sections (their text still arrives as characterData), the
// XML declaration and the document type declaration. Implemented by the
// caller and registered through IXmlParserExtension::setLexicalHandler; the
// library only calls it during IXmlParser::parse, never retains it and
// never asks it (nor the IXmlHandler) for an interface. Each call follows
// the IXmlHandler events before it in the document: kResultOk lets the
// parse go on, any other result stops it as IXmlParser::abort does.
// Thread safety: called on the thread that runs parse.
struct IXmlLexicalHandler : IUnknown {
  // A comment's text between "<!--" and "-->": `count` UTF-16 units, not
  // NUL-terminated, valid only during the call. A comment inside the
  // internal subset of the document type is part of endDocType's text
  // instead and comes through no call of its own.
  virtual tresult comment(const char16_t* units, int32_t count) = 0;
  // A CDATA section begins; its text follows as characterData.
  virtual tresult startCData() = 0;
  // The CDATA section ends.
  virtual tresult endCData() = 0;
  // The XML declaration, before every other event: `version` as written
  // ("1.0"), `encoding` as written or empty when the declaration names
  // none, `standalone` 1 for "yes", 0 for "no", -1 when not given. Not
  // called for a document without a declaration.
  virtual tresult xmlDeclaration(const String& version, const String& encoding, int32_t standalone) = 0;
  // A document type declaration begins: its name and its public and system
  // identifiers as written (empty when absent). `hasInternalSubset` says
  // whether a "[...]" part follows. A processing instruction inside that
  // part reaches IXmlHandler::processingInstruction between this call and
  // endDocType (and is in endDocType's text too).
  virtual tresult startDocType(const String& name, const String& publicId, const String& systemId,
                               bool hasInternalSubset) = 0;
  // The document type declaration ends. `internalSubset` is the text
  // between "[" and "]" in UTF-16, declarations, comments, processing
  // instructions and white space as written (line ends normalised to LF);
  // a reference to a parameter entity defined in the subset itself stands
  // as the declarations it holds. Empty without an internal subset.
  virtual tresult endDocType(const String& internalSubset) = 0;

  static constexpr UID iid = {0x333DFE4D, 0x2D2D, 0x42E6, {0x88, 0xAB, 0x92, 0xF4, 0x56, 0x0D, 0x34, 0x06}};
};

// Where and why the last parse failed in reading (IXmlParserExtension::
// getFailure): the same failure the composed message names.
struct XmlParseFailure {
  const char* reason;  // Expat's text for the error ("mismatched tag"), static ASCII
  int64_t line;        // from 1
  int64_t column;      // from 1, in characters of the line
  int64_t byteIndex;   // bytes of input before the failure, from 0
};

// One document read through Expat. The Expat parser is never reset: a
// second parse on the same object fails ("parsing finished" after a
// complete document, the old error after a failed one, "parsing aborted"
// after a stop).
// Thread safety: one thread at a time; only the reference count is atomic.
struct IXmlParser : IUnknown {
  // Registers the handler (not retained; keep it alive while parse may call
  // it); null removes it, and events then go nowhere. The handler is never
  // asked for an interface.
  virtual void setHandler(IXmlHandler* handler) = 0;
  // Reads `stream` in 8192-byte blocks until a read returns 0 or less, and
  // parses it as one document. Besides Expat's own encodings (UTF-8,
  // UTF-16, ISO-8859-1, US-ASCII) it reads documents declared in the code
  // pages the library converts: windows-1252, IBM437, macintosh and
  // Shift_JIS (the Windows variant), with their usual aliases ("cp1252",
  // "latin1", "UTF8", ... in any case). kResultOk when the document was read
  // to its end without error and without a stop; kResultFalse otherwise:
  // malformed input, an encoding it does not know ("unknown encoding"), an
  // undefined entity (also inside an attribute value), an empty stream, a null
  // stream, or a stop by abort or by a handler's result. Except after a
  // stop, getErrorMessage then holds a composed message (unless one was set
  // already or messages are suppressed). Only `read` is called on stream.
  virtual tresult parse(IStream* stream) = 0;
  // Stops the parse in progress: no further event reaches the handler and
  // parse returns kResultFalse. Outside a parse it has no lasting effect.
  virtual void abort() = 0;
  // Expat's current line number, from 1.
  virtual int32_t getLineNumber() = 0;
  // Expat's current byte index in the input; -1 outside an event.
  virtual int64_t getByteIndex() = 0;
  // The message of the last failed parse ("An XML Reading Error occured in
  // Line L, Column C: <Expat's text>"), or what setErrorMessage stored;
  // empty after a successful parse. Borrowed: valid while the parser lives
  // and until the next parse or setErrorMessage.
  virtual const String& getErrorMessage() = 0;
  // Replaces the stored message (for a handler that stops the parse with a
  // reason of its own).
  virtual void setErrorMessage(const String& message) = 0;
  // While true, a failed parse composes no message.
  virtual void suppressErrorMessage(bool suppress) = 0;

  static constexpr UID iid = {0xE66FF5B1, 0x99C8, 0x49C2, {0x89, 0x14, 0x6E, 0x79, 0x1E, 0xA5, 0xAE, 0x3C}};
};

// What the library's parser answers besides IXmlParser (ask the parser for
// it with queryInterface): the lexical events and the record of a failure.
// Thread safety: as IXmlParser.
struct IXmlParserExtension : IUnknown {
  // Registers the receiver of comments, CDATA bounds and the declarations
  // (not retained; keep it alive while parse may call it); null removes it.
  // It is called only while an IXmlHandler is registered too, and is never
  // asked for an interface.
  virtual void setLexicalHandler(IXmlLexicalHandler* handler) = 0;
  // Fills `out` with the failure of the last parse and returns true when it
  // failed in reading (malformed input, an unknown encoding, an undefined
  // entity, an empty stream, memory running out), whether or not a message
  // was composed. False, with `out` untouched, after a successful parse, a
  // stop by abort or a handler's result, before the first parse, and for a
  // null `out`.
  virtual bool getFailure(XmlParseFailure* out) = 0;

  static constexpr UID iid = {0xFBF01647, 0xEDC8, 0x4B86, {0xA0, 0x57, 0xFF, 0xEA, 0x59, 0xC2, 0xF7, 0x1C}};
};

// A new parser (one reference, the caller's); with `namespaces` names are
// reported as "uri:local" and namespace declarations as events. Null when
// memory runs out or Expat cannot create its parser.
RYXTEXT_API IXmlParser* CreateXmlParser(bool namespaces);

// ---- Writers ----

// Lines of text over a text streamer. A writer is closed at creation, open
// after a successful open, closed again after close, and may be opened
// again. While closed every writing operation returns kUnexpected and
// writes nothing. A writing operation returns kResultFalse when the
// caller's stream (or a transform stream before it) did not take what was
// written; the writer stays open.
// Thread safety: one thread at a time; only the reference count is atomic.
struct ITextWriter : IUnknown {
  // The line format (0 none, 1 CR LF, 2 CR, 3 LF; 1 at creation) for the
  // next open and for the line ends the writer builds itself.
  virtual void setLineFormat(int32_t format) = 0;
  // Starts writing to `stream` (retained until close) in `encoding`, with
  // the encoding's byte-order mark. kResultOk; kUnexpected when already
  // open (nothing changes); kInvalidArgument for a null stream or an
  // encoding the writer cannot declare (the XML family: only 'ASCI',
  // 'Lat1', 'UTF8', 'U16L', 'U16B', and 0 for 'U16L'); kOutOfMemory (the
  // writer stays closed); kResultFalse when the prologue did not reach the
  // stream.
  virtual tresult open(IStream* stream, TextEncoding encoding) = 0;
  // Writes out everything held, releases the stream and closes.
  // kResultOk, also when already closed; kResultFalse when this final
  // write or any write since open did not reach the stream.
  virtual tresult close() = 0;
  // Writes the indentation, the text and a line end. Markup writers escape
  // the text first.
  virtual tresult writeLine(const String& text) = 0;

  static constexpr UID iid = {0xD7E06D6B, 0x9C01, 0x426B, {0xB8, 0x7D, 0x28, 0x75, 0xB4, 0xFD, 0xCC, 0xC1}};
};

// Adds raw text and the writer's escaper. The escaping operations work
// open or closed and leave `text` unchanged; they return kResultOk, or
// kOutOfMemory with `out` unchanged.
// Thread safety: as ITextWriter.
struct IMarkupWriter : ITextWriter {
  // Writes the text unchanged (no escaping, no indentation), then a line
  // end when `appendLineEnd`.
  virtual tresult writeText(const String& text, bool appendLineEnd) = 0;
  // out = text escaped as 8-bit US-ASCII: references for the markup
  // characters and for every unit outside printable ASCII.
  virtual tresult escapeToCString(CString& out, const String& text) = 0;
  // out = text escaped for the writer's markup.
  virtual tresult escape(String& out, const String& text) = 0;
  // out = text with the references replaced by their characters.
  virtual tresult unescape(String& out, const String& text) = 0;

  static constexpr UID iid = {0x9AE4E410, 0x2FF0, 0x4C31, {0xB5, 0x12, 0x65, 0x81, 0x3C, 0x7E, 0x52, 0xD4}};
};

// Adds tags with indentation (one tab per open element). Element names,
// attribute keys and document type names must be XML names, and attribute
// keys must not repeat: otherwise kInvalidArgument and nothing is written.
// Text and attribute values are escaped; a character that the open
// encoding cannot hold is written as a numeric reference. Names, comments
// and the document type's system identifier and internal subset read no
// references: one holding such a character is refused with kResultFalse,
// as a failed write, and nothing of the call is written (the writer goes
// on, and close does not report it). Text is taken whole, U+0000 included
// (the escaper drops it). Nothing checks that start and end tags balance.
// Thread safety: as ITextWriter.
struct ITagWriter : IMarkupWriter {
  // <!DOCTYPE name PUBLIC "publicId"
  //   "systemId" [internalSubset]>, each part only when not empty; written
  // as it stands (the internal subset is not checked). kInvalidArgument
  // for a public identifier holding anything but XML's PubidChar (letters,
  // digits, space, CR, LF and -'()+,./:=?;!*#@$_%), for a system identifier
  // holding both quotation marks or a character XML does not allow, and,
  // after an XML declaration, for a public identifier without a system
  // identifier. A system identifier holding '"' is quoted with "'".
  virtual tresult writeDocType(const String& name, const String& publicId, const String& systemId,
                               const String& internalSubset) = 0;
  // Indentation on (the initial setting) or off.
  virtual void setIndentation(bool enabled) = 0;
  // A start tag on its own line with the attributes (may be null) in index
  // order; a line that reaches 100 units wraps before the next attribute.
  // `empty` ends the tag with "/>"; otherwise the depth grows by one.
  virtual tresult startElement(const String& name, IStringDictionary* attributes, bool empty) = 0;
  // The depth shrinks by one (it may go below 0), then the end tag on its
  // own line.
  virtual tresult endElement(const String& name) = 0;
  // <name>escaped text</name> on one line; the depth is unchanged.
  virtual tresult writeElement(const String& name, const String& text) = 0;
  // <!-- text --> on its own line; "--" inside the text and a final "-"
  // are separated by a space so the comment stays well-formed.
  virtual tresult writeComment(const String& text) = 0;
  // The nesting depth.
  virtual int32_t getDepth() = 0;

  static constexpr UID iid = {0xF3640AC2, 0x2323, 0x42A8, {0xA8, 0x34, 0xEB, 0xB0, 0x36, 0xFB, 0xBF, 0x38}};
};

// Adds the XML declaration (written by open) and CDATA sections.
// Thread safety: as ITextWriter.
struct IXmlWriter : ITagWriter {
  // A CDATA section whose content is copied from `content`. With encoding
  // 0, content is read from its start as UTF-16 little-endian and encoded
  // like any text (characters XML cannot hold are dropped, a lone surrogate
  // becomes U+FFFD). With another encoding, which must be the one the
  // writer was opened with (kInvalidArgument), content must answer
  // IMemoryStream (kNotImplemented) and its bytes are copied as they are.
  // Either way every "]]>" in the content is split across two sections.
  // Checks come first: a refused call writes nothing. kInvalidArgument for
  // a null content.
  virtual tresult writeCData(IStream* content, TextEncoding encoding) = 0;

  static constexpr UID iid = {0x233F3A82, 0x6682, 0x4D4F, {0xA8, 0xEF, 0x3B, 0x33, 0x38, 0x94, 0x13, 0x84}};
};

// Each writer interface begins with the slots of the one it extends; a
// caller-side implementation (ryxtext/caller_object.h) answers the chain.
template <>
struct InterfaceExtends<IMarkupWriter> {
  using type = ITextWriter;
};
template <>
struct InterfaceExtends<ITagWriter> {
  using type = IMarkupWriter;
};
template <>
struct InterfaceExtends<IXmlWriter> {
  using type = ITagWriter;
};

// A new XML writer (one reference, the caller's), closed, with line format
// 1 and indentation on; null when memory runs out.
RYXTEXT_API IXmlWriter* CreateXmlWriter();

#endif  // RYXTEXT_XML_H_
