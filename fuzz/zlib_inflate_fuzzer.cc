// The zlib inflater of CreateDataTransformer, directly and through a
// reading and a writing transform stream, and the deflater for round trips.
// Input: one byte choosing the window bits (zlib, raw, gzip or automatic
// detection) and one the compression level, then the data.
// Invariants:
// - inflating the data gives what zlib's own inflate gives for it in one
//   call (the bytes before an error included), by all three ways and in any
//   chunking, and fails (kResultFalse, and -1 from a reading stream)
//   exactly when zlib does not reach the stream end (for windows below 15
//   bits: one output starts the other);
// - inflate(deflate(x)) == x at every level and window size, for data
//   deflated directly and through a writing stream.
#include <zlib.h>

#include "fuzz_support.h"
#include "transform_driver.h"

namespace {

// Inflated output beyond this is not compared: a small input can inflate
// to far more than a fuzzer should spend time on.
constexpr size_t kOutputLimit = 1 << 20;

struct Reference {
  std::string output;
  bool complete = false;   // reached Z_STREAM_END
  bool truncated = false;  // stopped at kOutputLimit
};

Reference referenceInflate(const std::string& input, int windowBits) {
  Reference result;
  z_stream stream = {};
  FUZZ_CHECK(inflateInit2(&stream, windowBits) == Z_OK);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  std::vector<uint8_t> out(65536);
  for (;;) {
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int status = inflate(&stream, Z_NO_FLUSH);
    result.output.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
    if (status == Z_STREAM_END) {
      result.complete = true;
      break;
    }
    if (status != Z_OK) break;
    if (result.output.size() > kOutputLimit) {
      result.truncated = true;
      break;
    }
  }
  inflateEnd(&stream);
  return result;
}

IDataTransformer* createZlib(int32_t mode, int32_t windowBits, float level) {
  IDataTransformer* transformer = CreateDataTransformer(&kZlibTransformerClass, mode);
  FUZZ_CHECK(transformer);
  void* settings = nullptr;
  FUZZ_CHECK(transformer->queryInterface(IZlibSettings::iid, &settings) == kResultOk && settings);
  FUZZ_CHECK(static_cast<IZlibSettings*>(settings)->setWindowBits(windowBits) == kResultOk);
  static_cast<IZlibSettings*>(settings)->release();
  if (mode == kTransformEncode) {
    void* compression = nullptr;
    FUZZ_CHECK(transformer->queryInterface(ICompressionLevel::iid, &compression) == kResultOk && compression);
    FUZZ_CHECK(static_cast<ICompressionLevel*>(compression)->setCompressionLevel(level) == kResultOk);
    static_cast<ICompressionLevel*>(compression)->release();
  }
  return transformer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader reader(data, size);
  uint8_t choice = reader.byte();
  int32_t bits = 9 + choice % 7;  // 9..15: deflateInit2 turns 8 into 9 for zlib data
  int32_t windowBits = (choice >> 3) % 4 == 0   ? bits
                       : (choice >> 3) % 4 == 1 ? -bits
                       : (choice >> 3) % 4 == 2 ? bits + 16
                                                : bits + 32;
  float level = static_cast<float>(reader.byte() % 11) / 10.0f;
  std::string input = reader.rest();
  fuzz::Generator generator(fuzz::hashBytes(data, size));

  // Inflate the data as it is.
  Reference expected = referenceInflate(input, windowBits);
  IDataTransformer* inflater = createZlib(kTransformDecode, windowBits, 0);
  fuzz::TransformRun direct = fuzz::transformDirect(inflater, input, generator, kOutputLimit);
  inflater->release();
  // Below 15 bits a distance beyond the window is only caught once output
  // has left the window, which depends on the output chunks (zlib's own
  // one-call inflate may accept it): one output is then a start of the
  // other. At 15 bits, and without truncation, they are the same.
  auto agrees = [&](const std::string& output) {
    if (expected.truncated || bits < 15) {
      return output.compare(0, expected.output.size(), expected.output) == 0 ||
             expected.output.compare(0, output.size(), output) == 0;
    }
    return output == expected.output;
  };
  FUZZ_CHECK(agrees(direct.output));
  if (!expected.truncated) {
    if (bits == 15) FUZZ_CHECK(direct.failed == !expected.complete);

    // Through a reading stream, which ends with -1 exactly when the data
    // is corrupt or truncated.
    bool failed = false;
    inflater = createZlib(kTransformDecode, windowBits, 0);
    FUZZ_CHECK(agrees(fuzz::readThrough(inflater, input, generator, kOutputLimit, -1, &failed)));
    if (bits == 15) FUZZ_CHECK(failed == !expected.complete);
    inflater->release();

    // A source that fails part way reads as the input it handed out.
    size_t cut = generator.below(static_cast<uint32_t>(input.size()) + 1);
    Reference partial = referenceInflate(input.substr(0, cut), windowBits);
    inflater = createZlib(kTransformDecode, windowBits, 0);
    std::string read = fuzz::readThrough(inflater, input, generator, kOutputLimit, static_cast<int64_t>(cut), &failed);
    inflater->release();
    if (bits == 15 && !partial.truncated) {
      FUZZ_CHECK(read == partial.output);
      FUZZ_CHECK(failed == !partial.complete);
    } else {
      FUZZ_CHECK(read.compare(0, partial.output.size(), partial.output) == 0 ||
                 partial.output.compare(0, read.size(), read) == 0);
    }

    inflater = createZlib(kTransformDecode, windowBits, 0);
    bool shortWrite = false;
    tresult flushed = kResultOk;
    FUZZ_CHECK(agrees(fuzz::writeThrough(inflater, input, generator, &shortWrite, &flushed)));
    if (bits == 15) FUZZ_CHECK((flushed == kResultOk) == expected.complete);
    inflater->release();
  }

  // Round trip: deflate the data (auto-detection is an inflate setting
  // only: the deflater writes zlib data then), inflate it back.
  int32_t deflateBits = windowBits > 32 ? windowBits - 32 : windowBits;
  IDataTransformer* deflater = createZlib(kTransformEncode, deflateBits, level);
  fuzz::TransformRun deflated = fuzz::transformDirect(deflater, input, generator, SIZE_MAX);
  deflater->release();
  FUZZ_CHECK(!deflated.failed);
  deflater = createZlib(kTransformEncode, deflateBits, level);
  bool shortWrite = false;
  tresult flushed = kResultFalse;
  std::string written = fuzz::writeThrough(deflater, input, generator, &shortWrite, &flushed);
  FUZZ_CHECK(!shortWrite && flushed == kResultOk);
  deflater->release();

  Reference back = referenceInflate(deflated.output, windowBits);
  FUZZ_CHECK(back.complete && back.output == input);
  back = referenceInflate(written, windowBits);
  FUZZ_CHECK(back.complete && back.output == input);
  inflater = createZlib(kTransformDecode, windowBits, 0);
  FUZZ_CHECK(fuzz::readThrough(inflater, deflated.output, generator, SIZE_MAX) == input);
  inflater->release();
  return 0;
}
