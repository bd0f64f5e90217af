// Out-of-memory loops over the formatters and the tables: each run has one
// heap allocation refused, and must then give null, or kOutOfMemory with
// nothing half made (an empty output, a table without rows), and leave no
// block behind.
#include <gtest/gtest.h>
#include <ryxtext/writers.h>

#include <string>
#include <utility>

#include "core/heap_faults.h"
#include "core/ref_ptr.h"
#include "support/heap_faults.h"
#include "support/string_values.h"
#include "writers/docbook_formatter.h"
#include "writers/html_formatter.h"
#include "writers/rtf_formatter.h"
#include "writers/text_table.h"

namespace ryx {
namespace {

using testing_support::admitTheRest;
using testing_support::forEachAllocationFailure;
using testing_support::stringValue;
using testing_support::textOf;

using Factory = IDocumentFormatter* (*)(int32_t);
IDocumentFormatter* html(int32_t lineFormat) { return HtmlFormatter::create(lineFormat); }
IDocumentFormatter* docBook(int32_t lineFormat) { return DocBookFormatter::create(lineFormat); }
IDocumentFormatter* rtf(int32_t lineFormat) { return RtfFormatter::create(lineFormat); }
const Factory kFactories[] = {html, docBook, rtf};

class WritersOomTest : public testing::Test {
 protected:
  // The placeholders live for the process: made before any loop counts.
  void SetUp() override {
    placeholderRow();
    placeholderCell();
  }
};

TEST_F(WritersOomTest, FormattersAreMadeOrNot) {
  for (Factory factory : kFactories) {
    forEachAllocationFailure([&] {
      IDocumentFormatter* formatter = factory(kLineFormatLF);
      if (heap::faults::failed()) {
        EXPECT_EQ(formatter, nullptr);
      } else {
        ASSERT_NE(formatter, nullptr);
      }
      admitTheRest();
      if (formatter) formatter->release();
    });
  }
}

TEST_F(WritersOomTest, FormatElementGivesTheMarkupOrNothing) {
  // Long enough to need more than one block of the builder.
  std::u16string text(1500, u'x');
  text += u"<&>\u00e9";
  for (Factory factory : kFactories) {
    RefPtr<IDocumentFormatter> formatter = RefPtr<IDocumentFormatter>::adopt(factory(kLineFormatLF));
    ASSERT_TRUE(formatter);
    DocumentElement element(kElementHeading, stringValue(text.c_str()), true, 2);
    String expected;
    ASSERT_EQ(formatter->formatElement(expected, &element), kResultOk);
    forEachAllocationFailure([&] {
      String out;
      tresult result = formatter->formatElement(out, &element);
      if (heap::faults::failed()) {
        EXPECT_EQ(result, kOutOfMemory);
        EXPECT_EQ(textOf(out), u"");
      } else {
        EXPECT_EQ(result, kResultOk);
        EXPECT_EQ(textOf(out), textOf(expected));
      }
    });
  }
}

TEST_F(WritersOomTest, SetSizeMakesTheWholeTableOrLeavesItEmpty) {
  for (Factory factory : kFactories) {
    RefPtr<IDocumentFormatter> formatter = RefPtr<IDocumentFormatter>::adopt(factory(kLineFormatLF));
    forEachAllocationFailure([&] {
      ITextTable* table = formatter->createTable();
      if (!table) {
        EXPECT_TRUE(heap::faults::failed());
        return;
      }
      tresult result = table->setSize(12, 7);
      int32_t rows = -1, columns = -1;
      table->getSize(&rows, &columns);
      if (heap::faults::failed()) {
        EXPECT_EQ(result, kOutOfMemory);
        EXPECT_EQ(rows, 0);
        EXPECT_EQ(table->getRow(0), placeholderRow());
      } else {
        EXPECT_EQ(result, kResultOk);
        EXPECT_EQ(rows, 12);
        EXPECT_EQ(columns, 7);
      }
      admitTheRest();
      table->release();
    });
  }
}

TEST_F(WritersOomTest, FilledTablesFormatWholeOrNotAtAll) {
  for (Factory factory : kFactories) {
    RefPtr<IDocumentFormatter> formatter = RefPtr<IDocumentFormatter>::adopt(factory(kLineFormatLF));
    // Made before the loops, so that only the library's allocations fail.
    DocumentElement caption(kElementText, stringValue(u"Caption & more"));
    DocumentElement cell(kElementStyledText, stringValue(u"cell <x>"), true, kStyleBold);
    auto fill = [&](ITextTable* table) {
      tresult result = table->setSize(3, 3);
      if (result == kResultOk) result = table->setCaption(&caption);
      for (int32_t row = 0; row < 3 && result == kResultOk; ++row) {
        for (int32_t column = 0; column < 3 && result == kResultOk; ++column) {
          result = table->getRow(row)->getCell(column)->setContent(&cell);
        }
      }
      String out;
      DocumentElement element(table);
      if (result == kResultOk) result = formatter->formatElement(out, &element);
      return std::make_pair(result, textOf(out));
    };
    RefPtr<ITextTable> reference = RefPtr<ITextTable>::adopt(formatter->createTable());
    auto expected = fill(reference.get());
    ASSERT_EQ(expected.first, kResultOk);
    reference.reset();
    forEachAllocationFailure([&] {
      ITextTable* table = formatter->createTable();
      if (!table) return;
      auto actual = fill(table);
      if (heap::faults::failed()) {
        EXPECT_EQ(actual.first, kOutOfMemory);
        EXPECT_EQ(actual.second, u"");
      } else {
        EXPECT_EQ(actual, expected);
      }
      admitTheRest();
      table->release();
    });
  }
}

}  // namespace
}  // namespace ryx
