// Base64 through a writing transform stream against GLib's g_base64_encode
// and g_base64_decode on 16 MiB, and deflate and inflate through transform
// streams against zlib called directly with the same settings on the same
// data. BM_Inflate_ZlibBlocks shows what zlib itself pays for handing out
// its output in blocks of a transform stream's size (16 KiB) rather than in
// one call. Compare the pairs as ratios of one run:
//   transform_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>
#include <glib.h>
#include <ryxtext/caller_object.h>
#include <ryxtext/transform.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Measures whole conversions: in the stream and zlib benches an iteration also creates and frees
// the transformer or z_stream. The inputs come from functions that build their string on the first
// call and return the same one afterwards. The writing benches push an input through writeThrough
// into a BufferStream whose storage is reused between iterations, while the direct benches call
// GLib or zlib on the same input. The transform stream benches check the last iteration's output
// after the loop, so a wrong result is reported as an error.
constexpr size_t kBase64Size = 16 << 20;

// An IStream over a preallocated buffer: writes append, reads hand out the
// bytes from the start. Its one object lives for the whole run.
class BufferStream final : public CallerObject<IStream> {
 public:
  // Allocates and zeroes the whole capacity before the timed loop; writes never grow it. size_
  // tells how many of the bytes hold data, and position_ stays at or below size_.
  explicit BufferStream(size_t capacity) : bytes_(capacity) {}
  int32_t read(void* buffer, int32_t size) override {
    // Near the end this gives fewer bytes than asked, then 0: with size_ 100 and position_ 90, a
    // request for 64 copies 10.
    size_t n = std::min(static_cast<size_t>(size), size_ - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<int32_t>(n);
  }
  int32_t write(const void* buffer, int32_t size) override {
    // Clips to the room left and returns the shorter count, so a capacity that is too small shows
    // up as a short write in the caller.
    size_t n = std::min(static_cast<size_t>(size), bytes_.size() - size_);
    std::memcpy(bytes_.data() + size_, buffer, n);
    size_ += n;
    return static_cast<int32_t>(n);
  }
  int64_t tell() override { return static_cast<int64_t>(size_); }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }

  // Resets only the counters, so the next write overwrites the old bytes. Without it a second
  // iteration would append to the first one's output and run out of room.
  void clear() { size_ = position_ = 0; }
  void fill(const std::string& content) {
    // Nothing is clipped here: the content must fit the capacity given to the constructor.
    std::memcpy(bytes_.data(), content.data(), content.size());
    size_ = content.size();
    position_ = 0;
  }
  size_t size() const { return size_; }
  const uint8_t* data() const { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
  size_t size_ = 0;
  size_t position_ = 0;
};

const std::string& randomData() {
  static const std::string data = [] {
    std::string bytes(kBase64Size, '\0');
    uint64_t state = 88172645463325252ull;
    for (char& c : bytes) {
      // A xorshift step turns a nonzero state into another nonzero one, so the sequence never
      // sticks at zero. The fixed seed gives the same bytes in every run; the cast below keeps the
      // low 8 bits.
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      c = static_cast<char>(state);
    }
    return bytes;
  }();
  return data;
}

const std::string& base64Text() {
  static const std::string text = [] {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(randomData().data()), randomData().size());
    // Base64 text has no NUL inside, so the terminator marks the full length. 16777216 bytes are
    // 5592405 groups of three and one byte over, which makes 5592406 * 4 = 22369624 characters.
    std::string result(encoded);
    g_free(encoded);
    return result;
  }();
  return text;
}

