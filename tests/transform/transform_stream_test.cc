// The transform stream in both directions, over the text codecs and over
// small test transformers, with short and failing caller streams.
#include <gtest/gtest.h>
#include <ryxtext/caller_object.h>
#include <ryxtext/transform.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "codecs/text_encoding.h"
#include "core/ref_ptr.h"
#include "support/held.h"
#include "support/memory_stream.h"
#include "support/transform_pipe.h"

namespace ryx {
namespace {

using testing_support::held;
using testing_support::MemoryStream;
using testing_support::ReadPipe;
using testing_support::WritePipe;

// Takes the bytes as they lie in memory, four for each code point in the machine's own order. On a
// little-endian machine U"A" becomes 41 00 00 00, the order that the byte literals in these tests
// expect.
std::string utf32Of(const std::u32string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 4);
}

// A transformer written for these tests: copies bytes in groups of three,
// keeping a partial group inside (the shape of a Base64 encoder), and once
// finish is set writes the rest and then one "!" as its trailer.
class GroupTransformer final : public CallerObject<IDataTransformer> {
 public:
  // Makes the count of the base class visible, so the tests can check what the streams hold
  // without a retain and release of their own.
  uint32_t references() const { return count(); }
  tresult getBufferSizes(int32_t* inputSize, int32_t* outputSize) override {
    *inputSize = bufferSize;
    *outputSize = bufferSize;
    return kResultOk;
  }
  // Ignores the sizes and answers what the test has set. It clears no state, so a second stream
  // opened on the same object carries on with its pending bytes and its trailer flag.
  tresult open(int32_t, int32_t) override { return openResult; }
  // Counts calls, so a test can tell that each stream closes what it opened.
  tresult close() override {
    ++closes;
    return kResultOk;
  }
  void reset() override {}
  // Takes bytes one by one into pending and writes them out in threes. For the input "abcd" it
  // consumes 4 and produces 3, with "d" kept for the next call. Consumed may therefore run ahead
  // of produced by up to two bytes in one call.
  tresult transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) override {
    uint32_t in = 0, out = 0;
    while (in < buffers->inputSize) {
      // Checked before the byte is taken, so a completed group always fits. With two bytes pending
      // and two bytes of room it stops, and the third byte stays unconsumed for the caller to
      // offer again. The subtraction cannot wrap, as out never passes outputSize.
      if (pendingCount == 2 && buffers->outputSize - out < 3) break;  // no room for the group it completes
      pending[pendingCount++] = buffers->input[in++];
      if (pendingCount == 3) {
        std::memcpy(buffers->output + out, pending, 3);
        out += 3;
        pendingCount = 0;
      }
    }
    // The end is written in one piece or not at all: the input must be used up and there must be
    // room for the pending bytes and the "!". One pending byte needs two bytes of room; with less,
    // the caller has to call again with finish still set.
    if (buffers->finish && in == buffers->inputSize && !trailerWritten &&
        buffers->outputSize - out >= static_cast<uint32_t>(pendingCount) + 1) {
      std::memcpy(buffers->output + out, pending, pendingCount);
      out += pendingCount;
      pendingCount = 0;
      buffers->output[out++] = '!';
      trailerWritten = true;
    }
    *consumed = static_cast<int32_t>(in);
    *produced = static_cast<int32_t>(out);
    // Running out of room is no failure here; the two counts alone tell the caller how far the
    // call got.
    return kResultOk;
  }

  // Reported for input and output alike. An output block under 3 bytes could never take a whole
  // group, so the smallest value used below is 4.
  int32_t bufferSize = 16384;
  tresult openResult = kResultOk;
  int closes = 0;
  // Neither open nor reset clears this, so one object writes its trailer at most once, however
  // often it is asked to finish.
  bool trailerWritten = false;
  uint8_t pending[3] = {};
  // Between calls this is 0, 1 or 2, because a third byte sends the group out at once.
  int pendingCount = 0;
};

