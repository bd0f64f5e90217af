// Out-of-memory loops over the transformers and the transform stream: the
// factory, zlib's open (zlib allocates through the library heap), whole
// deflate and inflate runs, and Base-N and text coding through both stream
// directions, each with one heap allocation refused per run. A refusal
// gives null, kResultFalse or a short result, never wrong bytes, and
// leaves no block and no extra reference behind.
#include <gtest/gtest.h>
#include <ryxtext/transform.h>
#include <zlib.h>

#include <string>

#include "codecs/text_encoding.h"
#include "core/heap_faults.h"
#include "support/heap_faults.h"
#include "support/memory_stream.h"
#include "support/transform_pipe.h"

namespace ryx {
namespace {

using testing_support::expectNullOrWhole;
using testing_support::forEachAllocationFailure;
using testing_support::held;
using testing_support::MemoryStream;

// References other than the caller's one; 0 once nothing else holds it.
uint32_t extraReferences(IUnknown* object) {
  uint32_t count = object->retain();
  object->release();
  return count - 2;
}

// Some text that deflate shrinks, long enough to need more than one block.
std::string sampleText() {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + ": the quick brown fox\n";
  return text;
}

std::string zlibCompress(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  EXPECT_EQ(
      compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size()),
      Z_OK);
  out.resize(size);
  return out;
}

std::string zlibUncompress(const std::string& data, size_t expectedSize) {
  uLongf size = expectedSize + 1;
  std::string out(size, '\0');
  int status =
      uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
  if (status != Z_OK) return "zlib error " + std::to_string(status);
  out.resize(size);
  return out;
}

TEST(TransformOomTest, CreateDataTransformerGivesNull) {
  static const struct {
    const char* name;
    const UID* classId;
  } classes[] = {{"zlib", &kZlibTransformerClass},
                 {"base16", &kBase16TransformerClass},
                 {"base32", &kBase32TransformerClass},
                 {"base64", &kBase64TransformerClass}};
  for (const auto& c : classes) {
    for (int32_t mode : {kTransformEncode, kTransformDecode}) {
      SCOPED_TRACE(testing::Message() << c.name << " mode " << mode);
      expectNullOrWhole([&] { return CreateDataTransformer(c.classId, mode); },
                        [](IDataTransformer* transformer) {
                          int32_t in = 0, out = 0;
                          EXPECT_EQ(transformer->getBufferSizes(&in, &out), kResultOk);
                        });
    }
  }
}

// zlib's init allocates its state from the library heap: a refusal fails
// the open, frees what zlib took and leaves the transformer closed (a
// later transform fails, a later open works).
TEST(TransformOomTest, ZlibOpenFailsCleanly) {
  for (int32_t mode : {kTransformEncode, kTransformDecode}) {
    SCOPED_TRACE(mode);
    IDataTransformer* transformer = CreateDataTransformer(&kZlibTransformerClass, mode);
    ASSERT_NE(transformer, nullptr);
    forEachAllocationFailure([&] {
      tresult opened = transformer->open(16384, 16384);
      if (heap::faults::failed()) {
        EXPECT_EQ(opened, kResultFalse);
        uint8_t out[64];
        TransformBuffers buffers = {reinterpret_cast<const uint8_t*>("x"), out, 1, sizeof out, 1};
        int32_t consumed = 0, produced = 0;
        EXPECT_EQ(transformer->transform(&buffers, &consumed, &produced), kResultFalse);
        EXPECT_EQ(produced, 0);
      } else {
        EXPECT_EQ(opened, kResultOk);
      }
      transformer->close();
    });
    transformer->release();
  }
}

// A writing stream with a deflater: either it cannot be made (null, the
// target and transformer keep no extra reference) or the whole text
// arrives compressed.
TEST(TransformOomTest, DeflateThroughAWritingStream) {
  const std::string text = sampleText();
  forEachAllocationFailure([&] {
    auto target = held(MemoryStream::create());
    auto deflater = held(CreateDataTransformer(&kZlibTransformerClass, kTransformEncode));
    auto stream = held(deflater ? CreateTransformStream(target.get(), deflater.get(), kTransformStreamWrite) : nullptr);
    if (heap::faults::failed() && !stream) {
      if (deflater) {
        EXPECT_EQ(extraReferences(deflater.get()), 0u);
      }
      EXPECT_EQ(extraReferences(target.get()), 0u);
      EXPECT_EQ(target->bytes(), "");
      return;
    }
    ASSERT_NE(stream.get(), nullptr);
    deflater.reset();
    int32_t written = stream->write(text.data(), static_cast<int32_t>(text.size()));
    stream.reset();  // flushes and closes the deflater
    EXPECT_FALSE(heap::faults::failed()) << "a refusal after the open cannot go unnoticed";
    EXPECT_EQ(written, static_cast<int32_t>(text.size()));
    EXPECT_EQ(zlibUncompress(target->bytes(), text.size()), text);
    EXPECT_EQ(target->references(), 1);
  });
}

// A reading stream with an inflater: inflate takes its window at its first
// call, so a refusal may also come mid-run; the output is then a prefix of
// the text, never other bytes.
TEST(TransformOomTest, InflateThroughAReadingStream) {
  const std::string text = sampleText();
  const std::string compressed = zlibCompress(text);
  forEachAllocationFailure([&] {
    MemoryStream* source = MemoryStream::create(compressed);
    IDataTransformer* inflater = CreateDataTransformer(&kZlibTransformerClass, kTransformDecode);
    IStream* stream = inflater ? CreateTransformStream(source, inflater, kTransformStreamRead) : nullptr;
    if (inflater) {
      if (!stream) {
        EXPECT_EQ(extraReferences(inflater), 0u);
      }
      inflater->release();
    }
    if (!stream) {
      EXPECT_TRUE(heap::faults::failed());
      EXPECT_EQ(extraReferences(source), 0u);
      source->release();
      return;
    }
    std::string out = testing_support::readAll(stream, 1000);
    if (heap::faults::failed()) {
      EXPECT_LT(out.size(), text.size());
      EXPECT_EQ(out, text.substr(0, out.size()));
    } else {
      EXPECT_EQ(out, text);
    }
    stream->release();
    EXPECT_EQ(source->release(), 0u);
  });
}

// The other two pairings: inflating what is written and deflating what is
// read. Inflate's window comes at its first call, here inside a write; the
// write then reports what it consumed, and what reached the target is a
// prefix of the text.
TEST(TransformOomTest, InflateWhileWritingAndDeflateWhileReading) {
  const std::string text = sampleText();
  const std::string compressed = zlibCompress(text);
  for (int32_t mode : {kTransformDecode, kTransformEncode}) {
    SCOPED_TRACE(mode == kTransformDecode ? "inflate, writing" : "deflate, reading");
    bool writing = mode == kTransformDecode;
    forEachAllocationFailure([&] {
      MemoryStream* bytes = MemoryStream::create(writing ? "" : text);
      IDataTransformer* transformer = CreateDataTransformer(&kZlibTransformerClass, mode);
      IStream* stream = transformer ? CreateTransformStream(bytes, transformer, writing) : nullptr;
      if (transformer) transformer->release();
      if (!stream) {
        EXPECT_TRUE(heap::faults::failed());
        EXPECT_EQ(extraReferences(bytes), 0u);
        bytes->release();
        return;
      }
      if (writing) {
        int32_t written = stream->write(compressed.data(), static_cast<int32_t>(compressed.size()));
        stream->release();
        const std::string& out = bytes->bytes();
        if (heap::faults::failed()) {
          EXPECT_LT(written, static_cast<int32_t>(compressed.size()));
          EXPECT_EQ(out, text.substr(0, out.size()));
        } else {
          EXPECT_EQ(written, static_cast<int32_t>(compressed.size()));
          EXPECT_EQ(out, text);
        }
      } else {
        std::string out = testing_support::readAll(stream, 4096);
        stream->release();
        EXPECT_FALSE(heap::faults::failed()) << "deflate allocates only at its open";
        EXPECT_EQ(zlibUncompress(out, text.size()), text);
      }
      EXPECT_EQ(bytes->release(), 0u);
    });
  }
}

// Base-N coders and text codecs through both directions of the stream.
TEST(TransformOomTest, CodersThroughBothStreamDirections) {
  static const struct {
    const char* name;
    IDataTransformer* (*make)();
    std::string input, output;
  } cases[] = {
      {"base16 encode", [] { return CreateDataTransformer(&kBase16TransformerClass, kTransformEncode); }, "hi!",
       "686921"},
      {"base32 decode", [] { return CreateDataTransformer(&kBase32TransformerClass, kTransformDecode); },
       "NBUSC===", "hi!"},
      {"base64 encode", [] { return CreateDataTransformer(&kBase64TransformerClass, kTransformEncode); }, "hi!?",
       "aGkhPw=="},
      {"base64 decode", [] { return CreateDataTransformer(&kBase64TransformerClass, kTransformDecode); },
       "aGkhPw==", "hi!?"},
      {"UTF-8 decoder", [] { return createTextDecoder(kEncodingUtf8); }, "\xC3\xA9", std::string("\xE9\0\0\0", 4)},
      {"Latin-1 encoder", [] { return createTextEncoder(kEncodingLatin1); }, std::string("\xE9\0\0\0", 4), "\xE9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool direction : {kTransformStreamWrite, kTransformStreamRead}) {
      SCOPED_TRACE(direction ? "writing" : "reading");
      forEachAllocationFailure([&] {
        MemoryStream* bytes = MemoryStream::create(direction ? "" : c.input);
        IDataTransformer* transformer = c.make();
        IStream* stream = transformer ? CreateTransformStream(bytes, transformer, direction) : nullptr;
        if (transformer) {
          if (!stream) {
            EXPECT_EQ(extraReferences(transformer), 0u);
          }
          transformer->release();
        }
        if (!stream) {
          EXPECT_TRUE(heap::faults::failed());
          EXPECT_EQ(extraReferences(bytes), 0u);
          bytes->release();
          return;
        }
        std::string out;
        if (direction) {
          EXPECT_EQ(stream->write(c.input.data(), static_cast<int32_t>(c.input.size())),
                    static_cast<int32_t>(c.input.size()));
          stream->release();
          out = bytes->bytes();
        } else {
          out = testing_support::readAll(stream, 3);
          stream->release();
        }
        EXPECT_FALSE(heap::faults::failed()) << "only the creation allocates";
        EXPECT_EQ(out, c.output);
        EXPECT_EQ(bytes->release(), 0u);
      });
    }
  }
}

}  // namespace
}  // namespace ryx