// The JSON and XML benchmark files, one after the other (about 11 MB).
const std::string& corpus() {
  static const std::string data = [] {
    std::string all;
    for (const char* name : {"json/canada.json", "json/citm_catalog.json", "json/gsoc-2018.json", "json/twitter.json",
                             "json/mesh.json", "xml/nes96.xml"}) {
      // A file that cannot be opened adds nothing and raises no error; the run stops only if the
      // joined text is empty.
      std::ifstream in(std::string(RYXTEXT_BENCH_DATA) + "/" + name, std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      all += content.str();
    }
    if (all.empty()) {
      std::fprintf(stderr, "no benchmark data under %s\n", RYXTEXT_BENCH_DATA);
      std::exit(1);
    }
    return all;
  }();
  return data;
}

// Passes `input` through a new transformer of `classId`/`mode` behind a
// writing transform stream into `sink`; the release flushes.
void writeThrough(const UID& classId, int32_t mode, const std::string& input, BufferStream& sink, int zlibLevel = -1,
                  int windowBits = 15) {
  sink.clear();
  IDataTransformer* transformer = CreateDataTransformer(&classId, mode);
  void* settings = nullptr;
  // Asking for the interface lets one function serve both transformer classes: the window is set
  // only where the interface is offered. A successful query hands out a reference, hence the
  // release.
  if (transformer->queryInterface(IZlibSettings::iid, &settings) == kResultOk) {
    static_cast<IZlibSettings*>(settings)->setWindowBits(windowBits);
    static_cast<IZlibSettings*>(settings)->release();
  }
  void* level = nullptr;
  // A negative level, the default, leaves the transformer's level alone. Otherwise zlib's 0 to 9
  // is scaled to 0 to 1: level 6 is passed as 0.667 and level 9 as 1.0.
  if (zlibLevel >= 0 && transformer->queryInterface(ICompressionLevel::iid, &level) == kResultOk) {
    static_cast<ICompressionLevel*>(level)->setCompressionLevel(static_cast<float>(zlibLevel) / 9.0f);
    static_cast<ICompressionLevel*>(level)->release();
  }
  IStream* stream = CreateTransformStream(&sink, transformer, kTransformStreamWrite);
  // The write below still goes through the transformer, so dropping this reference relies on the
  // stream holding one of its own.
  transformer->release();
  // The whole input goes in as one call, so its length must fit int32_t.
  if (stream->write(input.data(), static_cast<int32_t>(input.size())) != static_cast<int32_t>(input.size()))
    std::abort();
  stream->release();
}

// Base64

void BM_Base64Encode_TransformStream(benchmark::State& state) {
  // 16777216 * 4 / 3 is 22369621 in integers, three short of the padded length of 22369624; the
  // extra 16 covers the difference.
  BufferStream sink(kBase64Size * 4 / 3 + 16);
  for (auto _ : state) {
    writeThrough(kBase64TransformerClass, kTransformEncode, randomData(), sink);
    benchmark::DoNotOptimize(sink.data());
  }
  if (sink.size() != base64Text().size() || std::memcmp(sink.data(), base64Text().data(), sink.size()) != 0)
    state.SkipWithError("output differs from GLib's");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBase64Size));
}
BENCHMARK(BM_Base64Encode_TransformStream)->Unit(benchmark::kMillisecond);

// What the issue names: GLib's one-call encoder, which allocates its result.
void BM_Base64Encode_GLib(benchmark::State& state) {
  for (auto _ : state) {
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(randomData().data()), randomData().size());
    benchmark::DoNotOptimize(text);
    g_free(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBase64Size));
}
BENCHMARK(BM_Base64Encode_GLib)->Unit(benchmark::kMillisecond);

// The stricter peer: GLib's encoder into a buffer allocated once, as ours.
void BM_Base64Encode_GLibStepPreallocated(benchmark::State& state) {
  std::vector<gchar> out(kBase64Size * 4 / 3 + 16);
  for (auto _ : state) {
    gint saved = 0, encodeState = 0;
    gsize n = g_base64_encode_step(reinterpret_cast<const guchar*>(randomData().data()), randomData().size(), FALSE,
                                   out.data(), &encodeState, &saved);
    // The step call encodes whole groups of three and keeps the one byte over in saved. This call
    // writes it as the last four characters, two of them padding, behind the n already there.
    n += g_base64_encode_close(FALSE, out.data() + n, &encodeState, &saved);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBase64Size));
}
BENCHMARK(BM_Base64Encode_GLibStepPreallocated)->Unit(benchmark::kMillisecond);

void BM_Base64Decode_TransformStream(benchmark::State& state) {
  // At three bytes per four characters the text stands for 16777218 bytes, two more than the data
  // because of its padding; the extra 16 leaves room for that.
  BufferStream sink(kBase64Size + 16);
  for (auto _ : state) {
    writeThrough(kBase64TransformerClass, kTransformDecode, base64Text(), sink);
    benchmark::DoNotOptimize(sink.data());
  }
  if (sink.size() != kBase64Size || std::memcmp(sink.data(), randomData().data(), kBase64Size) != 0)
    state.SkipWithError("decoded bytes differ");
  // Counts decoded bytes, not characters read, so the rate compares directly with the encoding
  // benches.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBase64Size));
}
BENCHMARK(BM_Base64Decode_TransformStream)->Unit(benchmark::kMillisecond);

void BM_Base64Decode_GLib(benchmark::State& state) {
  for (auto _ : state) {
    gsize length = 0;
    guchar* bytes = g_base64_decode(base64Text().c_str(), &length);
    benchmark::DoNotOptimize(bytes);
    g_free(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBase64Size));
}
BENCHMARK(BM_Base64Decode_GLib)->Unit(benchmark::kMillisecond);

void BM_Base64Decode_GLibStepPreallocated(benchmark::State& state) {
  std::vector<guchar> out(kBase64Size + 16);
  for (auto _ : state) {
    gint decodeState = 0;
    guint saved = 0;
    gsize n = g_base64_decode_step(base64Text().data(), base64Text().size(), out.data(), &decodeState, &saved);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBase64Size));
}
BENCHMARK(BM_Base64Decode_GLibStepPreallocated)->Unit(benchmark::kMillisecond);

// zlib: the same level, window and memory level on the same corpus.

const std::string& compressedCorpus(int level) {
  static std::string compressed[10];
  // One slot per level, so level must be 0 to 9. An empty slot means that level has not been
  // compressed yet.
  std::string& result = compressed[level];
  if (result.empty()) {
    // Goes in as the room available, zlib's worst case for this input, and comes back as the
    // length used, to which the second resize cuts the string.
    uLongf size = compressBound(corpus().size());
    result.resize(size);
    compress2(reinterpret_cast<Bytef*>(result.data()), &size, reinterpret_cast<const Bytef*>(corpus().data()),
              corpus().size(), level);
    result.resize(size);
  }
  return result;
}

