#include "writers/text_table.h"

#include <utility>

#include "core/process_wide.h"

namespace ryx {

ITextTableRow* placeholderRow() {
  static ProcessWide<TextTableRow> row;
  return row.get();
}

ITextTableCell* placeholderCell() {
  static ProcessWide<TextTableCell> cell;
  return cell.get();
}

ITextTableRow* tableRow(ITextTable* table, int32_t index) {
  ITextTableRow* row = table->getRow(index);
  return row ? row : placeholderRow();
}

ITextTableCell* rowCell(ITextTableRow* row, int32_t column) {
  ITextTableCell* cell = row->getCell(column);
  return cell ? cell : placeholderCell();
}

// ---- TextTableCell ----

tresult TextTableCell::setContent(const DocumentElement* element) {
  // A placeholder or unbound cell accepts the content and drops it, so the shared placeholder
  // stays empty for its other users.
  if (!table_) return kResultOk;
  return table_->formatter()->formatElement(content_, element);
}

// ---- TextTableRow ----

TextTableRow* TextTableRow::create(TextTable* table, int32_t columns) {
  auto row = RefPtr<TextTableRow>::adopt(new (std::nothrow) TextTableRow(table));
  if (!row) return nullptr;
  for (int32_t i = 0; i < columns; ++i) {
    auto cell = RefPtr<TextTableCell>::adopt(TextTableCell::create(table));
    if (!cell || !row->cells_.append(std::move(cell))) return nullptr;
  }
  return row.detach();
}

ITextTableCell* TextTableRow::getCell(int32_t index) {
  if (index < 0 || index >= cells_.count()) return placeholderCell();
  return cells_[index];
}

void TextTableRow::unbind() {
  table_ = nullptr;
  cells_.clear([](TextTableCell* cell) { cell->unbind(); });
}

// ---- TextTable ----

void TextTable::releaseRows() {
  // Unbound first: a row a caller still holds never reaches the table.
  rows_.clear([](TextTableRow* row) { row->unbind(); });
}

tresult TextTable::setSize(int32_t rows, int32_t columns) {
  releaseRows();
  if (rows < 0) rows = 0;
  if (columns < 0) columns = 0;
  for (int32_t i = 0; i < rows; ++i) {
    // A row refused a place ends with its last reference, which unbinds it.
    auto row = RefPtr<TextTableRow>::adopt(TextTableRow::create(this, columns));
    if (!row || !rows_.append(std::move(row))) {
      releaseRows();
      return kOutOfMemory;
    }
  }
  return kResultOk;
}

void TextTable::getSize(int32_t* rows, int32_t* columns) {
  if (rows) *rows = rows_.count();
  // Columns are read from the first row, so after setSize(0, 5) both counts are 0.
  if (columns) *columns = rows_.count() > 0 ? rows_[0]->cellCount() : 0;
}

tresult TextTable::setCaption(const DocumentElement* element) {
  if (!element) return kInvalidArgument;
  // The caption is the element's text as the formatter makes it: a text
  // element with the same text and escaping.
  DocumentElement text(kElementText, element->text, element->escapeText);
  return formatter_->formatElement(caption_, &text);
}

ITextTableRow* TextTable::getRow(int32_t index) {
  if (index < 0 || index >= rows_.count()) return placeholderRow();
  return rows_[index];
}

}  // namespace ryx
