// The placeholders are made once for the process, whichever thread asks
// first: threads that each use tables of their own all get the same row
// and cell for indices out of range (ThreadSanitizer checks the making).
#include <gtest/gtest.h>
#include <ryxtext/writers.h>

#include <thread>
#include <vector>

#include "core/ref_ptr.h"
#include "writers/html_formatter.h"

namespace ryx {
namespace {

TEST(WritersThreadsTest, PlaceholdersAreSharedByAllThreads) {
  constexpr int kThreads = 8;
  std::vector<ITextTableRow*> rows(kThreads);
  std::vector<ITextTableCell*> cells(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &rows, &cells] {
      RefPtr<IDocumentFormatter> formatter = RefPtr<IDocumentFormatter>::adopt(HtmlFormatter::create(kLineFormatLF));
      RefPtr<ITextTable> table = RefPtr<ITextTable>::adopt(formatter->createTable());
      table->setSize(1, 1);
      rows[t] = table->getRow(5);
      cells[t] = table->getRow(0)->getCell(-1);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_NE(rows[t], nullptr);
    EXPECT_EQ(rows[t], rows[0]);
    EXPECT_EQ(cells[t], cells[0]);
    EXPECT_EQ(rows[t]->getCell(0), cells[0]);
  }
}

}  // namespace
}  // namespace ryx