// Gives null on failure, otherwise a stream with one reference that the caller must release. The
// caller also keeps its own references to the target and the transformer.
IStream* create(IStream* stream, IDataTransformer* transformer, bool direction) {
  return CreateTransformStream(stream, transformer, direction);
}

// Creation and identity.

TEST(TransformStreamTest, CreationFailsWithoutTransformerOrWhenOpenFails) {
  auto target = held(MemoryStream::create());
  EXPECT_EQ(create(target.get(), nullptr, kTransformStreamWrite), nullptr);
  EXPECT_EQ(create(target.get(), nullptr, kTransformStreamRead), nullptr);
  auto transformer = held(new GroupTransformer);
  EXPECT_EQ(create(nullptr, transformer.get(), kTransformStreamRead), nullptr);
  transformer->openResult = kResultFalse;
  EXPECT_EQ(create(target.get(), transformer.get(), kTransformStreamWrite), nullptr);
  EXPECT_EQ(create(target.get(), transformer.get(), kTransformStreamRead), nullptr);
  // The half-made streams gave back every reference they took.
  EXPECT_EQ(target->references(), 1);
  EXPECT_EQ(transformer->references(), 1u);
}

TEST(TransformStreamTest, InterfacesOfEachDirection) {
  auto target = held(MemoryStream::create());
  auto transformer = held(new GroupTransformer);
  auto writing = held(create(target.get(), transformer.get(), kTransformStreamWrite));
  auto reading = held(create(target.get(), transformer.get(), kTransformStreamRead));
  ASSERT_TRUE(writing);
  ASSERT_TRUE(reading);
  EXPECT_EQ(target->references(), 3);
  EXPECT_EQ(transformer->references(), 3u);

  void* out = nullptr;
  ASSERT_EQ(writing->queryInterface(IStream::iid, &out), kResultOk);
  EXPECT_EQ(out, writing.get());
  static_cast<IUnknown*>(out)->release();
  ASSERT_EQ(writing->queryInterface(ITransformStream::iid, &out), kResultOk);
  EXPECT_EQ(out, writing.get()) << "IStream and ITransformStream at the same pointer";
  static_cast<IUnknown*>(out)->release();
  ASSERT_EQ(writing->queryInterface(IUnknown::iid, &out), kResultOk);
  static_cast<IUnknown*>(out)->release();
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(writing->queryInterface(IMemoryStream::iid, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);

  ASSERT_EQ(reading->queryInterface(IStream::iid, &out), kResultOk);
  EXPECT_EQ(out, reading.get());
  static_cast<IUnknown*>(out)->release();
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(reading->queryInterface(ITransformStream::iid, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);

  char byte = 'x';
  EXPECT_EQ(writing->read(&byte, 1), -1);
  EXPECT_EQ(reading->write(&byte, 1), -1);
  EXPECT_EQ(writing->seek(0, 0), -1);
  EXPECT_EQ(reading->seek(0, 0), -1);
  EXPECT_FALSE(writing->isSeekable());
  EXPECT_FALSE(reading->isSeekable());

  writing.reset();
  reading.reset();
  EXPECT_EQ(target->references(), 1);
  EXPECT_EQ(transformer->references(), 1u);
  EXPECT_EQ(transformer->closes, 2);
}

// Writing.

TEST(WritingTransformStreamTest, GroupsWaitForFlushAndTellCountsConsumedBytes) {
  auto target = held(MemoryStream::create());
  auto transformer = held(new GroupTransformer);
  auto stream = held(create(target.get(), transformer.get(), kTransformStreamWrite));
  transformer.reset();
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->write("abcd", 4), 4);
  EXPECT_EQ(target->bytes(), "abc");
  EXPECT_EQ(stream->write("efghij", 6), 6);
  EXPECT_EQ(target->bytes(), "abcdefghi");
  EXPECT_EQ(stream->tell(), 10) << "the partial group was consumed";
  ITransformStream* transform = nullptr;
  ASSERT_EQ(stream->queryInterface(ITransformStream::iid, reinterpret_cast<void**>(&transform)), kResultOk);
  EXPECT_EQ(transform->flush(), kResultOk);
  EXPECT_EQ(target->bytes(), "abcdefghij!");
  EXPECT_EQ(stream->tell(), 10);
  transform->release();
  stream.reset();
  EXPECT_EQ(target->bytes(), "abcdefghij!") << "the trailer is written once";
}

TEST(WritingTransformStreamTest, ReleaseWithoutWritingStillCompletesTheOutput) {
  auto target = held(MemoryStream::create());
  auto transformer = held(new GroupTransformer);
  auto stream = held(create(target.get(), transformer.get(), kTransformStreamWrite));
  ASSERT_NE(stream.get(), nullptr);
  stream.reset();
  EXPECT_EQ(target->bytes(), "!");
  EXPECT_EQ(transformer->closes, 1);
}

TEST(WritingTransformStreamTest, EncodesCodePointsInBlocksOfTheBufferSize) {
  RefPtr<IDataTransformer> encoder = RefPtr<IDataTransformer>::adopt(createTextEncoder(kEncodingUtf8));
  WritePipe pipe(encoder.get());
  ASSERT_NE(pipe.stream(), nullptr);
  std::u32string text;
  // The input is 80000 bytes, more than the 65536 that fill one block of 16384 code points. Mixing
  // one-byte and two-byte characters gives 26667 bytes of output, so input and output counts
  // differ by no fixed factor.
  for (int i = 0; i < 20000; ++i) text += (i % 3 == 0) ? U'\u00E9' : U'a';
  std::string input = utf32Of(text);
  EXPECT_EQ(pipe.write(input), input.size());
  EXPECT_EQ(pipe.stream()->tell(), static_cast<int64_t>(input.size()));
  std::string expected;
  for (int i = 0; i < 20000; ++i) expected += (i % 3 == 0) ? "\xC3\xA9" : "a";
  EXPECT_EQ(pipe.finish(), expected);
}

TEST(WritingTransformStreamTest, TransformerThatStopsConsumingShortensWrite) {
  RefPtr<IDataTransformer> encoder = RefPtr<IDataTransformer>::adopt(createTextEncoder(kEncodingUtf16BE));
  WritePipe pipe(encoder.get());
  ASSERT_NE(pipe.stream(), nullptr);
  // Two whole code points and half of a third: the half is not consumed.
  std::string input = utf32Of(U"AB") + std::string("\x43\x00", 2);
  EXPECT_EQ(pipe.write(input), 8u);
  EXPECT_EQ(pipe.stream()->tell(), 8);
  // The length is passed because the text holds zero bytes, which would end a plain literal. It is
  // split into pieces because "A" and "B" are hex digits and would otherwise be read as part of
  // the escape before them.
  EXPECT_EQ(pipe.finish(), std::string("\x00"
                                       "A\x00"
                                       "B",
                                       4));
}

// A target that takes fewer bytes than offered: write reports only what
// reached it, and flush answers kResultFalse.
TEST(WritingTransformStreamTest, ShortTargetWriteIsReported) {
  static const struct {
    // The number of bytes the target accepts before it fails, or -1 for no such limit. In the
    // second case the first 16384 characters fill it exactly, so that block counts and the
    // remaining 3616 characters fail.
    int64_t failAfter;
    // The most the target takes in one call, with 0 for no limit. The last case offers ten bytes
    // and one is taken; the stream counts that block as failed, so the write reports 0.
    int32_t maxChunk;
    int32_t codePoints;
    int32_t expectedWritten;  // bytes of input reported written
  } cases[] = {
      {5, 0, 16, 0},                 // the first block fails
      {16384, 0, 20000, 16384 * 4},  // the second block fails
      {-1, 1, 10, 0},                // the target takes one byte per call
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failAfter);
    RefPtr<IDataTransformer> encoder = RefPtr<IDataTransformer>::adopt(createTextEncoder(kEncodingAscii));
    WritePipe pipe(encoder.get());
    pipe.target()->setFailAfter(c.failAfter);
    pipe.target()->setMaxChunk(c.maxChunk);
    ASSERT_NE(pipe.stream(), nullptr);
    std::string input = utf32Of(std::u32string(c.codePoints, U'x'));
    EXPECT_EQ(pipe.stream()->write(input.data(), static_cast<int32_t>(input.size())), c.expectedWritten);
    // The first flush reports the failure left over from the write and forgets it, which is why
    // the second one succeeds.
    EXPECT_EQ(pipe.flush(), kResultFalse);
    EXPECT_EQ(pipe.flush(), kResultOk) << "nothing failed since the last flush";
  }
}

