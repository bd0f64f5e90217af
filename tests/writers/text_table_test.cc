// The table objects: sizes, the placeholders for indices out of range,
// captions and cell contents made by the table's formatter, and rows and
// cells that a caller keeps past the table's hold on them.
#include "writers/text_table.h"

#include <gtest/gtest.h>
#include <ryxtext/writers.h>

#include "core/ref_ptr.h"
#include "support/string_values.h"
#include "writers/html_formatter.h"

namespace ryx {
namespace {

using testing_support::stringValue;
using testing_support::textOf;

RefPtr<ITextTable> makeTable() {
  // The formatter's reference held here ends with this function, so the tests use the table,
  // captions included, without holding its formatter.
  RefPtr<IDocumentFormatter> formatter = RefPtr<IDocumentFormatter>::adopt(HtmlFormatter::create(kLineFormatLF));
  // EXPECT and not ASSERT, because ASSERT can only be used in functions returning void.
  EXPECT_TRUE(formatter);
  RefPtr<ITextTable> table = RefPtr<ITextTable>::adopt(formatter->createTable());
  EXPECT_TRUE(table);
  return table;
}

TEST(TextTableTest, SetSizeAndGetSize) {
  // Negative counts act as 0, and a table without rows has no columns either: 0 x 3 and -2 x 4
  // both give 0 x 0. Rows without columns are kept, so 3 x 0 stays and 2 x -4 gives 2 x 0.
  static const struct {
    int32_t rows, columns;
    int32_t expectedRows, expectedColumns;
  } cases[] = {{2, 3, 2, 3}, {0, 3, 0, 0}, {3, 0, 3, 0}, {-2, 4, 0, 0}, {2, -4, 2, 0}, {1, 1, 1, 1}};
  // One table serves all cases, so each setSize also has to replace the size before it, as when 0
  // x 3 follows 2 x 3.
  RefPtr<ITextTable> table = makeTable();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns);
    EXPECT_EQ(table->setSize(c.rows, c.columns), kResultOk);
    int32_t rows = -7, columns = -7;
    table->getSize(&rows, &columns);
    EXPECT_EQ(rows, c.expectedRows);
    EXPECT_EQ(columns, c.expectedColumns);
    for (int32_t row = 0; row < c.expectedRows; ++row) {
      for (int32_t column = 0; column < c.expectedColumns; ++column) {
        ITextTableCell* cell = table->getRow(row)->getCell(column);
        // Every cell in range must be a real one and start empty.
        EXPECT_NE(cell, placeholderCell());
        EXPECT_EQ(textOf(cell->getContent()), u"");
      }
    }
  }
  // Either output may be left out.
  table->getSize(nullptr, nullptr);
}

TEST(TextTableTest, IndicesOutOfRangeGiveThePlaceholders) {
  RefPtr<ITextTable> table = makeTable();
  ASSERT_EQ(table->setSize(2, 3), kResultOk);
  ITextTableRow* placeholder = placeholderRow();
  for (int32_t index : {2, -1, 100, INT32_MIN}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(table->getRow(index), placeholder);
    // Index 2 is past the two rows but is still a valid column of three, so it is replaced by 3,
    // the first column out of range.
    EXPECT_EQ(table->getRow(0)->getCell(index == 2 ? 3 : index), placeholderCell());
  }
  EXPECT_NE(table->getRow(1), placeholder);
  EXPECT_EQ(placeholder->getCell(0), placeholderCell());
  // The placeholder cell takes no content.
  DocumentElement element(kElementText, stringValue(u"x"));
  // The call reports success though the content is dropped. The cell is shared by the whole
  // process, so text stored in it would show up in other tables.
  EXPECT_EQ(placeholderCell()->setContent(&element), kResultOk);
  EXPECT_EQ(textOf(placeholderCell()->getContent()), u"");
}

TEST(TextTableTest, CaptionIsTheElementTextInTheTablesFormat) {
  // Only the text counts: a heading of level 3 gives no heading tags. With escape on, A&B becomes
  // A&amp;B; with it off, markup passes unchanged. The empty text comes last and must clear the
  // caption set before it.
  static const struct {
    const char16_t* text;
    bool escape;
    const char16_t* expected;
  } cases[] = {{u"A&B", true, u"A&amp;B"}, {u"<b>A</b>", false, u"<b>A</b>"}, {u"", true, u""}};
  RefPtr<ITextTable> table = makeTable();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.escape);
    DocumentElement element(kElementHeading, stringValue(c.text), c.escape, 3);
    EXPECT_EQ(table->setCaption(&element), kResultOk);
    EXPECT_EQ(textOf(table->getCaption()), c.expected);
  }
  DocumentElement kept(kElementText, stringValue(u"kept"));
  ASSERT_EQ(table->setCaption(&kept), kResultOk);
  // A null element is refused before the caption is touched, so the old one stays.
  EXPECT_EQ(table->setCaption(nullptr), kInvalidArgument);
  EXPECT_EQ(textOf(table->getCaption()), u"kept");
}

// A row or cell kept beyond setSize or the table's end no longer reaches
// the table: it acts as a placeholder (ASan shows any use of the freed
// table).
TEST(TextTableTest, RowsAndCellsOutliveTheirTableAsPlaceholders) {
  for (bool resize : {true, false}) {
    SCOPED_TRACE(resize ? "after setSize" : "after the table's end");
    RefPtr<ITextTable> table = makeTable();
    ASSERT_EQ(table->setSize(2, 2), kResultOk);
    // Built from the pointer, not adopted: getRow lends the table's row, and the test needs a
    // reference of its own to keep it.
    RefPtr<ITextTableRow> row(table->getRow(1));
    RefPtr<ITextTableCell> cell(row->getCell(1));
    DocumentElement element(kElementText, stringValue(u"x"));
    ASSERT_EQ(cell->setContent(&element), kResultOk);
    if (resize) {
      ASSERT_EQ(table->setSize(1, 1), kResultOk);
      // The old row is still held here, so its address cannot have been used again and the
      // comparison is reliable.
      EXPECT_NE(table->getRow(0), row.get());
    } else {
      table.reset();
    }
    EXPECT_EQ(row->getCell(0), placeholderCell());
    // Column 1 is where the kept cell came from; even that one is no longer reached through the
    // row.
    EXPECT_EQ(row->getCell(1), placeholderCell());
    EXPECT_EQ(cell->setContent(&element), kResultOk);
  }
}

TEST(TextTableTest, SetSizeReplacesEveryRow) {
  RefPtr<ITextTable> table = makeTable();
  ASSERT_EQ(table->setSize(1, 1), kResultOk);
  DocumentElement element(kElementText, stringValue(u"old"));
  ASSERT_EQ(table->getRow(0)->getCell(0)->setContent(&element), kResultOk);
  // Cell (0, 0) exists before and after, so a resize that kept rows still in range would show
  // "old" below.
  ASSERT_EQ(table->setSize(1, 2), kResultOk);
  EXPECT_EQ(textOf(table->getRow(0)->getCell(0)->getContent()), u"");
  int32_t rows = 0, columns = 0;
  table->getSize(&rows, &columns);
  EXPECT_EQ(columns, 2);
}

}  // namespace
}  // namespace ryx
