// JsonParse into a counting handler against RapidJSON's SAX Reader
// delivering UTF-16; JsonStringify driven by JsonParse against RapidJSON's
// Reader driving its Writer; UBJsonParse of the same documents against
// JsonParse of their JSON. Both sides read the document from memory. Compare
// each pair as a ratio of one run:
//   json_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <ryxtext/caller_object.h>
#include <ryxtext/ryxtext.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "support/bytes_stream.h"

namespace {

// Indexed by the benchmark argument, 0 to 2. The caches in document() and binary() have one slot
// per name, so a new file also needs larger arrays there and a wider DenseRange.
const char* const kFiles[] = {"twitter.json", "citm_catalog.json", "canada.json"};

// Loads a file on its first use and keeps it in a static array, so the reference stays valid for
// the streams that point at it. An empty slot counts as not loaded yet.
const std::string& document(int which) {
  static std::string texts[3];
  if (texts[which].empty()) {
    std::ifstream file(std::string(RYXTEXT_BENCH_DATA "/json/") + kFiles[which], std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    texts[which] = content.str();
  }
  return texts[which];
}

// Counts the calls and the units of the texts it is handed.
class CountingHandler final : public CallerObject<IAttributeHandler> {
 public:
  // The count is raised before it is returned, so the first call already gives 1, which converts
  // to true.
  bool startObject(const String&) override { return ++calls; }
  bool endObject(const String&) override { return ++calls; }
  bool startArray(const String&) override { return ++calls; }
  bool endArray(const String&) override { return ++calls; }
  bool setValueCString(const char*, const Variant&) override { return ++calls; }
  // A member named "id" with the text "abc" adds 3 + 1 = 4 units, while an unnamed number adds
  // none. The pointer is tested because getLength() is called through it.
  bool setValue(const String& name, const Variant& value) override {
    if (value.kind() == kVariantString && value.string) units += value.string->getLength();
    units += name.isEmpty() ? 0 : 1;
    return ++calls;
  }
  int64_t calls = 0;
  int64_t units = 0;
};

// BaseReaderHandler sends the events not defined here, such as numbers, null and the starts and
// ends of objects, to Default(). A key is an event of its own here, while CountingHandler receives
// it with the value, so the two `calls` totals can differ for one document.
struct RapidCounter : rapidjson::BaseReaderHandler<rapidjson::UTF16<char16_t>, RapidCounter> {
  bool Default() { return ++calls; }
  bool String(const char16_t*, rapidjson::SizeType length, bool) {
    units += length;
    return ++calls;
  }
  bool Key(const char16_t*, rapidjson::SizeType, bool) {
    units += 1;
    return ++calls;
  }
  int64_t calls = 0;
  int64_t units = 0;
};

void BM_JsonParse(benchmark::State& state) {
  const std::string& text = document(static_cast<int>(state.range(0)));
  BytesStream* stream = new BytesStream(&text);
  CountingHandler* handler = new CountingHandler;
  for (auto _ : state) {
    // The previous parse has moved the stream on, so each pass must start it over.
    stream->rewind();
    if (JsonParse(stream, handler) != kResultOk) state.SkipWithError("JsonParse failed");
  }
  benchmark::DoNotOptimize(handler->units);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetLabel(kFiles[state.range(0)]);
  handler->release();
  stream->release();
}

void BM_RapidJsonReader(benchmark::State& state) {
  const std::string& text = document(static_cast<int>(state.range(0)));
  RapidCounter counter;
  for (auto _ : state) {
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF16<char16_t>> reader;
    // StringStream is given no length and reads up to the NUL that c_str() guarantees.
    rapidjson::StringStream in(text.c_str());
    if (reader.Parse(in, counter).IsError()) state.SkipWithError("RapidJSON failed");
  }
  benchmark::DoNotOptimize(counter.units);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetLabel(kFiles[state.range(0)]);
}

void BM_JsonStringify(benchmark::State& state) {
  const std::string& text = document(static_cast<int>(state.range(0)));
  BytesStream* stream = new BytesStream(&text);
  for (auto _ : state) {
    stream->rewind();
    // The one stream is both the source JsonParse reads and the target the writer is given. A new
    // writer is made for each pass and released before the next rewind.
    IAttributeHandler* writer = JsonStringify(stream, kJsonCompact);
    if (JsonParse(stream, writer) != kResultOk) state.SkipWithError("JsonParse failed");
    writer->release();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetLabel(kFiles[state.range(0)]);
  stream->release();
}

void BM_RapidJsonWriter(benchmark::State& state) {
  const std::string& text = document(static_cast<int>(state.range(0)));
  // Declared outside the loop so that Clear() can keep its memory for the next pass, while the
  // writer and reader are built anew each time.
  rapidjson::StringBuffer buffer;
  for (auto _ : state) {
    buffer.Clear();
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // The plain Reader keeps texts in UTF-8, so unlike BM_RapidJsonReader this row converts
    // nothing to UTF-16.
    rapidjson::Reader reader;
    rapidjson::StringStream in(text.c_str());
    if (reader.Parse(in, writer).IsError()) state.SkipWithError("RapidJSON failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetLabel(kFiles[state.range(0)]);
}

// The document as UBJSON, with 64-bit floats, made once by our writer.
const std::string& binary(int which) {
  static std::string forms[3];
  if (forms[which].empty()) {
    BytesStream* in = new BytesStream(&document(which));
    // Has no document to read; it only collects the writer's output in `written`.
    BytesStream* out = new BytesStream(nullptr);
    IAttributeHandler* writer = UBJsonWrite(out, kJsonDoublePrecision);
    JsonParse(in, writer);
    // Released before `written` is copied, so that any output the writer may hold until then is
    // included.
    writer->release();
    forms[which] = out->written;
    in->release();
    out->release();
  }
  return forms[which];
}

void BM_UBJsonParse(benchmark::State& state) {
  // The first call for a document converts it, which happens here, ahead of the timed loop.
  const std::string& data = binary(static_cast<int>(state.range(0)));
  BytesStream* stream = new BytesStream(&data);
  CountingHandler* handler = new CountingHandler;
  for (auto _ : state) {
    stream->rewind();
    if (UBJsonParse(stream, handler) != kResultOk) state.SkipWithError("UBJsonParse failed");
  }
  benchmark::DoNotOptimize(handler->units);
  // Per byte of the JSON form, so the rate compares with BM_JsonParse.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document(static_cast<int>(state.range(0))).size()));
  state.SetLabel(kFiles[state.range(0)]);
  handler->release();
  stream->release();
}

BENCHMARK(BM_JsonParse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonReader)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UBJsonParse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonStringify)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonWriter)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