TEST(WritingTransformStreamTest, FlushReportsAShortWriteOfItsOwnOutput) {
  RefPtr<GroupTransformer> transformer = RefPtr<GroupTransformer>::adopt(new GroupTransformer);
  WritePipe pipe(transformer.get());
  // Room for the first group exactly: "abc" arrives during the write, "de" is consumed but
  // pending, and the "de!" that flush produces is refused.
  pipe.target()->setFailAfter(3);
  ASSERT_NE(pipe.stream(), nullptr);
  EXPECT_EQ(pipe.write("abcde"), 5u);
  EXPECT_EQ(pipe.flush(), kResultFalse);
  EXPECT_EQ(pipe.target()->bytes(), "abc");
}

TEST(WritingTransformStreamTest, ChainedStreamsFlushInOrderOnRelease) {
  // Code points through a UTF-8 encoder into the group transformer into
  // memory: releasing the first stream completes both.
  auto target = held(MemoryStream::create());
  auto group = held(new GroupTransformer);
  auto second = held(create(target.get(), group.get(), kTransformStreamWrite));
  group.reset();
  ASSERT_NE(second.get(), nullptr);
  auto encoder = held(createTextEncoder(kEncodingUtf8));
  auto first = held(create(second.get(), encoder.get(), kTransformStreamWrite));
  encoder.reset();
  second.reset();  // the first stream keeps it
  ASSERT_NE(first.get(), nullptr);
  std::string input = utf32Of(U"h\u00E9llow");
  EXPECT_EQ(first->write(input.data(), static_cast<int32_t>(input.size())), static_cast<int32_t>(input.size()));
  EXPECT_EQ(target->bytes(), "h\xC3\xA9llo");
  first.reset();
  EXPECT_EQ(target->bytes(), "h\xC3\xA9llow!");
  EXPECT_EQ(target->references(), 1);
}

