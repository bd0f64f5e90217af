// DocumentFormatter: the base of the HTML, DocBook and RTF formatters. It
// holds the line format and the escaper, answers IDocumentFormatter, and
// keeps the rules every format shares: how element text is made, the line
// end, and reading a table through its interfaces.
#ifndef RYXTEXT_WRITERS_DOCUMENT_FORMATTER_H_
#define RYXTEXT_WRITERS_DOCUMENT_FORMATTER_H_

#include <ryxtext/writers.h>
#include <string.h>

#include "core/object.h"
#include "core/ref_ptr.h"
#include "escaping/line_builder.h"
#include "escaping/text_escaper.h"
#include "writers/markup_text.h"
#include "xml/writer_output.h"

namespace ryx {

// The markup of a type that is fixed text around the element's text, one
// entry of a format's table: `open` (`openOther` instead for a list kind
// other than 0, when set); where `afterTarget` is set, the target as an
// attribute value and then `afterTarget`; a line end if kBreakAfterOpen;
// the element text if kWithText; `close`; a line end if kBreakAfterClose.
struct ElementMarkup {
  int32_t type;
  const char* open;
  const char* openOther;    // null but for lists
  const char* afterTarget;  // null but for anchors and links
  const char* close;
  uint8_t parts;  // ElementPart flags
};
enum ElementPart : uint8_t { kWithText = 1, kBreakAfterOpen = 2, kBreakAfterClose = 4 };

// formatElement builds the markup with build() apart from `out` (which may
// be the element's own text), then stores it; a refused type leaves `out`
// empty with kInvalidArgument, a refused block empty with kOutOfMemory.
// Thread safety: one thread at a time; only the reference count is atomic.
class DocumentFormatter : public ObjectImpl<IDocumentFormatter> {
 public:
  ITextTable* createTable() override;
  tresult formatElement(String& out, const DocumentElement* element) override;

  int32_t lineFormat() const { return lineFormat_; }

 protected:
  // Takes over the reference to `escaper` (not null).
  DocumentFormatter(int32_t lineFormat, TextEscaper* escaper)
      : lineFormat_(lineFormat),
        lineEnd_(lineEndText(lineFormat)),
        lineEndLength_(static_cast<int32_t>(strlen(lineEnd_))),
        escaper_(RefPtr<TextEscaper>::adopt(escaper)) {}
  ~DocumentFormatter() override = default;

  // Appends the markup of `element`; kInvalidArgument for a type the format
  // does not render (nothing appended then).
  virtual tresult build(LineBuilder& out, const DocumentElement& element) = 0;

  // The element's text: escaped when escapeText is set, else unchanged.
  void appendElementText(LineBuilder& out, const DocumentElement& element);
  // The escaper's escape of `text`, appended; a refused block fails `out`.
  // The formatters whose escaper writes into a LineBuilder itself say so
  // here, which saves a string per element.
  virtual void appendEscaped(LineBuilder& out, const String& text);
  // "\r\n" for line format 1, "\r" for 2, "\n" for any other.
  void appendLineEnd(LineBuilder& out) { out.asciiBytes(lineEnd_, lineEndLength_); }

  // Appends `element` by the entry of its type in `table`; kInvalidArgument,
  // nothing appended, when the table has no entry for it.
  template <size_t count>
  tresult appendMarkup(LineBuilder& out, const DocumentElement& element, const ElementMarkup (&table)[count]) {
    return appendMarkup(out, element, table, count);
  }
  tresult appendMarkup(LineBuilder& out, const DocumentElement& element, const ElementMarkup* table, size_t count);

  // The tags of a table's rows and cells.
  struct RowTags {
    const char* rowStart;
    const char* rowEnd;
    const char* cellStart;
    const char* cellEnd;
  };
  // Every row of `table` as rowStart and a line end, then for each of
  // `columns` cells cellStart, the cell's content, cellEnd and a line end,
  // then rowEnd and a line end.
  void appendRows(LineBuilder& out, ITextTable* table, int32_t rows, int32_t columns, const RowTags& tags);

  // The size of a table to format: rows, and columns from the first row.
  // False when there is nothing to write (no table, no rows or no columns).
  static bool tableSize(ITextTable* table, int32_t* rows, int32_t* columns);
  // The content of a cell; a null row or cell of a caller's table reads as
  // the empty placeholder.
  static const String& cellContent(ITextTable* table, int32_t row, int32_t column);

  TextEscaper* escaper() const { return escaper_.get(); }

 private:
  int32_t lineFormat_;  // copied from the writer at creation, never changed
  // lineEndText(lineFormat_) and its length, looked up once: every element
  // appends one or more.
  const char* lineEnd_;
  int32_t lineEndLength_;
  RefPtr<TextEscaper> escaper_;
};

}  // namespace ryx

#endif  // RYXTEXT_WRITERS_DOCUMENT_FORMATTER_H_
