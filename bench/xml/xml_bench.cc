// Parsing nes96.xml into a counting handler: CreateXmlParser against
// Expat's UTF-16 build (libexpatw) and its UTF-8 build (libexpat) driven
// directly with equivalent callbacks (count elements and attributes, count
// the units of character data), all from memory, in 8192-byte reads.
// Compare as ratios of one run, in short repetitions that alternate faster
// than the load of a shared machine changes:
//   taskset -c 11 xml_bench --benchmark_filter='CreateXmlParser|Direct'
//     --benchmark_repetitions=60 --benchmark_min_time=0.05
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only
// Also the XML writer re-writing the parsed document into memory.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <expat.h>
#include <ryxtext/caller_object.h>
#include <ryxtext/ryxtext.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "support/bytes_stream.h"

namespace {

// Loads the document into a static string once, then times parsing it and parsing it into a
// writer. The library reads the string through a BytesStream, while feedBlocks hands it to the two
// Expat builds. Their callbacks fill a Counts that starts at zero in every iteration, and report
// publishes the last one beside the throughput, so that unequal work can be seen. BM_ParseAndWrite
// counts nothing: its Rewriter passes the parser's events on to an XML writer. A file that cannot
// be opened gives an empty string.
const std::string& document() {
  static std::string text = [] {
    std::ifstream file(RYXTEXT_BENCH_DATA "/xml/nes96.xml", std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
  }();
  return text;
}

// Totals of one parse. The meaning of units depends on the parser: an é adds 1 where text arrives
// as UTF-16 and 2 where it arrives as UTF-8.
struct Counts {
  int64_t elements = 0;
  int64_t attributes = 0;
  int64_t units = 0;
};

class CountingHandler final : public CallerObject<IXmlHandler> {
 public:
  Counts counts;
  tresult startElement(const String&, IStringDictionary* attributes) override {
    ++counts.elements;
    counts.attributes += attributes->countEntries();
    return kResultOk;
  }
  tresult endElement(const String&) override { return kResultOk; }
  tresult characterData(const char16_t*, int32_t count) override {
    counts.units += count;
    return kResultOk;
  }
  tresult processingInstruction(const String&, const String&) override { return kResultOk; }
  tresult startNamespace(const String&, const String&) override { return kResultOk; }
  tresult endNamespace(const String&) override { return kResultOk; }
};

// The rate uses the document's size in bytes whatever the parser counts as units, so the rates
// compare directly. counts is a single parse, not a sum over iterations.
void report(benchmark::State& state, const Counts& counts) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document().size()));
  state.counters["elements"] = static_cast<double>(counts.elements);
  state.counters["attributes"] = static_cast<double>(counts.attributes);
  state.counters["units"] = static_cast<double>(counts.units);
}

void BM_CreateXmlParser(benchmark::State& state) {
  Counts counts;
  for (auto _ : state) {
    // Handler and input are new in each iteration, so the counts start at 0 and reading starts at
    // the first byte. Both outlive the parser, which is released in the same scope.
    CountingHandler handler;
    BytesStream input(&document());
    IXmlParser* parser = CreateXmlParser(false);
    parser->setHandler(&handler);
    if (parser->parse(&input) != kResultOk) state.SkipWithError("parse failed");
    parser->release();
    counts = handler.counts;
  }
  report(state, counts);
}
BENCHMARK(BM_CreateXmlParser)->Unit(benchmark::kMillisecond);

// Expat's UTF-16 build, reached through dlopen in a scope of its own.
struct ExpatW {
  using Parser = void*;
  using StartHandler = void (*)(void*, const char16_t*, const char16_t**);
  using EndHandler = void (*)(void*, const char16_t*);
  using TextHandler = void (*)(void*, const char16_t*, int);
  // Typed by hand with char16_t, because XML_Char from expat.h is the UTF-8 build's type here. The
  // types must match the C functions: the casts from dlsym check nothing.
  Parser (*create)(const char16_t*) = nullptr;
  void (*setUserData)(Parser, void*) = nullptr;
  void (*setElementHandler)(Parser, StartHandler, EndHandler) = nullptr;
  void (*setCharacterDataHandler)(Parser, TextHandler) = nullptr;
  int (*parse)(Parser, const char*, int, int) = nullptr;
  void (*free)(Parser) = nullptr;