TEST(WritingTransformStreamTest, SetTargetStreamSwitchesTheTarget) {
  auto one = held(MemoryStream::create());
  auto two = held(MemoryStream::create());
  auto transformer = held(new GroupTransformer);
  auto stream = held(create(one.get(), transformer.get(), kTransformStreamWrite));
  transformer.reset();
  ASSERT_NE(stream.get(), nullptr);
  ITransformStream* transform = nullptr;
  ASSERT_EQ(stream->queryInterface(ITransformStream::iid, reinterpret_cast<void**>(&transform)), kResultOk);
  EXPECT_EQ(stream->write("abcd", 4), 4);
  EXPECT_EQ(transform->setTargetStream(two.get()), kResultOk);
  EXPECT_EQ(one->references(), 1);
  EXPECT_EQ(two->references(), 2);
  EXPECT_EQ(stream->write("ef", 2), 2);
  transform->release();
  stream.reset();
  EXPECT_EQ(one->bytes(), "abc");
  EXPECT_EQ(two->bytes(), "def!");
  EXPECT_EQ(two->references(), 1);
}

TEST(WritingTransformStreamTest, NullTargetTakesNothing) {
  auto target = held(MemoryStream::create());
  auto encoder = held(createTextEncoder(kEncodingLatin1));
  auto stream = held(create(target.get(), encoder.get(), kTransformStreamWrite));
  encoder.reset();
  ASSERT_NE(stream.get(), nullptr);
  ITransformStream* transform = nullptr;
  ASSERT_EQ(stream->queryInterface(ITransformStream::iid, reinterpret_cast<void**>(&transform)), kResultOk);
  EXPECT_EQ(transform->setTargetStream(nullptr), kResultOk);
  EXPECT_EQ(target->references(), 1);
  std::string input = utf32Of(U"abc");
  EXPECT_EQ(stream->write(input.data(), static_cast<int32_t>(input.size())), 0);
  EXPECT_EQ(transform->flush(), kResultFalse);
  transform->release();
  stream.reset();
  EXPECT_EQ(target->bytes(), "");
}

