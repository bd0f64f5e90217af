#include "writers/document_formatter.h"

#include "writers/text_table.h"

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
  String markup;
  MarkupBuilder builder(markup);
  tresult result = build(builder, *element);
  tresult built = builder.finish();
  if (result == kResultOk) result = built;
  if (result != kResultOk) markup.clear();
  out = markup;
  return result;
}

void DocumentFormatter::appendElementText(MarkupBuilder& out, const DocumentElement& element) {
  if (!element.escapeText) {
    out.append(element.text);
    return;
  }
  String escaped;
  if (escaper_->escape(escaped, element.text) != kResultOk) {
    out.fail();
    return;
  }
  out.append(escaped);
}

void DocumentFormatter::appendLineEnd(MarkupBuilder& out) {
  if (lineFormat_ == kLineFormatCRLF) {
    out.append("\r\n");
  } else if (lineFormat_ == kLineFormatCR) {
    out.append(u'\r');
  } else {
    out.append(u'\n');
  }
}

bool DocumentFormatter::tableSize(ITextTable* table, int32_t* rows, int32_t* columns) {
  *rows = *columns = 0;
  if (!table) return false;
  table->getSize(rows, columns);
  return *rows > 0 && *columns > 0;
}

const String& DocumentFormatter::cellContent(ITextTable* table, int32_t row, int32_t column) {
  return rowCell(tableRow(table, row), column)->getContent();
}

}  // namespace ryx
