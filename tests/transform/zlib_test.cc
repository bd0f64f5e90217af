// The zlib deflater and inflater: settings, formats, every split of input
// and output, and what they make of corrupt, truncated and trailing data.
#include <gtest/gtest.h>
#include <ryxtext/transform.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "support/held.h"
#include "support/memory_stream.h"
#include "support/transform_pipe.h"
#include "transform/zlib_deflater.h"
#include "transform/zlib_inflater.h"

namespace {

using testing_support::held;
using testing_support::MemoryStream;
using testing_support::ReadPipe;
using testing_support::WritePipe;

// Lets unique_ptr end a hold on a reference-counted object with release() instead of delete. A
// Transformer owns exactly the one reference the factory handed out; pointers gained through
// queryInterface carry references of their own and need their own release.
struct Released {
  void operator()(IUnknown* object) const {
    if (object) object->release();
  }
};
using Transformer = std::unique_ptr<IDataTransformer, Released>;

// Builds an opened transformer with the given settings. Window bits and level go in before open,
// because open is where zlib gets to see them. The default level of -1 leaves the transformer's
// own level alone. Pass a level of 0 or more with kTransformEncode only: the decoder has no
// ICompressionLevel, so the pointer used below would stay null.
Transformer make(int32_t mode, int32_t windowBits = 15, float level = -1) {
  Transformer transformer(CreateDataTransformer(&kZlibTransformerClass, mode));
  EXPECT_NE(transformer, nullptr);
  if (!transformer) return transformer;
  void* settings = nullptr;
  EXPECT_EQ(transformer->queryInterface(IZlibSettings::iid, &settings), kResultOk);
  static_cast<IZlibSettings*>(settings)->setWindowBits(windowBits);
  static_cast<IZlibSettings*>(settings)->release();
  if (level >= 0) {
    void* compression = nullptr;
    EXPECT_EQ(transformer->queryInterface(ICompressionLevel::iid, &compression), kResultOk);
    static_cast<ICompressionLevel*>(compression)->setCompressionLevel(level);
    static_cast<ICompressionLevel*>(compression)->release();
  }
  EXPECT_EQ(transformer->open(16384, 16384), kResultOk);
  return transformer;
}

struct Outcome {
  tresult result = kResultOk;  // of the last call
  std::string output;
  size_t consumed = 0;
  // The call that ends the loop through break is not counted: a run that fails on its first call
  // leaves 0 here.
  int calls = 0;
};

// Feeds `input` at most `inChunk` bytes per call with `outChunk` bytes of
// space, then finish without input, until a call does nothing (or fails).
Outcome runAll(IDataTransformer* transformer, std::string_view input, size_t inChunk, size_t outChunk) {
  Outcome run;
  std::string space;
  for (; run.calls < 10000000; ++run.calls) {
    // The finish flag goes up together with the last piece, not after it. Ten bytes in chunks of
    // 4, all consumed, are offered as 4, 4 and 2, and the third call carries the flag, as do the
    // calls after it that only drain output. Empty input has the flag on the first call.
    size_t n = std::min(inChunk, input.size() - run.consumed);
    // Refilled for each call, so a transformer that reports more bytes than it wrote leaves '#' in
    // the output, where the comparison with the expected text finds it.
    space.assign(outChunk, '#');
    TransformBuffers buffers{reinterpret_cast<const uint8_t*>(input.data() + run.consumed),
                             reinterpret_cast<uint8_t*>(space.data()), static_cast<uint32_t>(n),
                             static_cast<uint32_t>(outChunk), static_cast<uint8_t>(run.consumed + n == input.size())};
    // Negative start values make a transformer that leaves either count unset fail the checks for
    // >= 0.
    int32_t consumed = -7, produced = -7;  // overwritten by the zlib transformers
    run.result = transformer->transform(&buffers, &consumed, &produced);
    EXPECT_GE(consumed, 0);
    EXPECT_LE(static_cast<size_t>(consumed), n);
    EXPECT_GE(produced, 0);
    EXPECT_LE(static_cast<size_t>(produced), outChunk);
    // Counts and output of a failing call are still added before the loop ends, so the outcome
    // also shows what was delivered along with the failure.
    run.output.append(space, 0, static_cast<size_t>(produced));
    run.consumed += static_cast<size_t>(consumed);
    if (run.result != kResultOk || (consumed == 0 && produced == 0)) break;
  }
  return run;
}

// Text that compresses well and is the same on every run: the seed is fixed and the standard
// defines the sequence of mt19937. A shorter sample is therefore a prefix of a longer one. The
// last word is cut to reach the exact size.
std::string sampleText(size_t size) {
  std::mt19937 random(11);
  static const char* const words[] = {"stream ", "deflate ", "window ", "block ", "\n", "huffman ", "zlib "};
  std::string text;
  while (text.size() < size) text += words[random() % 7];
  text.resize(size);
  return text;
}

// What zlib itself makes of `data` with the given window bits.
bool zlibInflate(std::string_view data, int windowBits, std::string& out) {
  z_stream stream{};
  if (inflateInit2(&stream, windowBits) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  out.clear();
  int status = Z_OK;
  char block[4096];
  // inflate returns Z_OK while it gets on, so the loop ends at the stream end or on an error.
  // Truncated data ends it too: with no input left and no progress made, the status becomes
  // Z_BUF_ERROR.
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(block);
    stream.avail_out = sizeof block;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(block, sizeof block - stream.avail_out);
  }
  // Bytes left over after the stream end count as a failure, so a deflater that writes anything
  // behind its stream is noticed.
  bool whole = status == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return whole;
}

// The reference for byte-for-byte comparisons. They hold only while the deflater hands zlib the
// same level, window bits, memory level and strategy as here; the default of 9 matches the
// deflater's own default level.
std::string zlibDeflate(std::string_view data, int windowBits, int level = 9) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound covers the worst case for this size, so a single deflate call with Z_FINISH
  // reaches Z_STREAM_END and no loop is needed.
  std::string out(deflateBound(&stream, data.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST(ZlibTest, FactoryAndInterfaces) {
  static const UID zero = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(CreateDataTransformer(&kZlibTransformerClass, 2), nullptr);
  EXPECT_EQ(CreateDataTransformer(&kZlibTransformerClass, -1), nullptr);
  EXPECT_EQ(CreateDataTransformer(&zero, kTransformEncode), nullptr);
  EXPECT_EQ(CreateDataTransformer(&zero, kTransformDecode), nullptr);
  // An interface id is not a class id, even when the object made by the factory has that
  // interface.
  EXPECT_EQ(CreateDataTransformer(&IDataTransformer::iid, kTransformEncode), nullptr);
  EXPECT_EQ(CreateDataTransformer(nullptr, kTransformEncode), nullptr);

  static const struct {
    int32_t mode;
    bool hasLevel;
  } cases[] = {{kTransformEncode, true}, {kTransformDecode, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Transformer transformer(CreateDataTransformer(&kZlibTransformerClass, c.mode));
    ASSERT_NE(transformer, nullptr);
    void* settings = nullptr;
    ASSERT_EQ(transformer->queryInterface(IZlibSettings::iid, &settings), kResultOk);
    EXPECT_EQ(static_cast<IZlibSettings*>(settings)->getMaxWindowBits(), 15);
    EXPECT_EQ(static_cast<IZlibSettings*>(settings)->setWindowBits(-9), kResultOk);
    static_cast<IZlibSettings*>(settings)->release();
    // Starts as a non-null value that must not be used: a refused queryInterface has to set it to
    // null, or the release below would be called on address 1.
    void* level = reinterpret_cast<void*>(1);
    EXPECT_EQ(transformer->queryInterface(ICompressionLevel::iid, &level), c.hasLevel ? kResultOk : kNoInterface);
    if (level) static_cast<ICompressionLevel*>(level)->release();
    // All of them lead back to the same object.
    void* unknownA = nullptr;
    void* unknownB = nullptr;
    // Pointers to different interfaces of one object may differ, so identity is judged by what
    // each of them answers for IUnknown. Every successful query adds a reference, hence the three
    // releases.
    transformer->queryInterface(IUnknown::iid, &unknownA);
    void* back = nullptr;
    transformer->queryInterface(IDataTransformer::iid, &back);
    static_cast<IDataTransformer*>(back)->queryInterface(IUnknown::iid, &unknownB);
    EXPECT_EQ(unknownA, unknownB);
    static_cast<IUnknown*>(unknownA)->release();
    static_cast<IUnknown*>(unknownB)->release();
    static_cast<IDataTransformer*>(back)->release();
    int32_t in = 0, out = 0;
    // The buffer sizes are available without open, which has not been called on this transformer.
    EXPECT_EQ(transformer->getBufferSizes(&in, &out), kResultOk);
    EXPECT_EQ(in, 16384);
    EXPECT_EQ(out, 16384);
  }
}

TEST(ZlibTest, CompressionLevelIsClampedAndScaledToZlibLevels) {
  static const struct {
    float level;
    int zlibLevel;
  } cases[] = {
      {0.5f, 5},     {0.05f, 0},    {-3.0f, 0},         {7.0f, 9},      {1.0f, 9},     {0.0f, 0},
      {1.0f / 9, 1}, {6.0f / 9, 6}, {std::nanf(""), 0}, {-INFINITY, 0}, {INFINITY, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    Transformer transformer(CreateDataTransformer(&kZlibTransformerClass, kTransformEncode));
    // The downcast is valid only because the mode is kTransformEncode; the decoder is another
    // class.
    auto* deflater = static_cast<ryx::ZlibDeflater*>(transformer.get());
    EXPECT_EQ(deflater->zlibLevel(), 9);  // the default
    EXPECT_EQ(deflater->setCompressionLevel(c.level), kResultOk);
    EXPECT_EQ(deflater->zlibLevel(), c.zlibLevel);
    // And zlib gets it: the same bytes as zlib at that level.
    ASSERT_EQ(transformer->open(0, 0), kResultOk);
    std::string text = sampleText(20000);
    // The 20000 bytes fit into one chunk, so text and finish flag arrive in the first call, just
    // as zlibDeflate hands them to zlib.
    EXPECT_EQ(runAll(transformer.get(), text, 65536, 65536).output, zlibDeflate(text, 15, c.zlibLevel));
    // close succeeds because runAll has finished the stream; closing in the middle of one reports
    // an error.
    EXPECT_EQ(transformer->close(), kResultOk);
  }
}

TEST(ZlibTest, DeflaterWritesEachFormat) {
  static const struct {
    int32_t windowBits;
    // Compared up to its NUL, so a prefix must not contain a zero byte. The empty one matches
    // anything and leaves raw data to the inflate check. In the last zlib header, the high digit
    // of 0x18 is 1, which stands for a window of 2^(1+8) = 512 bytes.
    const char* start;  // first bytes of the format
  } cases[] = {
      {15, "\x78\xda"},      // zlib, level 9
      {31, "\x1f\x8b\x08"},  // gzip
      {-15, ""},             // raw deflate data
      {9, "\x18\xd3"},       // zlib with a 512-byte window
  };
  std::string text = sampleText(50000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windowBits);
    Transformer deflater = make(kTransformEncode, c.windowBits);
    Outcome run = runAll(deflater.get(), text, 65536, 65536);
    EXPECT_EQ(run.result, kResultOk);
    EXPECT_EQ(run.output.compare(0, std::strlen(c.start), c.start), 0);
    std::string back;
    // zlib reads the data back, not our own inflater, so an error shared by both transformers
    // cannot cancel itself out.
    EXPECT_TRUE(zlibInflate(run.output, c.windowBits, back));
    EXPECT_EQ(back, text);
    if (c.windowBits == 15) {
      // The Adler-32 of the text closes the zlib stream.
      uLong adler = adler32(1, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
      std::string trailer = run.output.substr(run.output.size() - 4);
      // The checksum is stored with its most significant byte first, so the first trailer byte is
      // compared with bits 24 to 31 and the last one with bits 0 to 7.
      EXPECT_EQ(static_cast<uint8_t>(trailer[0]), (adler >> 24) & 0xFF);
      EXPECT_EQ(static_cast<uint8_t>(trailer[3]), adler & 0xFF);
    }
  }
}

TEST(ZlibTest, RoundTripsInEverySplitOfInputAndOutput) {
  std::string text = sampleText(30000);
  static const struct {
    int32_t deflateBits;
    // 47 is 32 + 15: zlib then tells the zlib and gzip formats apart by the header, so one setting
    // reads both kinds of stream.
    int32_t inflateBits;
  } formats[] = {{15, 15}, {31, 31}, {-15, -15}, {15, 47}, {31, 47}};
  for (const auto& format : formats) {
    for (size_t inChunk : {1, 7, 4096, 100000}) {
      for (size_t outChunk : {1, 13, 16384}) {
        if (inChunk == 1 && outChunk == 1) continue;  // slow, and covered by the 1/13 splits
        SCOPED_TRACE(std::to_string(format.deflateBits) + "/" + std::to_string(format.inflateBits) + " in " +
                     std::to_string(inChunk) + " out " + std::to_string(outChunk));
        Transformer deflater = make(kTransformEncode, format.deflateBits);
        Outcome compressed = runAll(deflater.get(), text, inChunk, outChunk);
        ASSERT_EQ(compressed.result, kResultOk);
        // Every byte must be reported as consumed exactly once, however input and output are cut;
        // a byte counted twice or lost would shift the next piece in runAll.
        EXPECT_EQ(compressed.consumed, text.size());
        Transformer inflater = make(kTransformDecode, format.inflateBits);
        Outcome back = runAll(inflater.get(), compressed.output, inChunk, outChunk);
        EXPECT_EQ(back.result, kResultOk);
        EXPECT_EQ(back.consumed, compressed.output.size());
        EXPECT_EQ(back.output, text);
      }
    }
  }
}

TEST(ZlibTest, DeflaterWithoutInputStillWritesTheEmptyStream) {
  Transformer deflater = make(kTransformEncode);
  Outcome run = runAll(deflater.get(), "", 1, 3);  // 3 bytes of space per call
  EXPECT_EQ(run.output, zlibDeflate("", 15));
  // The empty zlib stream has 8 bytes, so 3 bytes of space need at least three calls (3 + 3 + 2),
  // and the idle call that ends the loop is not counted.
  EXPECT_GT(run.calls, 2);
}

TEST(ZlibTest, InflaterFailsOnCorruptDataAndNeverSpins) {
  std::string text = sampleText(5000);
  std::string good = zlibDeflate(text, 15);
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x55;
  std::string badChecksum = good;
  // The last byte belongs to the Adler-32, so all of the text decodes correctly and the error
  // shows only at the very end.
  badChecksum.back() ^= 1;
  static const struct {
    const char* name;
    std::string input;
  } cases[] = {
      {"not zlib at all", "this is plain text, not a zlib stream"},
      {"gzip handed to the zlib format", zlibDeflate(text, 31)},
      {"a flipped byte", flipped},
      {"a wrong Adler-32", badChecksum},
      {"zeros", std::string(100, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t chunk : {1, 16384}) {
      Transformer inflater = make(kTransformDecode);
      Outcome run = runAll(inflater.get(), c.input, chunk, 16384);
      EXPECT_EQ(run.result, kResultFalse);
      // 5000 bytes of text deflate to far fewer than 10000, so even one call per input byte stays
      // below this. A transformer that kept reporting progress without getting on would run past
      // it.
      EXPECT_LT(run.calls, 10000);
      // The failure stays.
      Outcome again = runAll(inflater.get(), good, 16384, 16384);
      EXPECT_EQ(again.result, kResultFalse);
      EXPECT_EQ(again.output, "");
    }
  }
}

TEST(ZlibTest, InflaterReportsTruncatedDataOnceNoProgressIsPossible) {
  std::string text = sampleText(40000);
  std::string whole = zlibDeflate(text, 31);
  // The cuts leave nothing at all, part of the 10-byte gzip header, half the stream, and all but
  // the last trailer byte.
  for (size_t cut : {size_t{0}, size_t{5}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    Transformer inflater = make(kTransformDecode, 31);
    std::string_view part(whole.data(), cut);
    // While inflate makes progress the calls succeed ...
    std::string space(65536, '#');
    // The space exceeds the 40000 bytes of text, so only the input can stop the inflater. The
    // finish flag is 0: at this point more input could still follow, so a cut is not an error yet.
    TransformBuffers buffers{reinterpret_cast<const uint8_t*>(part.data()), reinterpret_cast<uint8_t*>(space.data()),
                             static_cast<uint32_t>(part.size()), 65536, 0};
    int32_t consumed = 0, produced = 0;
    if (cut > 0) {
      EXPECT_EQ(inflater->transform(&buffers, &consumed, &produced), kResultOk);
      EXPECT_EQ(static_cast<size_t>(consumed), cut);
      // Whatever was produced must be a prefix of the text. With the cut inside the header nothing
      // is produced and the comparison covers 0 characters.
      EXPECT_EQ(text.compare(0, static_cast<size_t>(produced), space, 0, static_cast<size_t>(produced)), 0);
    }
    // ... and once the input is exhausted short of the stream end, they fail.
    TransformBuffers empty{nullptr, reinterpret_cast<uint8_t*>(space.data()), 0, 65536, 1};
    EXPECT_EQ(inflater->transform(&empty, &consumed, &produced), kResultFalse);
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(produced, 0);
  }
}

TEST(ZlibTest, InflaterConsumesNothingAfterTheStreamEnd) {
  std::string whole = zlibDeflate("payload", 15);
  std::string input = whole + "TRAILING";
  Transformer inflater = make(kTransformDecode);
  std::string space(64, '#');
  TransformBuffers buffers{reinterpret_cast<const uint8_t*>(input.data()), reinterpret_cast<uint8_t*>(space.data()),
                           static_cast<uint32_t>(input.size()), 64, 0};
  int32_t consumed = 0, produced = 0;
  // The consumed count tells the caller where the foreign bytes begin: it stops at the end of the
  // stream although 8 more bytes were offered.
  EXPECT_EQ(inflater->transform(&buffers, &consumed, &produced), kResultOk);
  EXPECT_EQ(static_cast<size_t>(consumed), whole.size());
  EXPECT_EQ(space.substr(0, static_cast<size_t>(produced)), "payload");
  buffers.input += consumed;
  buffers.inputSize -= static_cast<uint32_t>(consumed);
  // Offering the rest again is no error but a call that does nothing, which is the result that
  // ends a loop like runAll.
  EXPECT_EQ(inflater->transform(&buffers, &consumed, &produced), kResultOk);
  EXPECT_EQ(consumed, 0);
  EXPECT_EQ(produced, 0);
}

// The inflater stages inflate's output in a block of its own and hands it
// out in the caller's pieces. Until the stage is empty the last input byte
// stays unreported, so a caller that stops when its input is used up still
// gets all the output: a writing stream passes everything on within the
// one write, before any flush.
TEST(ZlibTest, InflaterHandsOutStagedOutputBeforeTheLastInputCounts) {
  std::string text = sampleText(3 * ryx::ZlibInflater::kStageSize + 50000);
  std::string compressed = zlibDeflate(text, 15);
  {
    Transformer inflater = make(kTransformDecode);
    std::string space(1000, '#');
    TransformBuffers buffers{reinterpret_cast<const uint8_t*>(compressed.data()),
                             reinterpret_cast<uint8_t*>(space.data()), static_cast<uint32_t>(compressed.size()), 1000,
                             0};
    int32_t consumed = 0, produced = 0;
    EXPECT_EQ(inflater->transform(&buffers, &consumed, &produced), kResultOk);
    EXPECT_EQ(produced, 1000);
    EXPECT_LT(static_cast<size_t>(consumed), compressed.size());
    EXPECT_EQ(space, text.substr(0, 1000));
    // Handed the rest again in pieces, it gives the whole text and counts
    // every byte once.
    Outcome rest = runAll(inflater.get(), std::string_view(compressed).substr(static_cast<size_t>(consumed)), 7, 1000);
    EXPECT_EQ(rest.result, kResultOk);
    EXPECT_EQ(static_cast<size_t>(consumed) + rest.consumed, compressed.size());
    EXPECT_EQ(space + rest.output, text);
  }
  auto target = held(MemoryStream::create());
  auto inflater = held(CreateDataTransformer(&kZlibTransformerClass, kTransformDecode));
  auto stream = held(CreateTransformStream(target.get(), inflater.get(), kTransformStreamWrite));
  inflater.reset();
  ASSERT_NE(stream.get(), nullptr);
  EXPECT_EQ(stream->write(compressed.data(), static_cast<int32_t>(compressed.size())),
            static_cast<int32_t>(compressed.size()));
  EXPECT_EQ(target->bytes().size(), text.size());  // all of it before flush
  EXPECT_TRUE(target->bytes() == text);
  stream.reset();
  EXPECT_EQ(target.detach()->release(), 0u);
}

TEST(ZlibTest, OpenCloseAndReset) {
  // Not open: nothing is done and the call says so.
  for (int32_t mode : {kTransformEncode, kTransformDecode}) {
    SCOPED_TRACE(mode);
    Transformer transformer(CreateDataTransformer(&kZlibTransformerClass, mode));
    std::string space(16, '#');
    TransformBuffers buffers{reinterpret_cast<const uint8_t*>("abc"), reinterpret_cast<uint8_t*>(space.data()), 3, 16,
                             1};
    // Non-zero start values show that a refused call writes zeros to both counts.
    int32_t consumed = 5, produced = 5;
    EXPECT_EQ(transformer->transform(&buffers, &consumed, &produced), kResultFalse);
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(produced, 0);
    // Window bits zlib refuses make open fail.
    void* settings = nullptr;
    transformer->queryInterface(IZlibSettings::iid, &settings);
    static_cast<IZlibSettings*>(settings)->setWindowBits(99);
    EXPECT_EQ(transformer->open(16384, 16384), kResultFalse);
    // A failed open leaves the transformer closed, so transform still refuses. It is not spoiled,
    // though: with valid window bits the next open succeeds.
    EXPECT_EQ(transformer->transform(&buffers, &consumed, &produced), kResultFalse);
    static_cast<IZlibSettings*>(settings)->setWindowBits(15);
    static_cast<IZlibSettings*>(settings)->release();
    // Opening twice closes the first run; releasing an open one ends it
    // (the sanitizer build would report a leak otherwise).
    EXPECT_EQ(transformer->open(16384, 16384), kResultOk);
    EXPECT_EQ(transformer->open(16384, 16384), kResultOk);
  }
  // The deflater's close reports an unfinished stream; reset starts anew.
  Transformer deflater = make(kTransformEncode);
  std::string text = sampleText(1000);
  std::string space(4096, '#');
  TransformBuffers buffers{reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<uint8_t*>(space.data()),
                           static_cast<uint32_t>(text.size()), 4096, 0};
  int32_t consumed = 0, produced = 0;
  EXPECT_EQ(deflater->transform(&buffers, &consumed, &produced), kResultOk);
  // Drops the 1000 bytes already taken in but keeps the transformer open with its settings: the
  // next output equals a fresh stream, with no call to open in between.
  deflater->reset();
  EXPECT_EQ(runAll(deflater.get(), "after reset", 100, 100).output, zlibDeflate("after reset", 15));
  EXPECT_EQ(deflater->close(), kResultOk);
  EXPECT_EQ(deflater->open(0, 0), kResultOk);
  // The same text goes in again without the finish flag, so the stream is still incomplete when
  // close is called. close then passes on the code of zlib itself, not one of the kResult values.
  EXPECT_EQ(deflater->transform(&buffers, &consumed, &produced), kResultOk);
  EXPECT_EQ(deflater->close(), Z_DATA_ERROR);
}

TEST(ZlibTest, TransformStreamsCarryCompressionBothWays) {
  std::string text = sampleText(100000);
  // Writing through a deflater: complete once the stream is released.
  Transformer deflater(CreateDataTransformer(&kZlibTransformerClass, kTransformEncode));
  WritePipe writing(deflater.get());
  ASSERT_NE(writing.stream(), nullptr);
  EXPECT_EQ(writing.write(text, 777), text.size());
  std::string compressed = writing.finish();
  // Equal to the result of a single deflate call, so the way the text was divided into writes
  // leaves no trace in the compressed bytes.
  EXPECT_EQ(compressed, zlibDeflate(text, 15));
  // Reading through an inflater, in small reads, then 0.
  Transformer inflater(CreateDataTransformer(&kZlibTransformerClass, kTransformDecode));
  ReadPipe reading(inflater.get(), compressed, 100);
  ASSERT_NE(reading.stream(), nullptr);
  EXPECT_EQ(reading.readAll(333), text);
  char block[333];
  EXPECT_EQ(reading.stream()->read(block, sizeof block), 0);
}

TEST(ZlibTest, WritingTransformStreamShowsCorruptAndTruncatedInput) {
  std::string text = sampleText(20000);
  std::string whole = zlibDeflate(text, 15);
  static const struct {
    const char* name;
    std::string input;
    // A truncated stream is taken completely, because during a write more data could still follow;
    // only flush can tell that the end is missing. Trailing bytes are the reverse: the inflater
    // takes none of "xyz", so write comes up short, yet flush succeeds because the stream itself
    // was complete.
    bool writeWhole;  // write takes every byte
    tresult flush;
  } cases[] = {
      {"whole", whole, true, kResultOk},
      {"truncated", whole.substr(0, whole.size() - 10), true, kResultFalse},
      {"garbage", std::string(5000, 'x'), false, kResultFalse},
      {"trailing bytes", whole + "xyz", false, kResultOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Transformer inflater(CreateDataTransformer(&kZlibTransformerClass, kTransformDecode));
    WritePipe writing(inflater.get());
    ASSERT_NE(writing.stream(), nullptr);
    size_t taken = writing.write(c.input);
    // Compares two truth values, so the number of bytes taken is added to the message by hand.
    EXPECT_EQ(taken == c.input.size(), c.writeWhole) << taken;
    EXPECT_EQ(writing.flush(), c.flush);
    std::string written = writing.finish();
    // Only the "whole" case meets both conditions; for the others the written text is not
    // compared.
    if (c.writeWhole && c.flush == kResultOk) {
      EXPECT_EQ(written, text);
    }
  }
}

}  // namespace
