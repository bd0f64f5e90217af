// JsonParse into a counting handler against RapidJSON's SAX Reader
// delivering UTF-16; JsonStringify driven by JsonParse against RapidJSON's
// Reader driving its Writer; JsonStringify fed recorded events through the
// public IAttributeHandler against RapidJSON's Writer fed the same events
// from the same UTF-16 texts; UBJsonParse of the same documents against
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
#include <vector>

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

// One event of a document as a caller outside the library holds it: names
// and string values as String objects made through the exports (one per
// event, the empty name the shared empty string). RapidJSON is handed the
// units of the same objects, with their counts as recorded: ours asks each
// string for its own.
struct Event {
  enum Kind { kStartObject, kEndObject, kStartArray, kEndArray, kString, kInt, kFloat, kBool, kNull };
  Kind kind = kNull;
  bool member = false;  // inside an object: RapidJSON's Writer takes its key first
  String name;
  String text;  // kString
  rapidjson::SizeType nameCount = 0, textCount = 0;
  int64_t integer = 0;   // kInt, kBool (1 or 0)
  double number = 0;     // kFloat
  unsigned members = 0;  // kEndObject, kEndArray: what RapidJSON's Writer is told
};

// Records RapidJSON's SAX events (UTF-16), each under the name of the key
// before it inside an object.
struct Recorder : rapidjson::BaseReaderHandler<rapidjson::UTF16<char16_t>, Recorder> {
  std::vector<Event>* events;
  std::u16string key;
  std::vector<unsigned> counts;  // members or elements of each open container
  std::vector<bool> objects;     // whether each open container is an object

  Event& add(Event::Kind kind) {
    Event& event = events->emplace_back();
    event.kind = kind;
    bool closing = kind == Event::kEndObject || kind == Event::kEndArray;
    event.member = !closing && !objects.empty() && objects.back();
    event.nameCount = static_cast<rapidjson::SizeType>(key.size());
    if (!key.empty()) event.name.assign(key.data(), static_cast<int32_t>(key.size()));
    key.clear();
    return event;
  }
  void counted() {
    if (!counts.empty()) ++counts.back();
  }
  bool Null() {
    counted();
    add(Event::kNull);
    return true;
  }
  bool Bool(bool b) {
    counted();
    add(Event::kBool).integer = b;
    return true;
  }
  bool Int(int i) { return Int64(i); }
  bool Uint(unsigned u) { return Int64(u); }
  bool Int64(int64_t i) {
    counted();
    add(Event::kInt).integer = i;
    return true;
  }
  bool Uint64(uint64_t u) { return Int64(static_cast<int64_t>(u)); }
  bool Double(double d) {
    counted();
    add(Event::kFloat).number = d;
    return true;
  }
  bool String(const char16_t* units, rapidjson::SizeType length, bool) {
    counted();
    Event& event = add(Event::kString);
    event.textCount = length;
    event.text.assign(units, static_cast<int32_t>(length));
    return true;
  }
  bool Key(const char16_t* units, rapidjson::SizeType length, bool) {
    key.assign(units, length);
    return true;
  }
  bool StartObject() {
    counted();
    add(Event::kStartObject);
    counts.push_back(0);
    objects.push_back(true);
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    objects.pop_back();
    add(Event::kEndObject).members = counts.back();
    counts.pop_back();
    return true;
  }
  bool StartArray() {
    counted();
    add(Event::kStartArray);
    counts.push_back(0);
    objects.push_back(false);
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    objects.pop_back();
    add(Event::kEndArray).members = counts.back();
    counts.pop_back();
    return true;
  }
};

const std::vector<Event>& events(int which) {
  static std::vector<Event> lists[3];
  if (lists[which].empty()) {
    Recorder recorder;
    recorder.events = &lists[which];
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF16<char16_t>> reader;
    rapidjson::StringStream in(document(which).c_str());
    reader.Parse(in, recorder);
  }
  return lists[which];
}

void BM_JsonStringifyEvents(benchmark::State& state) {
  const std::vector<Event>& list = events(static_cast<int>(state.range(0)));
  BytesStream* stream = new BytesStream(nullptr);
  for (auto _ : state) {
    stream->rewind();
    IAttributeHandler* writer = JsonStringify(stream, kJsonCompact);
    for (const Event& event : list) {
      Variant value;
      switch (event.kind) {
        case Event::kStartObject:
          writer->startObject(event.name);
          continue;
        case Event::kEndObject:
          writer->endObject(event.name);
          continue;
        case Event::kStartArray:
          writer->startArray(event.name);
          continue;
        case Event::kEndArray:
          writer->endArray(event.name);
          continue;
        case Event::kString:
          value.type = kVariantString;
          value.string = event.text.get();
          break;
        case Event::kInt:
        case Event::kBool:
          value.type = kVariantInt;
          value.intValue = event.integer;
          break;
        case Event::kFloat:
          value.type = kVariantFloat;
          value.floatValue = event.number;
          break;
        case Event::kNull:
          break;
      }
      writer->setValue(event.name, value);
    }
    writer->release();
  }
  state.counters["out"] = static_cast<double>(stream->written.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document(static_cast<int>(state.range(0))).size()));
  state.SetLabel(kFiles[state.range(0)]);
  stream->release();
}

// The units of a String; an empty one has none.
const char16_t* unitsOf(const String& string) { return string.text() ? string.text() : u""; }

void BM_RapidJsonWriterEvents(benchmark::State& state) {
  const std::vector<Event>& list = events(static_cast<int>(state.range(0)));
  rapidjson::StringBuffer buffer;
  for (auto _ : state) {
    buffer.Clear();
    rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF16<char16_t>, rapidjson::UTF8<>> writer(buffer);
    // A member's key goes before its value, as RapidJSON's Writer takes it.
    auto key = [&](const Event& event) {
      if (event.member) writer.Key(unitsOf(event.name), event.nameCount);
    };
    for (const Event& event : list) {
      switch (event.kind) {
        case Event::kStartObject:
          key(event);
          writer.StartObject();
          break;
        case Event::kEndObject:
          writer.EndObject(event.members);
          break;
        case Event::kStartArray:
          key(event);
          writer.StartArray();
          break;
        case Event::kEndArray:
          writer.EndArray(event.members);
          break;
        case Event::kString:
          key(event);
          writer.String(unitsOf(event.text), event.textCount);
          break;
        case Event::kInt:
          key(event);
          writer.Int64(event.integer);
          break;
        case Event::kBool:
          key(event);
          writer.Bool(event.integer != 0);
          break;
        case Event::kFloat:
          key(event);
          writer.Double(event.number);
          break;
        case Event::kNull:
          key(event);
          writer.Null();
          break;
      }
    }
  }
  state.counters["out"] = static_cast<double>(buffer.GetSize());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document(static_cast<int>(state.range(0))).size()));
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
BENCHMARK(BM_JsonStringifyEvents)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonWriterEvents)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