// Reading.

TEST(ReadingTransformStreamTest, DecodesInAnyChunkSizeFromAShortReadingSource) {
  // Holds sequences of one, two, three and four bytes and one byte that is never valid in UTF-8.
  // The bad byte becomes a single U+FFFD, and the text after it must still decode.
  std::string text = "plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 and a bad byte \xFF here";
  std::string expected = utf32Of(U"plain \u00E9t\u00E9 \u20AC \U0001F600 and a bad byte \uFFFD here");
  static const struct {
    // With 1 the source hands over single bytes, so each longer sequence arrives in pieces that
    // must be joined; 0 sets no limit.
    int32_t sourceChunk;
    int32_t readChunk;
  } cases[] = {{0, 4096}, {1, 4}, {1, 8}, {3, 12}, {0, 4}, {7, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceChunk << " " << c.readChunk);
    RefPtr<IDataTransformer> decoder = RefPtr<IDataTransformer>::adopt(createTextDecoder(kEncodingUtf8));
    ReadPipe pipe(decoder.get(), text, c.sourceChunk);
    ASSERT_NE(pipe.stream(), nullptr);
    EXPECT_EQ(pipe.readAll(c.readChunk), expected);
    // When reading, the position counts the decoded bytes handed out, not the source bytes used.
    EXPECT_EQ(pipe.stream()->tell(), static_cast<int64_t>(expected.size()));
    char byte;
    EXPECT_EQ(pipe.stream()->read(&byte, 1), 0) << "stays at its end";
  }
}

TEST(ReadingTransformStreamTest, OneByteReadsYieldTheSameBytesAsOneLargeRead) {
  // More than two buffers of 16384 bytes, so the stream has to refill. The changed letters below
  // vary along the text, so a lost or repeated buffer would show up in the comparison.
  std::string text(40000, 'q');
  for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
  RefPtr<GroupTransformer> transformer = RefPtr<GroupTransformer>::adopt(new GroupTransformer);
  ReadPipe pipe(transformer.get(), text);
  ASSERT_NE(pipe.stream(), nullptr);
  // One byte of room is less than the transformer needs for a group, so the stream has to hold the
  // output and hand it out piecemeal. The 40000 bytes leave one after the last full group, which
  // comes out together with the trailer.
  std::string got = pipe.readAll(1);
  EXPECT_EQ(got.size(), text.size() + 1);
  EXPECT_TRUE(got == text + "!");
}

// A read with less room than one decoded character neither spins nor looks
// like the end: the character's bytes come out in turn.
TEST(ReadingTransformStreamTest, ReadsSmallerThanACharacterHandOutItsBytesInTurn) {
  auto source = held(MemoryStream::create("ABC"));
  auto decoder = held(createTextDecoder(kEncodingLatin1));
  auto stream = held(create(source.get(), decoder.get(), kTransformStreamRead));
  decoder.reset();
  ASSERT_NE(stream.get(), nullptr);
  std::string got;
  char out[8];
  for (int32_t chunk : {3, 2, 1, 5, 7, 7}) {
    std::memset(out, 0x55, sizeof out);
    int32_t n = stream->read(out, chunk);
    ASSERT_GE(n, 0);
    ASSERT_LE(n, chunk);
    got.append(out, n);
  }
  EXPECT_EQ(got, utf32Of(U"ABC"));
  EXPECT_EQ(stream->tell(), 12);
  EXPECT_EQ(stream->read(out, 4), 0);
}

