// Out-of-memory loops over the codec factories and the text streamer: each
// run has one heap allocation refused, and must then give null, or a
// streamer that reports the failure without writing or handing out wrong
// text, and leave no block behind.
#include <gtest/gtest.h>
#include <ryxtext/strings.h>

#include <string>
#include <vector>

#include "codecs/text_encoding.h"
#include "core/heap_faults.h"
#include "support/heap_faults.h"
#include "support/memory_stream.h"
#include "support/string_values.h"

namespace ryx {
namespace {

using testing_support::expectNullOrWhole;
using testing_support::forEachAllocationFailure;
using testing_support::held;
using testing_support::MemoryStream;

using testing_support::textOf;

// The UTF-16 bytes of `text` in either byte order.
std::string utf16Bytes(const std::u16string& text, bool bigEndian) {
  std::string out;
  for (char16_t unit : text) {
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
  return out;
}

const TextEncoding kEncodings[] = {kEncodingAscii,   kEncodingLatin1,  kEncodingUtf8,
                                   kEncodingUtf16LE, kEncodingUtf16BE, kEncodingShiftJis};

TEST(EncodingOomTest, CodecFactoriesGiveNull) {
  for (TextEncoding encoding : kEncodings) {
    SCOPED_TRACE(encoding);
    for (auto factory : {createTextEncoder, createTextDecoder}) {
      expectNullOrWhole([&] { return factory(encoding); },
                        [](IDataTransformer* codec) {
                          int32_t in = 0, out = 0;
                          EXPECT_EQ(codec->getBufferSizes(&in, &out), kResultOk);
                        });
    }
  }
}

TEST(EncodingOomTest, CreateTextStreamerGivesNullAndKeepsNoReference) {
  auto stream = held(MemoryStream::create());
  expectNullOrWhole([&] { return CreateTextStreamer(stream.get(), kEncodingUtf8, kLineFormatLF, 0); },
                    [](ITextStreamer*) {});
  EXPECT_EQ(stream->references(), 1);
}

// A streamer that could not make its encoder's stream writes nothing and
// says so; it never writes the raw code points.
TEST(EncodingOomTest, WritingWritesTheTextOrNothing) {
  static const struct {
    TextEncoding encoding;
    std::string expected;
  } cases[] = {
      {kEncodingUtf8,
       "\xEF\xBB\xBF"
       "caf\xC3\xA9\n"
       "\xF0\x9F\x98\x80\n!"},
      {kEncodingUtf16LE, "\xFF\xFE" + utf16Bytes(u"caf\u00e9\n\U0001F600\n!", false)},
      {kEncodingLatin1, "caf\xE9\n?\n!"},
  };
  String first, second;
  ASSERT_EQ(first.assign(u"caf\u00e9"), kResultOk);
  ASSERT_EQ(second.assign(u"\U0001F600"), kResultOk);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    forEachAllocationFailure([&] {
      auto stream = held(MemoryStream::create());
      auto streamer = held(CreateTextStreamer(stream.get(), c.encoding, kLineFormatLF, 0));
      if (!streamer) {
        EXPECT_TRUE(heap::faults::failed());
        return;
      }
      bool wroteFirst = streamer->writeLine(&first, true);
      bool wroteSecond = streamer->writeLine(&second, true);
      bool wroteChar = streamer->writeChar(u'!');
      streamer.reset();
      if (heap::faults::failed()) {
        EXPECT_FALSE(wroteFirst);
        EXPECT_FALSE(wroteSecond);
        EXPECT_FALSE(wroteChar);
        EXPECT_EQ(stream->bytes(), "") << "nothing reaches the stream";
      } else {
        EXPECT_TRUE(wroteFirst && wroteSecond && wroteChar);
        EXPECT_EQ(stream->bytes(), c.expected);
      }
      EXPECT_EQ(stream->references(), 1);
    });
  }
}

// A streamer that could not make its decoder's stream hands out no
// characters (never the raw bytes); a line that could not be stored comes
// back empty, never with the text the value held before or a part. The
// long line is stored in several blocks.
TEST(EncodingOomTest, ReadingGivesTheTextOrNothing) {
  const std::string longLine(1500, 'x');
  const struct {
    TextEncoding encoding;
    std::string bytes;
    std::vector<std::u16string> lines;
  } cases[] = {
      {kEncodingUnknown,
       "\xEF\xBB\xBF"
       "first line\r\nsecond line, \xC3\xA9\n",
       {u"first line", u"second line, \u00e9"}},
      {kEncodingUtf16BE,
       utf16Bytes(u"first line\r\nsecond line, \u00e9\n", true),
       {u"first line", u"second line, \u00e9"}},
      {kEncodingLatin1, "first line\r\nsecond line, \xE9\n", {u"first line", u"second line, \u00e9"}},
      {kEncodingLatin1,
       longLine + "\n" + longLine + "y",
       {std::u16string(1500, u'x'), std::u16string(1500, u'x') + u"y"}},
  };
  String stale;
  ASSERT_EQ(stale.assign(u"the text held before"), kResultOk);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    forEachAllocationFailure([&] {
      auto stream = held(MemoryStream::create(c.bytes));
      auto streamer = held(CreateTextStreamer(stream.get(), c.encoding, kLineFormatNone, 0));
      if (!streamer) {
        EXPECT_TRUE(heap::faults::failed());
        return;
      }
      String line = stale;  // shared: the first read makes a copy of its own
      std::vector<std::u16string> got;
      std::vector<bool> read;
      for (size_t i = 0; i <= c.lines.size(); ++i) {
        read.push_back(streamer->readLine(&line));
        got.push_back(textOf(line));
      }
      EXPECT_FALSE(read.back());
      EXPECT_EQ(got.back(), u"");
      for (size_t i = 0; i < c.lines.size(); ++i) {
        SCOPED_TRACE(i);
        if (!heap::faults::failed()) {
          EXPECT_TRUE(read[i]);
          EXPECT_EQ(got[i], c.lines[i]);
        } else if (read[i]) {
          // The whole line, or nothing when its text could not be stored.
          EXPECT_TRUE(got[i].empty() || got[i] == c.lines[i]) << got[i].size() << " units";
        } else {
          EXPECT_EQ(got[i], u"");
        }
      }
      EXPECT_EQ(textOf(stale), u"the text held before");
      streamer.reset();
      EXPECT_EQ(stream->references(), 1);
    });
  }
}

}  // namespace
}  // namespace ryx