  // The first call loads the library and the outcome is remembered, so a failure is not retried.
  // The library is never closed, which keeps the pointers valid.
  static const ExpatW* get() {
    static ExpatW expat;
    static bool loaded = [] {
      // Both builds export the same names. RTLD_LOCAL keeps these out of the global lookup, and
      // RTLD_DEEPBIND makes the library prefer its own definitions, so its internal calls do not
      // land in the UTF-8 build. RTLD_NOW resolves functions here, not during a timed parse.
      void* library = dlopen("libexpatw.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
      if (!library) return false;
      expat.create = reinterpret_cast<decltype(create)>(dlsym(library, "XML_ParserCreate"));
      expat.setUserData = reinterpret_cast<decltype(setUserData)>(dlsym(library, "XML_SetUserData"));
      expat.setElementHandler = reinterpret_cast<decltype(setElementHandler)>(dlsym(library, "XML_SetElementHandler"));
      expat.setCharacterDataHandler =
          reinterpret_cast<decltype(setCharacterDataHandler)>(dlsym(library, "XML_SetCharacterDataHandler"));
      expat.parse = reinterpret_cast<decltype(parse)>(dlsym(library, "XML_Parse"));
      expat.free = reinterpret_cast<decltype(free)>(dlsym(library, "XML_ParserFree"));
      return expat.create && expat.setUserData && expat.setElementHandler && expat.setCharacterDataHandler &&
             expat.parse && expat.free;
    }();
    return loaded ? &expat : nullptr;
  }
};

// The array alternates names and values and ends with null, so steps of two land on the null: a,
// 1, b, 2, null counts 2.
template <class Char>
void countStart(void* data, const Char*, const Char** attributes) {
  Counts* counts = static_cast<Counts*>(data);
  ++counts->elements;
  for (const Char** at = attributes; *at; at += 2) ++counts->attributes;
}
// Registered although it does nothing, so that Expat makes the end-element calls that the library
// also makes to CountingHandler.
template <class Char>
void countEnd(void*, const Char*) {}

// The same 8192-byte reads from memory as the library's parse.
template <class Feed>
bool feedBlocks(Feed feed) {
  const std::string& text = document();
  for (size_t at = 0; at < text.size(); at += 8192) {
    // The last block is whatever remains: 20000 bytes go in as 8192, 8192 and 3616.
    size_t n = text.size() - at < 8192 ? text.size() - at : 8192;
    if (!feed(text.data() + at, static_cast<int>(n), 0)) return false;
  }
  // The empty final block tells the parser that the input is complete, so an element still open
  // becomes an error.
  return feed(nullptr, 0, 1);
}

void BM_ExpatUtf16Direct(benchmark::State& state) {
  const ExpatW* expat = ExpatW::get();
  if (!expat) {
    state.SkipWithError("libexpatw.so.1 not found");
    return;
  }
  Counts counts;
  for (auto _ : state) {
    Counts run;
    ExpatW::Parser parser = expat->create(nullptr);
    // Expat passes this pointer to the callbacks as their first argument, so run must live until
    // the parser is freed.
    expat->setUserData(parser, &run);
    expat->setElementHandler(parser, countStart<char16_t>, countEnd<char16_t>);
    expat->setCharacterDataHandler(
        parser, [](void* data, const char16_t*, int length) { static_cast<Counts*>(data)->units += length; });
    if (!feedBlocks([&](const char* bytes, int n, int final) { return expat->parse(parser, bytes, n, final) == 1; }))
      state.SkipWithError("parse failed");
    expat->free(parser);
    counts = run;
  }
  report(state, counts);
}
BENCHMARK(BM_ExpatUtf16Direct)->Unit(benchmark::kMillisecond);

void BM_ExpatUtf8Direct(benchmark::State& state) {
  Counts counts;
  for (auto _ : state) {
    Counts run;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &run);
    XML_SetElementHandler(parser, countStart<XML_Char>, countEnd<XML_Char>);
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char*, int length) {
      static_cast<Counts*>(data)->units += length;  // bytes here, not units
    });
    if (!feedBlocks(
            [&](const char* bytes, int n, int final) { return XML_Parse(parser, bytes, n, final) == XML_STATUS_OK; }))
      state.SkipWithError("parse failed");
    XML_ParserFree(parser);
    counts = run;
  }
  report(state, counts);
}
BENCHMARK(BM_ExpatUtf8Direct)->Unit(benchmark::kMillisecond);

// Parser into the XML writer: every element, attribute and text re-written
// into memory (what `ryxtext xml pretty` does, without the tool).
class Rewriter final : public CallerObject<IXmlHandler> {
 public:
  // Keeps the bare pointer without taking a reference, so the writer must outlive the parse.
  explicit Rewriter(IXmlWriter* writer) : writer_(writer) {}
  tresult startElement(const String& name, IStringDictionary* attributes) override {
    return writer_->startElement(name, attributes, false);
  }
  tresult endElement(const String& name) override { return writer_->endElement(name); }
  tresult characterData(const char16_t* units, int32_t count) override {
    String text;
    // writeText takes a String, so the units are copied first; a failed copy is reported before
    // anything is written.
    if (text.assign(units, count) != kResultOk) return kOutOfMemory;
    return writer_->writeText(text, false);
  }
  tresult processingInstruction(const String&, const String&) override { return kResultOk; }
  tresult startNamespace(const String&, const String&) override { return kResultOk; }
  tresult endNamespace(const String&) override { return kResultOk; }

 private:
  IXmlWriter* writer_;
};

void BM_ParseAndWrite(benchmark::State& state) {
  for (auto _ : state) {
    BytesStream input(&document());
    BytesStream output(nullptr);
    IXmlWriter* writer = CreateXmlWriter();
    writer->open(&output, kEncodingUtf8);
    Rewriter rewriter(writer);
    IXmlParser* parser = CreateXmlParser(false);
    parser->setHandler(&rewriter);
    if (parser->parse(&input) != kResultOk) state.SkipWithError("parse failed");
    // The parser was given the handler, and the handler uses the writer, so the parser goes first.
    // The writer is closed before the output's size is taken.
    parser->release();
    writer->close();
    writer->release();
    benchmark::DoNotOptimize(output.written.size());
  }
  // Counts the bytes parsed, not those written, which keeps the rate comparable with the parsing
  // benches.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document().size()));
}
BENCHMARK(BM_ParseAndWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
