// ryxtext document writers: the document element record, the formatter that
// turns elements into the markup of one output format, and the table objects
// whose cells the formatter fills.
//
// A document is written in this order: create a writer (CreateTextWriter),
// open it, write its prologue with the writer's own operations, obtain its
// formatter, and for each element call formatElement and hand the result to
// the writer's writeText (without line end). For a table: createTable,
// setSize, setCaption and setContent on each cell, then format a
// kElementTable element that points at the table. Finally the epilogue and
// close. The same elements give HTML, DocBook or RTF, depending only on the
// writer the formatter came from.
#ifndef RYXTEXT_WRITERS_H_
#define RYXTEXT_WRITERS_H_

#include <ryxtext/core.h>
#include <ryxtext/strings.h>
#include <ryxtext/xml.h>

#include <new>

struct ITextTable;

// ---- Document elements ----

// Element type codes. Which formatter renders which code:
//   0-3, 11      HTML, DocBook and RTF
//   4-10         HTML and DocBook
//   12           HTML
//   1001, 1002   DocBook
// Every other code, and a code a formatter does not render, is refused
// with kInvalidArgument.
constexpr int32_t kElementText = 0;            // text
constexpr int32_t kElementLineBreak = 1;       // a forced line break
constexpr int32_t kElementHeading = 2;         // number: level (1 = top)
constexpr int32_t kElementStyledText = 3;      // number: style flags
constexpr int32_t kElementAnchor = 4;          // target: the anchor's name
constexpr int32_t kElementAnchorLink = 5;      // target: the anchor's name; text is the label
constexpr int32_t kElementUrlLink = 6;         // target: the URL; text is the label
constexpr int32_t kElementParagraph = 7;       // a paragraph holding text
constexpr int32_t kElementListItem = 8;        // one list item holding text
constexpr int32_t kElementListBegin = 9;       // number: 0 numbered, any other value bulleted
constexpr int32_t kElementListEnd = 10;        // number: the kind of the list it closes
constexpr int32_t kElementTable = 11;          // table: the table (null: nothing)
constexpr int32_t kElementRule = 12;           // a horizontal rule
constexpr int32_t kElementTitle = 1001;        // the title of a section
constexpr int32_t kElementCodeListing = 1002;  // a program listing

// Style flags of kElementStyledText, in any combination.
constexpr int32_t kStyleBold = 1;
constexpr int32_t kStyleItalic = 2;
constexpr int32_t kStyleUnderline = 4;

// One piece of a document, handed to IDocumentFormatter::formatElement and
// ITextTable::setCaption by pointer. Layout: type at 0, text at 8,
// escapeText at 24, the parameter slot at 32 (as large as a String value;
// every kind of parameter starts there).
//
// Which member of the parameter slot is live follows from the type, which is
// fixed at construction: `target` for anchors and links, `table` for
// tables, `number` for every other type (levels, style flags, list kinds;
// not read where the type has no parameter). Each constructor makes the
// member the type calls for and fills it only when the argument is of that
// kind; otherwise the member keeps its empty value (0, null, empty text).
// Thread safety: a value of one thread.
struct DocumentElement {
  // An element of `type` with `text`. escapeText true: text is plain and
  // the formatter escapes it for the output; false: it is already markup
  // and is copied unchanged.
  explicit DocumentElement(int32_t type, const String& text = String(), bool escapeText = true)
      : type(type), text(text), escapeText(escapeText) {
    makeParameter();
  }
  // With a number parameter (heading level, style flags, list kind).
  DocumentElement(int32_t type, const String& text, bool escapeText, int32_t number)
      : DocumentElement(type, text, escapeText) {
    if (!hasStringParameter(type) && type != kElementTable) this->number = number;
  }
  // With a text parameter (anchor name, link target or URL).
  DocumentElement(int32_t type, const String& text, bool escapeText, const String& target)
      : DocumentElement(type, text, escapeText) {
    if (hasStringParameter(type)) this->target = target;
  }
  // A kElementTable element for `table` (borrowed: the caller keeps the
  // table alive while the element is formatted).
  explicit DocumentElement(ITextTable* table) : DocumentElement(kElementTable) { this->table = table; }