TEST(ReadingTransformStreamTest, FailingSourceEndsTheInput) {
  RefPtr<IDataTransformer> decoder = RefPtr<IDataTransformer>::adopt(createTextDecoder(kEncodingAscii));
  ReadPipe pipe(decoder.get(), "abcdefgh");
  // The source gives five of its eight bytes and then fails. What arrived before the failure must
  // still come out decoded.
  pipe.source()->setFailAfter(5);
  ASSERT_NE(pipe.stream(), nullptr);
  EXPECT_EQ(pipe.readAll(64), utf32Of(U"abcde"));
}

TEST(ReadingTransformStreamTest, TruncatedSequenceAtTheEndIsReplacedNotLost) {
  RefPtr<IDataTransformer> decoder = RefPtr<IDataTransformer>::adopt(createTextDecoder(kEncodingUtf8));
  // The text ends with two of the three bytes of a sequence. They become one U+FFFD together, and
  // it appears once the decoder learns that no more input follows.
  ReadPipe pipe(decoder.get(), "ok\xE2\x82");
  ASSERT_NE(pipe.stream(), nullptr);
  EXPECT_EQ(pipe.readAll(4), utf32Of(U"ok\uFFFD"));
}

// Reads until a read returns 0 or less; `*last` receives that result.
std::string readToTheEnd(IStream* stream, int32_t chunk, int32_t* last) {
  std::string result;
  std::vector<char> buffer(chunk);
  // The limit turns a stream that never ends into a test failure instead of a hang. In that case
  // *last keeps the caller's value.
  for (int guard = 0; guard < 1000000; ++guard) {
    int32_t n = stream->read(buffer.data(), chunk);
    if (n <= 0) {
      *last = n;
      return result;
    }
    result.append(buffer.data(), n);
  }
  ADD_FAILURE() << "read never ended";
  return result;
}

std::string zlibCompressed(const std::string& text) {
  std::vector<Bytef> out(compressBound(static_cast<uLong>(text.size())));
  // Goes in as the room available and comes back as the length used, which is why the result is
  // built from size and not from the vector's own size.
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 6), Z_OK);
  return std::string(reinterpret_cast<const char*>(out.data()), size);
}

// A damaged input is told apart from a clean end: the output made before
// the damage comes out, then read returns -1 (and keeps doing so); a sound
// input ends with 0.
TEST(ReadingTransformStreamTest, DamagedInputEndsWithMinusOneAfterItsGoodOutput) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + " of the text\n";
  const std::string compressed = zlibCompressed(text);
  static const UID* const zlib = &kZlibTransformerClass;
  static const UID* const base64 = &kBase64TransformerClass;
  const struct {
    const char* what;
    const UID* classId;
    std::string input;
    std::string output;  // all of it, or with `prefixOnly` a start of it
    bool prefixOnly;
    int32_t end;  // the last read: 0 or -1
  } cases[] = {
      {"zlib, whole", zlib, compressed, text, false, 0},
      {"zlib, truncated", zlib, compressed.substr(0, compressed.size() - 9), text, true, -1},
      {"zlib, corrupt from the start", zlib, "this is no zlib stream", "", false, -1},
      {"zlib, a damaged check value", zlib, compressed.substr(0, compressed.size() - 1) + '\x5A', text, false, -1},
      {"zlib, empty input", zlib, "", "", false, -1},
      {"Base64, whole", base64, "aGVsbG8gd29ybGQ=", "hello world", false, 0},
      {"Base64, a character outside the alphabet", base64, "aGVsbG8*d29y", "hel", false, -1},
      {"Base64, a last group without a whole byte", base64, "aGVsb", "hel", false, -1},
  };
  for (const auto& c : cases) {
    for (int32_t chunk : {1, 7, 65536}) {
      SCOPED_TRACE(testing::Message() << c.what << ", reads of " << chunk);
      auto source = held(MemoryStream::create(c.input));
      auto transformer = held(CreateDataTransformer(c.classId, kTransformDecode));
      ASSERT_NE(transformer.get(), nullptr);
      auto stream = held(create(source.get(), transformer.get(), kTransformStreamRead));
      transformer.reset();
      ASSERT_NE(stream.get(), nullptr);
      int32_t last = 99;
      std::string got = readToTheEnd(stream.get(), chunk, &last);
      // Compared as booleans: the texts run to 40 KiB.
      if (c.prefixOnly) {
        EXPECT_LT(got.size(), c.output.size());
        EXPECT_TRUE(got == c.output.substr(0, got.size()));
      } else {
        EXPECT_EQ(got.size(), c.output.size());
        EXPECT_TRUE(got == c.output);
      }
      EXPECT_EQ(last, c.end);
      char byte;
      EXPECT_EQ(stream->read(&byte, 1), c.end) << "and stays so";
      EXPECT_EQ(stream->tell(), static_cast<int64_t>(got.size()));
    }
  }
}

