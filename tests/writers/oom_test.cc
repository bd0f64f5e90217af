// Out-of-memory loops over the formatters and the tables: each run has one
// heap allocation refused, and must then give null, or kOutOfMemory with
// nothing half made (an empty output, a table without rows), and leave no
// block behind.
#include <gtest/gtest.h>
#include <ryxtext/writers.h>

#include <functional>
#include <string>
#include <utility>

#include "core/heap_faults.h"
#include "core/ref_ptr.h"
#include "support/heap_faults.h"
#include "support/memory_stream.h"
#include "support/string_values.h"
#include "writers/docbook_formatter.h"
#include "writers/html_formatter.h"
#include "writers/rtf_formatter.h"
#include "writers/text_table.h"

namespace ryx {
namespace {

using testing_support::admitTheRest;
using testing_support::expectNullOrWhole;
using testing_support::forEachAllocationFailure;
using testing_support::stringValue;
using testing_support::textOf;

using Factory = IDocumentFormatter* (*)(int32_t);
// These wrappers give the three create calls one signature, so that the tests can loop over the
// formats. The reference returned belongs to the caller, which adopts it or releases it.
IDocumentFormatter* html(int32_t lineFormat) { return HtmlFormatter::create(lineFormat); }
IDocumentFormatter* docBook(int32_t lineFormat) { return DocBookFormatter::create(lineFormat); }
IDocumentFormatter* rtf(int32_t lineFormat) { return RtfFormatter::create(lineFormat); }
const Factory kFactories[] = {html, docBook, rtf};

// A writer of the kind T names, or null when memory ran out.
template <class T>
RefPtr<T> newWriter() {
  // The reference from CreateTextWriter is adopted here and dropped on return, so the caller is
  // left with just the one that queryRef gives. Callers must test the result for null before using
  // it.
  RefPtr<ITextWriter> writer = RefPtr<ITextWriter>::adopt(CreateTextWriter(&T::iid));
  return queryRef<T>(writer.get());
}

// The first result that is not kResultOk of a series of calls.
struct FirstResult {
  // Later calls still run after a failure, but cannot hide it: kResultOk, kOutOfMemory, kResultOk
  // leaves kOutOfMemory.
  tresult value = kResultOk;
  void keep(tresult result) {
    if (value == kResultOk) value = result;
  }
};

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
    expectNullOrWhole([&] { return factory(kLineFormatLF); }, [](IDocumentFormatter*) {});
  }
}