  DocumentElement(const DocumentElement& other) : type(other.type), text(other.text), escapeText(other.escapeText) {
    if (hasStringParameter(type)) {
      new (&target) String(other.target);
    } else if (type == kElementTable) {
      table = other.table;
    } else {
      number = other.number;
    }
  }
  DocumentElement& operator=(const DocumentElement&) = delete;
  ~DocumentElement() {
    if (hasStringParameter(type)) target.~String();
  }

  // True for the types whose parameter is text: anchors and links.
  static bool hasStringParameter(int32_t type) {
    return type == kElementAnchor || type == kElementAnchorLink || type == kElementUrlLink;
  }

  const int32_t type;  // an element type code
  String text;         // the element's text, where the type has one
  bool escapeText;     // see the constructor
  union {
    int32_t number;     // level, style flags or list kind
    String target;      // anchor name, link target or URL
    ITextTable* table;  // the table of kElementTable; borrowed
  };

 private:
  void makeParameter() {
    if (hasStringParameter(type)) {
      new (&target) String();
    } else if (type == kElementTable) {
      table = nullptr;
    } else {
      number = 0;
    }
  }
};

// ---- Formatter and tables ----

// Turns document elements into the markup of one output format. A
// formatter keeps no reference to its writer and writes nothing itself.
// Shared rules: element text is escaped for the format when escapeText is
// set and copied otherwise; anchor names, link targets and URLs are escaped
// for a quoted attribute (HTML, DocBook): '"', '<' and '>' as references,
// tab, line feed and carriage return as numeric references, the other
// controls dropped, half a surrogate pair as U+FFFD, and '&' as "&amp;"
// unless it begins a well-formed reference ("&name;", "&#N;", "&#xH;"), so
// that a URL escaped already passes unchanged; table captions and cell contents
// are copied unchanged (setCaption and setContent made them in the format).
// Line ends are those of the line format the formatter was created with
// (1: CR LF, 2: CR, any other: LF); nothing is indented.
// Thread safety: one thread at a time; only the reference count is atomic.
struct IDocumentFormatter : IUnknown {
  // A new empty table bound to this formatter (which it retains), one
  // reference for the caller; null when memory runs out.
  virtual ITextTable* createTable() = 0;
  // Sets `out` to the empty string, then to the markup of `element`.
  // kResultOk; kInvalidArgument (out stays empty) for a null element or a
  // type this formatter does not render; kOutOfMemory (out empty) when the
  // markup could not be built. A kElementTable with a null table, or a
  // table without rows or columns, gives empty markup and kResultOk.
  virtual tresult formatElement(String& out, const DocumentElement* element) = 0;

  static constexpr UID iid = {0xAC9B00B4, 0x866C, 0x4001, {0x8C, 0xB8, 0x74, 0xC2, 0x39, 0xD8, 0x26, 0xA7}};
};

// One cell of a table row. The placeholder cell (empty, bound to no table)
// stands in for an index out of range and for a cell that could not be
// made; a cell whose table released it acts as the placeholder.
// Thread safety: as the table.
struct ITextTableCell : IUnknown {
  // Content = the table's formatter's formatElement of `element`; returns
  // that call's result (the content is then what it produced: empty on a
  // failure). On a placeholder cell: nothing changes, kResultOk.
  virtual tresult setContent(const DocumentElement* element) = 0;
  // The content, valid while the cell lives and until the next setContent.
  virtual const String& getContent() = 0;

  static constexpr UID iid = {0x82DB20BB, 0x3D39, 0x4B82, {0x91, 0xD3, 0x7F, 0x1D, 0x0F, 0xBE, 0x95, 0xDC}};
};

// One row of a table. The placeholder row has no cells and no table.
// Thread safety: as the table.
struct ITextTableRow : IUnknown {
  // The cell at `index`, borrowed (valid while the table lives and until
  // its next setSize); the placeholder cell for an index outside the row.
  // Never null.
  virtual ITextTableCell* getCell(int32_t index) = 0;

  static constexpr UID iid = {0x70EF9EED, 0x0B02, 0x4943, {0x93, 0x7E, 0x9E, 0x0C, 0xA5, 0x5F, 0xA1, 0x6E}};
};

