// TextTable, TextTableRow and TextTableCell: the table objects a formatter
// creates, whose cells hold markup the same formatter made, and the two
// process-wide placeholders that stand in for a row or cell that is not
// there.
//
// Ownership: the table holds one reference to each of its rows, a row one
// to each of its cells; rows and cells point back at the table without a
// reference. When the table lets go of a row (at setSize or its end) it
// first unbinds the row, which unbinds and lets go of its cells, so a row
// or cell that a caller still holds acts as a placeholder and never reaches
// the table again.
#ifndef RYXTEXT_WRITERS_TEXT_TABLE_H_
#define RYXTEXT_WRITERS_TEXT_TABLE_H_

#include <ryxtext/writers.h>

#include "core/object.h"
#include "core/ref_array.h"
#include "core/ref_ptr.h"

namespace ryx {

template <class T>
class ProcessWide;
class TextTable;

// One cell: its markup, and the table whose formatter makes it.
// Thread safety: as its table.
class TextTableCell final : public ObjectImpl<ITextTableCell> {
 public:
  // A new empty cell of `table`, one reference; null when out of memory.
  static TextTableCell* create(TextTable* table) { return new (std::nothrow) TextTableCell(table); }

  tresult setContent(const DocumentElement* element) override;
  const String& getContent() override { return content_; }

  // Forgets the table: the cell then acts as the placeholder.
  void unbind() { table_ = nullptr; }

 private:
  friend class ProcessWide<TextTableCell>;
  TextTableCell() = default;
  explicit TextTableCell(TextTable* table) : table_(table) {}
  ~TextTableCell() override = default;

  TextTable* table_ = nullptr;  // no reference; null for the placeholder and once unbound
  String content_;              // markup of the table's format; empty at creation
};

// One row: its cells in order.
// Thread safety: as its table.
class TextTableRow final : public ObjectImpl<ITextTableRow> {
 public:
  static constexpr int32_t kGrowthStep = 8;

  // A new row of `table` with `columns` empty cells (none when negative),
  // one reference; null when the row or any of its cells could not be made.
  static TextTableRow* create(TextTable* table, int32_t columns);

  ITextTableCell* getCell(int32_t index) override;

  int32_t cellCount() const { return cells_.count(); }
  // Forgets the table and lets go of every cell, unbinding each first.
  void unbind();

 private:
  friend class ProcessWide<TextTableRow>;
  TextTableRow() = default;
  explicit TextTableRow(TextTable* table) : table_(table) {}
  ~TextTableRow() override { unbind(); }

  TextTable* table_ = nullptr;  // no reference; null for the placeholder
  RefArray<TextTableCell, kGrowthStep> cells_;
};

// A table made by a formatter, which it retains.
// Invariant: every row has the cell count given to the last setSize.
// Thread safety: one thread at a time; only the reference count is atomic.
class TextTable final : public ObjectImpl<ITextTable> {
 public:
  static constexpr int32_t kGrowthStep = 8;

  // A new empty table of `formatter` (retained), one reference; null when
  // out of memory.
  static TextTable* create(IDocumentFormatter* formatter) { return new (std::nothrow) TextTable(formatter); }

  tresult setSize(int32_t rows, int32_t columns) override;
  void getSize(int32_t* rows, int32_t* columns) override;
  tresult setCaption(const DocumentElement* element) override;
  const String& getCaption() override { return caption_; }
  ITextTableRow* getRow(int32_t index) override;

  IDocumentFormatter* formatter() const { return formatter_.get(); }

 private:
  explicit TextTable(IDocumentFormatter* formatter) : formatter_(formatter) {}
  ~TextTable() override { releaseRows(); }

  void releaseRows();

  RefPtr<IDocumentFormatter> formatter_;
  RefArray<TextTableRow, kGrowthStep> rows_;
  String caption_;  // markup of the table's format; empty at creation
};

// The process-wide placeholders, borrowed: never null, never freed by a
// release, alive until the library unloads.
ITextTableRow* placeholderRow();
ITextTableCell* placeholderCell();

// Row `index` of any table and cell `column` of it, with the placeholders
// standing in for a null answer of a caller's own table.
ITextTableRow* tableRow(ITextTable* table, int32_t index);
ITextTableCell* rowCell(ITextTableRow* row, int32_t column);

}  // namespace ryx

#endif  // RYXTEXT_WRITERS_TEXT_TABLE_H_
