/*
 * Builds and takes apart the tree of table, rows and cells, and answers lookups with a shared
 * placeholder where an index is out of range. Content and captions go through the table's
 * formatter, so what is stored is markup. Taking apart runs from the top down: the table unbinds a
 * row before releasing it, and the row does the same to its cells.
 */
#include "writers/text_table.h"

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
  TextTableRow* row = new (std::nothrow) TextTableRow(table);
  if (!row) return nullptr;
  for (int32_t i = 0; i < columns; ++i) {
    TextTableCell* cell = TextTableCell::create(table);
    // A cell the array did not take is released here; those already in it go with the row, whose
    // destructor calls unbind.
    if (!cell || !row->cells_.append(cell)) {
      if (cell) cell->release();
      row->release();
      return nullptr;
    }
  }
  return row;
}

ITextTableCell* TextTableRow::getCell(int32_t index) {
  if (index < 0 || index >= cells_.count()) return placeholderCell();
  return cells_[index];
}

void TextTableRow::unbind() {
  table_ = nullptr;
  // The destructor calls unbind again, and by then the array is empty, so no cell is released
  // twice.
  int32_t count = 0;
  TextTableCell** cells = cells_.take(&count);
  for (int32_t i = 0; i < count; ++i) {
    cells[i]->unbind();
    cells[i]->release();
  }
  heap::free(cells);
}

// ---- TextTable ----

void TextTable::releaseRows() {
  // Taken out of the array first: what the rows release cannot reach it.
  int32_t count = 0;
  TextTableRow** rows = rows_.take(&count);
  for (int32_t i = 0; i < count; ++i) {
    rows[i]->unbind();
    rows[i]->release();
  }
  heap::free(rows);
}

tresult TextTable::setSize(int32_t rows, int32_t columns) {
  // The old rows go first, even when the size stays the same, so no cell content survives a
  // resize.
  releaseRows();
  if (rows < 0) rows = 0;
  if (columns < 0) columns = 0;
  for (int32_t i = 0; i < rows; ++i) {
    TextTableRow* row = TextTableRow::create(this, columns);
    if (!row || !rows_.append(row)) {
      if (row) {
        row->unbind();
        row->release();
      }
      // A failure part way leaves a table without rows, not one with fewer rows than asked for.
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