// A table whose cells hold markup made by the formatter that created it.
// Formatters read any table through getSize, getCaption, getRow, getCell
// and getContent only, so a caller's own implementation may be formatted
// too (a null row or cell from it reads as an empty placeholder).
// Thread safety: one thread at a time; only the reference count is atomic.
struct ITextTable : IUnknown {
  // Releases every row (rows and cells kept by a caller then act as
  // placeholders), then makes `rows` rows of `columns` empty cells each; a
  // negative count counts as 0. kResultOk; kOutOfMemory, with the table
  // left empty (no rows), when a row or cell could not be made.
  virtual tresult setSize(int32_t rows, int32_t columns) = 0;
  // rows = the number of rows; columns = the cell count of the first row
  // (0 without rows). Either pointer may be null.
  virtual void getSize(int32_t* rows, int32_t* columns) = 0;
  // Caption = the element's text as the formatter's rules make it (escaped
  // when escapeText is set); only text and escapeText are read. kResultOk;
  // kInvalidArgument for a null element (the caption is then unchanged);
  // kOutOfMemory (caption empty).
  virtual tresult setCaption(const DocumentElement* element) = 0;
  // The caption, valid while the table lives and until the next setCaption.
  virtual const String& getCaption() = 0;
  // The row at `index`, borrowed (valid while the table lives and until the
  // next setSize); the placeholder row for an index outside 0 to rows - 1.
  // Never null.
  virtual ITextTableRow* getRow(int32_t index) = 0;

  static constexpr UID iid = {0xB9D7D6AB, 0x7A70, 0x48B4, {0x8E, 0x47, 0xFD, 0x9F, 0x12, 0x71, 0x46, 0x94}};
};

// ---- Writers ----

// The HTML 4.01 Transitional writer: the tag writer with an HTML prologue,
// a head assembled from a title, meta entries and a style sheet, and
// formatters for HTML markup. It answers IHtmlWriter, ITagWriter,
// IMarkupWriter, ITextWriter and IUnknown, not IXmlWriter.
//
// open(stream, encoding): encoding 0 stands for 'U16L'; only encodings with
// an XML name ('ASCI', 'Lat1', 'UTF8', 'U16L', 'U16B') are taken
// (kInvalidArgument otherwise). Writes the byte-order mark and
// <!DOCTYPE html PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">, and sets
// the content-type meta entry to "text/html; charset=" and the encoding's
// name (replacing the one of an earlier open). No XML declaration; the
// caller writes the html and body tags with startElement and endElement.
// In 'ASCI' and 'Lat1' every character the encoding lacks is written as a
// numeric character reference, in raw text (writeText) too.
// Thread safety: one thread at a time; only the reference count is atomic.
struct IHtmlWriter : ITagWriter {
  // A new HTML formatter with the writer's current line format, one
  // reference for the caller; a new one on every call; null when memory
  // runs out.
  virtual IDocumentFormatter* createFormatter() = 0;
  // Appends a meta entry (no check for duplicates): written by writeHead as
  // <meta http-equiv="name" content="content"> when httpEquiv, else with a
  // name attribute. kResultOk; kOutOfMemory (nothing added).
  virtual tresult addMeta(const String& name, const String& content, bool httpEquiv) = 0;
  // The text of the style element writeHead writes (none while empty),
  // copied unchanged. kResultOk.
  virtual tresult setStyleSheet(const String& text) = 0;
  // Writes the head element: the escaped title, the meta entries in the
  // order added (the content-type entry of open first), the style sheet.
  // The meta tags stay unclosed, in HTML fashion, and do not change the
  // depth. Returns the first failure of its writes (kUnexpected while
  // closed, kResultFalse for a write the stream did not take), else
  // kResultOk.
  virtual tresult writeHead(const String& title) = 0;

  static constexpr UID iid = {0x42DD4092, 0xAC3B, 0x4FF5, {0x9C, 0x8B, 0x20, 0x5C, 0x6E, 0xBC, 0xF4, 0x18}};
};