// Copies its input but holds the last byte back until the end, when it
// takes that byte into its state without output; called at the end with
// nothing left, it fails (the shape of inflate on a stream cut inside a
// code).
class CutShortTransformer final : public CallerObject<IDataTransformer> {
 public:
  // Leaves both sizes as the caller set them.
  tresult getBufferSizes(int32_t*, int32_t*) override { return kResultOk; }
  tresult open(int32_t, int32_t) override { return kResultOk; }
  tresult close() override { return kResultOk; }
  void reset() override {}
  tresult transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) override {
    // With no input left, finish brings the failure; without finish the call does nothing. The
    // counts are not written, so they keep the values the caller gave them.
    if (buffers->inputSize == 0) return buffers->finish ? kResultFalse : kResultOk;
    if (buffers->inputSize == 1 && buffers->finish) {
      *consumed = 1;  // into the state, in a call of its own
      return kResultOk;
    }
    // At least 1 was offered, so this cannot wrap. A single byte without finish gives 0: nothing
    // is consumed and the caller has to offer it again.
    uint32_t copy = buffers->inputSize - 1;
    if (copy > buffers->outputSize) copy = buffers->outputSize;
    std::memcpy(buffers->output, buffers->input, copy);
    *consumed = *produced = static_cast<int32_t>(copy);
    return kResultOk;
  }
};

// Found by the inflate fuzz target: at the end of the input a call that
// consumed the last byte and produced nothing ended the read with 0, the
// clean end, before the failure that the next call reports.
TEST(ReadingTransformStreamTest, ACallThatOnlyConsumesAtTheEndIsNotTheEnd) {
  for (int32_t chunk : {1, 3, 4096}) {
    SCOPED_TRACE(chunk);
    auto source = held(MemoryStream::create("abcdef"));
    source->setMaxChunk(4);
    auto transformer = held(new CutShortTransformer);
    auto stream = held(create(source.get(), transformer.get(), kTransformStreamRead));
    transformer.reset();
    ASSERT_NE(stream.get(), nullptr);
    int32_t last = 99;
    std::string got = readToTheEnd(stream.get(), chunk, &last);
    EXPECT_EQ(got, "abcde");
    EXPECT_EQ(last, -1) << "the failure, not the clean end";
  }
}

TEST(ReadingTransformStreamTest, TinyBufferOfTheTransformerStillMovesEverything) {
  std::string text = "0123456789abcdefghij";
  RefPtr<GroupTransformer> transformer = RefPtr<GroupTransformer>::adopt(new GroupTransformer);
  // Set before the pipe is made, so the stream cannot have seen the default. Each output block
  // then has room for one group, and the last two characters and the trailer fit into one as well.
  transformer->bufferSize = 4;
  ReadPipe pipe(transformer.get(), text);
  ASSERT_NE(pipe.stream(), nullptr);
  EXPECT_EQ(pipe.readAll(5), text + "!");
}

}  // namespace
}  // namespace ryx
