#include "writers/document_formatter.h"

#include "writers/markup_text.h"
#include "writers/text_table.h"
#include "xml/writer_output.h"

namespace ryx {

static_assert(sizeof(DocumentElement) == 48, "type, text, escapeText and a parameter slot as large as a String");

ITextTable* DocumentFormatter::createTable() { return TextTable::create(this); }

tresult DocumentFormatter::formatElement(String& out, const DocumentElement* element) {
  if (!element) {
    out.clear();
    return kInvalidArgument;
  }
  // Built apart from `out`, which may be the element's own text; `out`
  // ends up empty whenever the result is not kResultOk.
  LineBuilder markup;
  tresult result = build(markup, *element);
  if (result == kResultOk) result = finishMarkup(markup, out);
  if (result != kResultOk) out.clear();
  return result;
}

void DocumentFormatter::appendElementText(LineBuilder& out, const DocumentElement& element) {
  if (element.escapeText) {
    appendEscaped(out, element.text);
  } else {
    out.append(element.text);
  }
}

void DocumentFormatter::appendEscaped(LineBuilder& out, const String& text) {
  String escaped;
  if (escaper_->escape(escaped, text) != kResultOk) {
    // There is no result to return, so the builder carries the failure until formatElement
    // finishes the markup.
    out.fail();
    return;
  }
  out.append(escaped);
}

tresult DocumentFormatter::appendMarkup(LineBuilder& out, const DocumentElement& element, const ElementMarkup* table,
                                        size_t count) {
  const ElementMarkup* markup = table;
  while (markup != table + count && markup->type != element.type) ++markup;
  if (markup == table + count) return kInvalidArgument;
  out.ascii(markup->openOther && element.number != 0 ? markup->openOther : markup->open);
  if (markup->afterTarget) {
    appendAttributeValue(out, element.target);
    out.ascii(markup->afterTarget);
  }
  if (markup->parts & kBreakAfterOpen) appendLineEnd(out);
  if (markup->parts & kWithText) appendElementText(out, element);
  out.ascii(markup->close);
  if (markup->parts & kBreakAfterClose) appendLineEnd(out);
  return kResultOk;
}

void DocumentFormatter::appendRows(LineBuilder& out, ITextTable* table, int32_t rows, int32_t columns,
                                   const RowTags& tags) {
  // Each row gives its start line, one line per cell and its end line: 2 rows of 3 columns make 2
  // x (1 + 3 + 1) = 10 lines.
  for (int32_t row = 0; row < rows; ++row) {
    out.ascii(tags.rowStart);
    appendLineEnd(out);
    for (int32_t column = 0; column < columns; ++column) {
      out.ascii(tags.cellStart);
      out.append(cellContent(table, row, column));
      out.ascii(tags.cellEnd);
      appendLineEnd(out);
    }
    out.ascii(tags.rowEnd);
    appendLineEnd(out);
  }
}

bool DocumentFormatter::tableSize(ITextTable* table, int32_t* rows, int32_t* columns) {
  *rows = *columns = 0;
  if (!table) return false;
  // Both sizes are already 0, so a getSize that stores nothing counts as an empty table.
  table->getSize(rows, columns);
  return *rows > 0 && *columns > 0;
}

const String& DocumentFormatter::cellContent(ITextTable* table, int32_t row, int32_t column) {
  return rowCell(tableRow(table, row), column)->getContent();
}

}  // namespace ryx
