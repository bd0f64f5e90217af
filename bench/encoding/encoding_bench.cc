// The UTF-8 and UTF-16 codecs' transform loops, and reading and writing
// lines through a text streamer, against glibc's iconv(3) converting the same bytes in the
// same 16 KiB blocks. Inputs: twitter.json (much non-ASCII text) and
// nes96.xml (almost all ASCII). Compare each pair as a ratio of one run:
//   encoding_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <ryxtext/caller_object.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/text_encoding.h"
#include "streamer/text_streamer.h"

namespace {

constexpr size_t kBlock = 16384;

const std::string& input(int which) {
  static const std::string files[2] = {
      [] {
        std::ifstream f(RYXTEXT_BENCH_DATA "/json/twitter.json", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
      }(),
      [] {
        std::ifstream f(RYXTEXT_BENCH_DATA "/xml/nes96.xml", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
      }(),
  };
  return files[which];
}

const char* kInputNames[2] = {"twitter.json", "nes96.xml"};

// The input in another form, made once with iconv.
std::string converted(int which, const char* to) {
  const std::string& text = input(which);
  iconv_t cd = iconv_open(to, "UTF-8");
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* o = out.data();
  size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// Runs a transformer over `bytes` in blocks of kBlock input bytes.
size_t runTransformer(IDataTransformer* transformer, const std::string& bytes, std::vector<uint8_t>& out) {
  size_t produced = 0;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t n = std::min(kBlock, bytes.size() - at);
    TransformBuffers buffers = {reinterpret_cast<const uint8_t*>(bytes.data() + at), out.data(),
                                static_cast<uint32_t>(n), static_cast<uint32_t>(out.size()), 1};
    int32_t consumed = 0, made = 0;
    transformer->transform(&buffers, &consumed, &made);
    if (consumed <= 0) break;
    at += static_cast<size_t>(consumed);
    produced += static_cast<size_t>(made);
  }
  return produced;
}

size_t runIconv(iconv_t cd, const std::string& bytes, std::vector<uint8_t>& out) {
  size_t produced = 0;
  size_t at = 0;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  while (at < bytes.size()) {
    size_t n = std::min(kBlock, bytes.size() - at);
    char* in = const_cast<char*>(bytes.data() + at);
    size_t inLeft = n;
    char* o = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    size_t consumed = n - inLeft;
    if (consumed == 0) break;
    at += consumed;
    produced += out.size() - outLeft;
  }
  return produced;
}

// The input for a row: the file as it is (UTF-8) or converted once to
// `form`; the rate is always counted in bytes of the UTF-8 file.
std::string rowInput(int which, const char* form) { return form ? converted(which, form) : input(which); }

void finishRow(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * input(state.range(0)).size());
  state.SetLabel(kInputNames[state.range(0)]);
}

// One row for a library codec: `transformer` (released here), the input
// is in `form` (null: UTF-8), the output block is `outFactor` times kBlock.
void transformerRow(benchmark::State& state, IDataTransformer* transformer, const char* form, size_t outFactor) {
  std::string bytes = rowInput(state.range(0), form);
  std::vector<uint8_t> out(kBlock * outFactor);
  for (auto _ : state) benchmark::DoNotOptimize(runTransformer(transformer, bytes, out));
  transformer->release();
  finishRow(state);
}

// The same row for iconv converting from `from` (null: UTF-8) to `to`.
void iconvRow(benchmark::State& state, const char* to, const char* from, size_t outFactor) {
  std::string bytes = rowInput(state.range(0), from);
  iconv_t cd = iconv_open(to, from ? from : "UTF-8");
  std::vector<uint8_t> out(kBlock * outFactor);
  for (auto _ : state) benchmark::DoNotOptimize(runIconv(cd, bytes, out));
  iconv_close(cd);
  finishRow(state);
}

void decodeUtf8(benchmark::State& state) { transformerRow(state, ryx::createTextDecoder(kEncodingUtf8), nullptr, 4); }
void decodeUtf8Iconv(benchmark::State& state) { iconvRow(state, "UTF-32LE", nullptr, 4); }
void encodeUtf8(benchmark::State& state) {
  transformerRow(state, ryx::createTextEncoder(kEncodingUtf8), "UTF-32LE", 2);
}
void encodeUtf8Iconv(benchmark::State& state) { iconvRow(state, "UTF-8", "UTF-32LE", 2); }
void decodeUtf16(benchmark::State& state) {
  transformerRow(state, ryx::createTextDecoder(kEncodingUtf16LE), "UTF-16LE", 4);
}
void decodeUtf16Iconv(benchmark::State& state) { iconvRow(state, "UTF-32LE", "UTF-16LE", 4); }

// An IStream over a string, for the streamer.
class StringStream final : public CallerObject<IStream> {
 public:
  explicit StringStream(const std::string& bytes) : bytes_(bytes) {}
  int32_t read(void* buffer, int32_t size) override {
    size_t n = std::min(static_cast<size_t>(size), bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<int32_t>(n);
  }
  int32_t write(const void*, int32_t) override { return -1; }
  int64_t tell() override { return static_cast<int64_t>(at_); }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }
  void rewind() { at_ = 0; }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

// Lines of UTF-8 through a text streamer into String values, against iconv
// to UTF-16 in blocks (the conversion alone, without splitting lines).
void readLinesStreamer(benchmark::State& state) {
  const std::string& text = input(state.range(0));
  StringStream stream(text);
  size_t lines = 0;
  for (auto _ : state) {
    stream.rewind();
    ITextStreamer* streamer = CreateTextStreamer(&stream, kEncodingUtf8, kLineFormatNone, 0);
    String line;
    while (streamer->readLine(&line)) ++lines;
    streamer->release();
  }
  benchmark::DoNotOptimize(lines);
  state.SetBytesProcessed(state.iterations() * text.size());
  state.SetLabel(kInputNames[state.range(0)]);
}

void readLinesIconvUtf16(benchmark::State& state) {
  const std::string& text = input(state.range(0));
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  std::vector<uint8_t> out(kBlock * 4);
  for (auto _ : state) benchmark::DoNotOptimize(runIconv(cd, text, out));
  iconv_close(cd);
  state.SetBytesProcessed(state.iterations() * text.size());
  state.SetLabel(kInputNames[state.range(0)]);
}

// A stream that takes every byte and keeps none.
class SinkStream final : public CallerObject<IStream> {
 public:
  int32_t read(void*, int32_t) override { return -1; }
  int32_t write(const void*, int32_t size) override {
    bytes += static_cast<size_t>(size);
    return size;
  }
  int64_t tell() override { return static_cast<int64_t>(bytes); }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }
  size_t bytes = 0;
};

// Lines written as UTF-8 through a text streamer (the writers' path: code
// points into a writing transform stream with the UTF-8 encoder), against
// iconv converting the same UTF-16 text to UTF-8 in blocks.
void writeLinesStreamer(benchmark::State& state) {
  std::string utf16 = converted(state.range(0), "UTF-16LE");
  std::vector<String> lines;
  const char16_t* units = reinterpret_cast<const char16_t*>(utf16.data());
  size_t count = utf16.size() / 2, start = 0;
  for (size_t i = 0; i <= count; ++i) {
    if (i < count && units[i] != u'\n') continue;
    String line;  // empty lines stay the shared empty string
    if (i > start) line.assign(units + start, static_cast<int32_t>(i - start));
    lines.push_back(line);
    start = i + 1;
  }
  SinkStream sink;
  for (auto _ : state) {
    ITextStreamer* streamer = CreateTextStreamer(&sink, kEncodingUtf8, kLineFormatLF, 0);
    for (const String& line : lines) streamer->writeLine(&line, true);
    streamer->release();
  }
  benchmark::DoNotOptimize(sink.bytes);
  state.SetBytesProcessed(state.iterations() * input(state.range(0)).size());
  state.SetLabel(kInputNames[state.range(0)]);
}

void writeLinesIconvUtf8(benchmark::State& state) {
  std::string utf16 = converted(state.range(0), "UTF-16LE");
  iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
  std::vector<uint8_t> out(kBlock * 2);
  for (auto _ : state) benchmark::DoNotOptimize(runIconv(cd, utf16, out));
  iconv_close(cd);
  state.SetBytesProcessed(state.iterations() * input(state.range(0)).size());
  state.SetLabel(kInputNames[state.range(0)]);
}

BENCHMARK(decodeUtf8)->Arg(0)->Arg(1);
BENCHMARK(decodeUtf8Iconv)->Arg(0)->Arg(1);
BENCHMARK(encodeUtf8)->Arg(0)->Arg(1);
BENCHMARK(encodeUtf8Iconv)->Arg(0)->Arg(1);
BENCHMARK(decodeUtf16)->Arg(0)->Arg(1);
BENCHMARK(decodeUtf16Iconv)->Arg(0)->Arg(1);
BENCHMARK(readLinesStreamer)->Arg(0)->Arg(1);
BENCHMARK(readLinesIconvUtf16)->Arg(0)->Arg(1);
BENCHMARK(writeLinesStreamer)->Arg(0)->Arg(1);
BENCHMARK(writeLinesIconvUtf8)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
