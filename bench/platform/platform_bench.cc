// A plain bench program (no Google Benchmark, which has no MinGW build):
// the same measurements on Linux and, cross-built, under Wine, each as a
// ratio against a peer timed in the same run, so that the two platforms'
// figures can stand side by side. Prints one line per pair: the medians of
// 15 rounds and their ratio (library / peer; below 1 is faster).
#include <ryxtext/ryxtext.h>
#include <ryxtext/streams.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

template <typename Work>
double medianSeconds(Work work) {
  std::vector<double> rounds;
  for (int round = 0; round < 15; ++round) {
    auto start = std::chrono::steady_clock::now();
    work();
    rounds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[rounds.size() / 2];
}

void report(const char* what, const char* peer, double ours, double theirs) {
  std::printf("%-34s %-22s %9.3f ms %9.3f ms  ratio %.2f\n", what, peer, ours * 1e3, theirs * 1e3, ours / theirs);
}

// Small blocks of mixed sizes, freed in a different order than allocated.
template <typename Allocate, typename Free>
void churn(Allocate allocate, Free release) {
  static void* blocks[4096];
  for (int pass = 0; pass < 20; ++pass) {
    for (int i = 0; i < 4096; ++i) blocks[i] = allocate(static_cast<uint32_t>(16 + (i * 37) % 500));
    for (int i = 0; i < 4096; i += 2) release(blocks[i]);
    for (int i = 1; i < 4096; i += 2) release(blocks[i]);
  }
}

// A text grown by small appends, as the string blocks grow.
template <typename Reallocate, typename Free>
void grow(Reallocate reallocate, Free release) {
  for (int text = 0; text < 200; ++text) {
    void* block = nullptr;
    for (uint32_t size = 32; size <= 64 * 1024; size += 32) block = reallocate(block, size);
    release(block);
  }
}

std::string sampleText() {
  std::string text;
  for (int i = 0; text.size() < (1u << 20); ++i)
    text += "line " + std::to_string(i % 977) + ": the quick brown fox jumps over the lazy dog\n";
  return text;
}

}  // namespace

int main() {
  double ours = medianSeconds([] { churn(core_malloc, core_free); });
  double theirs = medianSeconds([] { churn([](uint32_t n) { return std::malloc(n); }, std::free); });
  report("heap: 80k small blocks", "C run-time malloc", ours, theirs);

  ours = medianSeconds([] { grow(core_realloc, core_free); });
  theirs = medianSeconds([] { grow([](void* p, uint32_t n) { return std::realloc(p, n); }, std::free); });
  report("heap: 200 texts to 64 KiB by 32 B", "C run-time realloc", ours, theirs);

  const std::string text = sampleText();
  size_t compressedSize = 0;
  ours = medianSeconds([&] {
    OwnedMemoryStream out;
    IDataTransformer* deflater = CreateDataTransformer(&kZlibTransformerClass, kTransformEncode);
    IStream* writer = CreateTransformStream(&out, deflater, kTransformStreamWrite);
    writer->write(text.data(), static_cast<int32_t>(text.size()));
    writer->release();
    deflater->release();
    compressedSize = out.size();
  });
  theirs = medianSeconds([&] {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<Bytef> out(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
              Z_DEFAULT_COMPRESSION);
  });
  report("deflate 1 MiB through a stream", "zlib compress2", ours, theirs);

  String line;
  line.assign(u"Stra\u00dfe caf\u00e9 na\u00efve r\u00e9sum\u00e9 \u00fcber");
  ours = medianSeconds([&] {
    OwnedMemoryStream out;
    ITextStreamer* streamer = CreateTextStreamer(&out, kEncodingUtf8, kLineFormatLF, 0);
    for (int i = 0; i < 20000; ++i) streamer->writeLine(&line, true);
    streamer->release();
  });
  theirs = medianSeconds([&] {
    std::string out;
    char bytes[128];
    for (int i = 0; i < 20000; ++i) {
      line->toCString(kEncodingUtf8, bytes, sizeof bytes);
      out += bytes;
      out += '\n';
    }
  });
  report("UTF-8 text streamer, 20k lines", "toCString + append", ours, theirs);
  return compressedSize > 0 ? 0 : 1;
}