// The RTF writer: the markup writer with RTF escaping (RtfEscaper rules:
// backslash, braces, line breaks, tabs and every character above 127 as
// control words) and RTF formatters. Its output is 7-bit ASCII: open
// ignores the encoding and writes no byte-order mark. It answers
// IRtfWriter, IMarkupWriter, ITextWriter and IUnknown.
//
// open writes the header "{\rtf1\ansi\ansicpg1252" and a line end (a
// space when the line format has none, so that text starting with a digit
// is not read as part of the code page); close writes the closing "}"
// before closing, and returns kResultFalse when that or any earlier write
// failed. Each open after a close starts a new document.
// Thread safety: one thread at a time; only the reference count is atomic.
struct IRtfWriter : IMarkupWriter {
  // A new RTF formatter with the writer's current line format, one
  // reference for the caller; a new one on every call; null when memory
  // runs out.
  virtual IDocumentFormatter* createFormatter() = 0;

  static constexpr UID iid = {0x202944D4, 0xE3AF, 0x4172, {0xAC, 0x22, 0x9F, 0x5E, 0xD9, 0x57, 0x9C, 0xB0}};
};

// The DocBook XML 4.2 writer: the XML writer whose open adds the document
// type declaration of DocBook XML 4.2 (public identifier
// "-//OASIS//DTD DocBook XML V4.2//EN", system identifier
// "http://www.oasis-open.org/docbook/xml/4.2/docbookx.dtd"), with the
// library's extended entity declarations (tab, nl, cr, nbsp, copy, reg,
// euro, trade) as internal subset, so that what its escaper writes is
// declared in the document. The caller opens the book element itself. It
// answers IDocBookWriter, IXmlWriter, ITagWriter, IMarkupWriter,
// ITextWriter and IUnknown.
// Thread safety: one thread at a time; only the reference count is atomic.
struct IDocBookWriter : IXmlWriter {
  // The writer's one formatter, made on the first call with the line
  // format of that moment and kept; one reference added for the caller on
  // every call. Null when memory runs out.
  virtual IDocumentFormatter* getFormatter() = 0;
  // startElement(name) (name as US-ASCII text), then, when the heading's
  // text is not empty, the formatted heading (usually a kElementTitle)
  // unindented. The first failure of the two (kUnexpected while closed,
  // kResultFalse for a failed write, kOutOfMemory), else kResultOk; a
  // heading type the formatter refuses writes nothing after the start tag.
  // A null heading counts as one with empty text.
  virtual tresult startSection(const CString& name, const DocumentElement* heading) = 0;
  // endElement(name).
  virtual tresult endSection(const CString& name) = 0;
  // Opens a reference entry: refentry, refmeta holding refentrytitle with
  // the title, then the refnamediv the DTD requires (refname holding the
  // title, an empty refpurpose), then refsect1, whose content (a title
  // first) the caller writes. The first failure of these writes, else
  // kResultOk.
  virtual tresult startReferenceEntry(const String& title) = 0;
  // Closes refsect1 and refentry; the first failure, else kResultOk.
  virtual tresult endReferenceEntry() = 0;

  static constexpr UID iid = {0xEE838AEA, 0x062B, 0x4FF4, {0x89, 0xC6, 0xAB, 0xC5, 0x08, 0x32, 0xA2, 0x5B}};
};

template <>
struct InterfaceExtends<IHtmlWriter> {
  using type = ITagWriter;
};
template <>
struct InterfaceExtends<IRtfWriter> {
  using type = IMarkupWriter;
};
template <>
struct InterfaceExtends<IDocBookWriter> {
  using type = IXmlWriter;
};

// A new writer of the kind named by the interface identifier `iid`, with
// one reference for the caller, closed and with line format 1:
//   ITextWriter     the plain text writer (answers only ITextWriter; its
//                   open takes any encoding and writeLine writes the text
//                   unchanged)
//   IXmlWriter      the XML writer
//   IHtmlWriter     the HTML writer
//   IRtfWriter      the RTF writer
//   IDocBookWriter  the DocBook writer
// Whatever the identifier, the result is the writer's ITextWriter pointer:
// ask it for the named interface with queryInterface. Null for a null or
// any other identifier, and when memory runs out.
RYXTEXT_API ITextWriter* CreateTextWriter(const UID* iid);

#endif  // RYXTEXT_WRITERS_H_