void BM_Deflate_TransformStream(benchmark::State& state) {
  int level = static_cast<int>(state.range(0));
  BufferStream sink(compressBound(corpus().size()) + 64);
  for (auto _ : state) writeThrough(kZlibTransformerClass, kTransformEncode, corpus(), sink, level);
  // Compares lengths, not bytes. compress2 works with a window of 15 and memory level 8, the
  // values that BM_Deflate_Zlib passes explicitly.
  if (sink.size() != compressedCorpus(level).size()) state.SkipWithError("compressed size differs from zlib's");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().size()));
}
BENCHMARK(BM_Deflate_TransformStream)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

// zlib directly: the whole input and a preallocated output of its bound.
void BM_Deflate_Zlib(benchmark::State& state) {
  int level = static_cast<int>(state.range(0));
  std::vector<Bytef> out(compressBound(corpus().size()) + 64);
  for (auto _ : state) {
    // The zeroed allocator members make zlib use its default allocation functions.
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(corpus().data()));
    stream.avail_in = static_cast<uInt>(corpus().size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // The output has room for the worst case, so one Z_FINISH call must reach the end of the
    // stream; another status means the work was not completed.
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
    benchmark::DoNotOptimize(stream.total_out);
    deflateEnd(&stream);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().size()));
}
BENCHMARK(BM_Deflate_Zlib)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

void BM_Inflate_WritingTransformStream(benchmark::State& state) {
  BufferStream sink(corpus().size() + 64);
  for (auto _ : state) writeThrough(kZlibTransformerClass, kTransformDecode, compressedCorpus(6), sink);
  if (sink.size() != corpus().size() || std::memcmp(sink.data(), corpus().data(), sink.size()) != 0)
    state.SkipWithError("inflated bytes differ");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().size()));
}
BENCHMARK(BM_Inflate_WritingTransformStream)->Unit(benchmark::kMillisecond);

void BM_Inflate_ReadingTransformStream(benchmark::State& state) {
  BufferStream source(compressedCorpus(6).size());
  std::vector<uint8_t> out(corpus().size() + 64);
  size_t total = 0;
  for (auto _ : state) {
    // The previous iteration consumed the source, so it is filled and rewound again; this copy is
    // part of the measured time.
    source.fill(compressedCorpus(6));
    IDataTransformer* transformer = CreateDataTransformer(&kZlibTransformerClass, kTransformDecode);
    IStream* stream = CreateTransformStream(&source, transformer, kTransformStreamRead);
    transformer->release();
    total = 0;
    // Each read lands behind the previous one. A count of 0 or below ends the loop, so a stream
    // that stops early is noticed by the check of total.
    for (int32_t n; (n = stream->read(out.data() + total, 65536)) > 0;) total += static_cast<size_t>(n);
    stream->release();
  }
  if (total != corpus().size()) state.SkipWithError("inflated size differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().size()));
}
BENCHMARK(BM_Inflate_ReadingTransformStream)->Unit(benchmark::kMillisecond);

void BM_Inflate_Zlib(benchmark::State& state) {
  std::vector<Bytef> out(corpus().size() + 64);
  const std::string& compressed = compressedCorpus(6);
  for (auto _ : state) {
    z_stream stream{};
    inflateInit2(&stream, 15);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    if (inflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
    benchmark::DoNotOptimize(stream.total_out);
    inflateEnd(&stream);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().size()));
}
BENCHMARK(BM_Inflate_Zlib)->Unit(benchmark::kMillisecond);

// zlib directly in the transform stream's 16 KiB output blocks, each copied
// out: what the block size alone costs.
void BM_Inflate_ZlibBlocks(benchmark::State& state) {
  size_t block = static_cast<size_t>(state.range(0));
  std::vector<Bytef> out(corpus().size() + 64);
  std::vector<Bytef> chunk(block);
  const std::string& compressed = compressedCorpus(6);
  for (auto _ : state) {
    z_stream stream{};
    inflateInit2(&stream, 15);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    size_t total = 0;
    int status = Z_OK;
    // inflate returns Z_OK as long as the stream goes on and Z_STREAM_END with its last bytes; any
    // other status also ends the loop.
    while (status == Z_OK) {
      stream.next_out = chunk.data();
      stream.avail_out = static_cast<uInt>(block);
      status = inflate(&stream, Z_NO_FLUSH);
      // avail_out is the part of the block left unused: with 384 of 16384 left, 16000 bytes are
      // copied.
      size_t n = block - stream.avail_out;
      std::memcpy(out.data() + total, chunk.data(), n);
      total += n;
    }
    benchmark::DoNotOptimize(total);
    inflateEnd(&stream);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().size()));
}
// The two larger sizes show how the cost of splitting changes as the number of inflate calls
// falls.
BENCHMARK(BM_Inflate_ZlibBlocks)->Arg(16384)->Arg(65536)->Arg(262144)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
