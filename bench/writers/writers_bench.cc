// Rendering a generated document through the document model, as HTML,
// DocBook and RTF, side by side with the XML writer alone writing the same
// text (what the formatters made, captured once): the difference is the
// cost of the model and the formatters. The output goes to a stream that
// counts and discards it, so memory stays what the writers hold.
//
//   writers_bench                          the timings (Google Benchmark)
//   writers_bench --peak FORMAT SCALE      renders once at SCALE times the
//                                          size and prints the peak RSS
#include <benchmark/benchmark.h>
#include <ryxtext/ryxtext.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Counts what is written and keeps nothing.
class CountingStream final : public CallerObject<IStream> {
 public:
  int32_t read(void*, int32_t) override { return -1; }
  int32_t write(const void*, int32_t size) override {
    bytes += size;
    return size;
  }
  int64_t tell() override { return bytes; }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }
  int64_t bytes = 0;
};

enum class Format { kHtml, kDocBook, kRtf };

String text(const char16_t* units) {
  String value;
  value.assign(units);
  return value;
}

// Where the markup goes: the writer, and optionally a list that keeps it.
struct Sink {
  IMarkupWriter* writer;
  std::vector<String>* captured;
  void put(const String& markup) {
    writer->writeText(markup, false);
    if (captured) captured->push_back(markup);
  }
};

// The generated document: per unit of scale 10 000 paragraphs of about 70
// characters to escape, each followed by a styled word, and a 5 x 4 table
// with a caption after every 100th paragraph.
void renderBody(IDocumentFormatter* formatter, Sink& sink, Format format, int scale) {
  const String words = text(u"The quick brown fox jumps over the lazy dog & caf\u00e9 <markup> 42; ");
  const String rtfParagraphEnd = text(u"\\par\n");
  DocumentElement paragraph(format == Format::kRtf ? kElementText : kElementParagraph, words);
  DocumentElement styled(kElementStyledText, text(u"bold"), true, kStyleBold);
  DocumentElement caption(kElementText, text(u"Table caption"));
  DocumentElement cell(kElementText, text(u"cell \u00e9 & co"));
  String markup;
  for (int i = 0; i < 10000 * scale; ++i) {
    formatter->formatElement(markup, &paragraph);
    sink.put(markup);
    // RTF has no paragraph element: its text, then "\par" (as render writes it).
    if (format == Format::kRtf) sink.put(rtfParagraphEnd);
    formatter->formatElement(markup, &styled);
    sink.put(markup);
    if (i % 100 == 99) {
      ITextTable* table = formatter->createTable();
      table->setSize(5, 4);
      table->setCaption(&caption);
      for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 4; ++c) table->getRow(r)->getCell(c)->setContent(&cell);
      DocumentElement element(table);
      formatter->formatElement(markup, &element);
      sink.put(markup);
      table->release();
    }
  }
}

template <class T>
T* create() {
  ITextWriter* writer = CreateTextWriter(&T::iid);
  T* result = nullptr;
  writer->queryInterface(T::iid, reinterpret_cast<void**>(&result));
  writer->release();
  return result;
}

// One whole document; returns the bytes written.
int64_t render(Format format, int scale, std::vector<String>* captured = nullptr) {
  CountingStream* stream = new CountingStream;
  IMarkupWriter* writer = nullptr;
  IDocumentFormatter* formatter = nullptr;
  switch (format) {
    case Format::kHtml: {
      IHtmlWriter* html = create<IHtmlWriter>();
      html->open(stream, kEncodingUtf8);
      formatter = html->createFormatter();
      writer = html;
      break;
    }
    case Format::kDocBook: {
      IDocBookWriter* docbook = create<IDocBookWriter>();
      docbook->open(stream, kEncodingUtf8);
      formatter = docbook->getFormatter();
      writer = docbook;
      break;
    }
    case Format::kRtf: {
      IRtfWriter* rtf = create<IRtfWriter>();
      rtf->open(stream, 0);
      formatter = rtf->createFormatter();
      writer = rtf;
      break;
    }
  }
  Sink sink{writer, captured};
  renderBody(formatter, sink, format, scale);
  formatter->release();
  writer->close();
  writer->release();
  int64_t bytes = stream->bytes;
  stream->release();
  return bytes;
}

// The captured markup through the XML writer alone, in the same encoding
// (US-ASCII for RTF, which is what the RTF writer writes).
int64_t writeWithXmlWriter(const std::vector<String>& markup, TextEncoding encoding) {
  CountingStream* stream = new CountingStream;
  IXmlWriter* writer = CreateXmlWriter();
  writer->open(stream, encoding);
  for (const String& piece : markup) writer->writeText(piece, false);
  writer->close();
  writer->release();
  int64_t bytes = stream->bytes;
  stream->release();
  return bytes;
}

void BM_Render(benchmark::State& state, Format format) {
  int64_t bytes = 0;
  for (auto _ : state) bytes = render(format, 1);
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_XmlWriterAlone(benchmark::State& state, Format format) {
  std::vector<String> markup;
  render(format, 1, &markup);
  int64_t bytes = 0;
  for (auto _ : state) bytes = writeWithXmlWriter(markup, format == Format::kRtf ? kEncodingAscii : kEncodingUtf8);
  state.SetBytesProcessed(state.iterations() * bytes);
}

BENCHMARK_CAPTURE(BM_Render, html, Format::kHtml)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XmlWriterAlone, html, Format::kHtml)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, docbook, Format::kDocBook)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XmlWriterAlone, docbook, Format::kDocBook)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, rtf, Format::kRtf)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XmlWriterAlone, rtf, Format::kRtf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) {
    Format format = std::strcmp(argv[2], "docbook") == 0 ? Format::kDocBook
                    : std::strcmp(argv[2], "rtf") == 0   ? Format::kRtf
                                                         : Format::kHtml;
    int64_t bytes = render(format, std::atoi(argv[3]));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s x%s: %lld bytes written, peak RSS %ld KiB\n", argv[2], argv[3], static_cast<long long>(bytes),
                usage.ru_maxrss);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