TEST_F(WritersOomTest, FormatElementGivesTheMarkupOrNothing) {
  // Long enough to need more than one block of the builder.
  std::u16string text(1500, u'x');
  // The tail makes 1504 units and adds characters that need escaping after the long plain run, so
  // a refusal can also strike when much of the markup is already built.
  text += u"<&>\u00e9";
  for (Factory factory : kFactories) {
    RefPtr<IDocumentFormatter> formatter = RefPtr<IDocumentFormatter>::adopt(factory(kLineFormatLF));
    ASSERT_TRUE(formatter);
    DocumentElement element(kElementHeading, stringValue(text.c_str()), true, 2);
    String expected;
    // The expected markup comes from the same formatter and element before any refusal, so the
    // loop compares like with like.
    ASSERT_EQ(formatter->formatElement(expected, &element), kResultOk);
    forEachAllocationFailure([&] {
      // A fresh, empty output for each run: any text found in it after a failure must be a part of
      // the markup left by this call.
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
      // A null table is right only if the refusal struck in createTable itself. There is then
      // nothing to size or release, and the run ends here.
      if (!table) {
        EXPECT_TRUE(heap::faults::failed());
        return;
      }
      // Twelve rows of seven cells make 84 cells, so a refusal can come when part of the table
      // exists. That part must not stay visible.
      tresult result = table->setSize(12, 7);
      // Neither -1 is a valid size, so the values checked below must have been written by getSize.
      int32_t rows = -1, columns = -1;
      table->getSize(&rows, &columns);
      if (heap::faults::failed()) {
        EXPECT_EQ(result, kOutOfMemory);
        EXPECT_EQ(rows, 0);
        // Row 0 is out of range in an empty table, so getting the placeholder confirms the row
        // count by a second path.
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
    // Fills the table, formats it and returns the first failure with the text. Each step runs only
    // while the result is kResultOk, and both loop conditions test it too, so a failed setContent
    // ends the inner and the outer loop. The rows and cells are fetched only after setSize
    // succeeded, so the indices are in range. After an early failure the output is still empty.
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
    // The reference table goes before the loop starts; only its result and text are kept, in
    // expected.
    reference.reset();
    forEachAllocationFailure([&] {
      ITextTable* table = formatter->createTable();
      // SetSizeMakesTheWholeTableOrLeavesItEmpty already checks that a null table means a refusal,
      // so this run just ends.
      if (!table) return;
      auto actual = fill(table);
      if (heap::faults::failed()) {
        EXPECT_EQ(actual.first, kOutOfMemory);
        EXPECT_EQ(actual.second, u"");
      } else {
        // Compares the pairs, so both the result and the whole text must match.
        EXPECT_EQ(actual, expected);
      }
      admitTheRest();
      table->release();
    });
  }
}

TEST_F(WritersOomTest, CreateTextWriterGivesAWriterOrNull) {
  const UID kinds[] = {ITextWriter::iid, IXmlWriter::iid, IHtmlWriter::iid, IRtfWriter::iid, IDocBookWriter::iid};
  for (const UID& kind : kinds) {
    expectNullOrWhole([&] { return CreateTextWriter(&kind); }, [](ITextWriter*) {});
  }
}

// A whole small document in each format: with any allocation refused, some
// step reports kOutOfMemory and nothing is left behind; without, the
// output is what a run without faults gives.
TEST_F(WritersOomTest, DocumentsAreWrittenOrTheFailureIsReported) {
  using testing_support::MemoryStream;
  String title = stringValue(u"T & t");
  String name = stringValue(u"keywords"), content = stringValue(u"a, b");
  DocumentElement heading(kElementTitle, stringValue(u"Chapter"));
  DocumentElement text(kElementText, stringValue(u"caf\u00e9 \U0001F600 <x>"));
  // The lambdas capture the strings and elements above by reference. These are made once, outside
  // the loop, so a run allocates only for the writer's work and its stream.
  auto writeHtml = [&](IStream* stream) {
    RefPtr<IHtmlWriter> writer = newWriter<IHtmlWriter>();
    if (!writer) return kOutOfMemory;
    FirstResult result;
    // The meta entry is added before open, and the head is written after it. All steps run even if
    // one fails, which also takes the writer through its calls after a failure.
    result.keep(writer->addMeta(name, content, false));
    result.keep(writer->open(stream, kEncodingAscii));
    result.keep(writer->writeHead(title));
    RefPtr<IDocumentFormatter> formatter = RefPtr<IDocumentFormatter>::adopt(writer->createFormatter());
    // A null formatter carries no result of its own, so it is entered as kOutOfMemory. If an
    // earlier step failed, that first result stands.
    if (!formatter) result.keep(kOutOfMemory);
    String markup;
    if (formatter) result.keep(formatter->formatElement(markup, &text));
    result.keep(writer->writeText(markup, false));
    result.keep(writer->close());
    return result.value;
  };
  auto writeDocBook = [&](IStream* stream) {
    RefPtr<IDocBookWriter> writer = newWriter<IDocBookWriter>();
    if (!writer) return kOutOfMemory;
    FirstResult result;
    result.keep(writer->open(stream, kEncodingLatin1));
    // The calls nest: the reference entry is opened and ended inside the chapter, and endSection
    // names the same section as startSection.
    result.keep(writer->startSection("chapter", &heading));
    result.keep(writer->startReferenceEntry(title));
    result.keep(writer->endReferenceEntry());
    result.keep(writer->endSection("chapter"));
    result.keep(writer->close());
    return result.value;
  };
  auto writeRtf = [&](IStream* stream) {
    RefPtr<IRtfWriter> writer = newWriter<IRtfWriter>();
    if (!writer) return kOutOfMemory;
    FirstResult result;
    result.keep(writer->open(stream, 0));
    result.keep(writer->writeLine(title));
    result.keep(writer->close());
    return result.value;
  };
  using Write = std::function<tresult(IStream*)>;
  // Each lambda has its own type; wrapping them in Write lets one loop run all three.
  for (const Write& write : {Write(writeHtml), Write(writeDocBook), Write(writeRtf)}) {
    RefPtr<MemoryStream> reference = RefPtr<MemoryStream>::adopt(MemoryStream::create());
    ASSERT_EQ(write(reference.get()), kResultOk);
    int refused = 0;
    forEachAllocationFailure([&] {
      RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create());
      tresult result = write(stream.get());
      if (heap::faults::failed()) {
        ++refused;
        // Any result other than kResultOk counts as reporting the failure. The stream is not
        // compared, since a failed run may have written part of the document.
        EXPECT_NE(result, kResultOk);
      } else {
        EXPECT_EQ(result, kResultOk);
        EXPECT_EQ(stream->bytes(), reference->bytes());
      }
      admitTheRest();
    });
    // At least six runs must have met a refusal. Without this count, a loop that never refused
    // anything would pass the other checks.
    EXPECT_GT(refused, 5);  // the loop reached the writers' own blocks
  }
}

}  // namespace
}  // namespace ryx
