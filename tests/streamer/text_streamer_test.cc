// The text streamer over MemoryStream: byte-order marks, line formats,
// surrogate pairs, block writes and failing streams.
#include "streamer/text_streamer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "codecs/utf16.h"
#include "support/held.h"
#include "support/memory_stream.h"

namespace ryx {
namespace {

using testing_support::held;
using testing_support::MemoryStream;

std::u16string textOf(const String& value) {
  return value.text() ? std::u16string(value.text(), value.length()) : std::u16string();
}

String stringOf(const std::u16string& text) {
  String value;
  EXPECT_EQ(value.assign(text.c_str(), static_cast<int32_t>(text.size())), kResultOk);
  return value;
}

// Every unit readChar hands out until it returns false.
std::u16string readAllChars(ITextStreamer* streamer) {
  std::u16string result;
  char16_t unit = 0;
  while (streamer->readChar(&unit)) result += unit;
  return result;
}

struct Reader {
  explicit Reader(const std::string& bytes, TextEncoding encoding = kEncodingUnknown, int32_t maxChunk = 0) {
    stream = MemoryStream::create(bytes);
    stream->setMaxChunk(maxChunk);
    streamer = CreateTextStreamer(stream, encoding, kLineFormatNone, 0);
  }
  ~Reader() {
    streamer->release();
    EXPECT_EQ(stream->references(), 1);
    stream->release();
  }
  MemoryStream* stream;
  ITextStreamer* streamer;
};

// Writes through a streamer and returns the bytes the stream holds once
// the streamer is released.
template <class Write>
std::string written(TextEncoding encoding, int32_t flags, LineFormat lineFormat, Write write) {
  MemoryStream* stream = MemoryStream::create();
  ITextStreamer* streamer = CreateTextStreamer(stream, encoding, lineFormat, flags);
  EXPECT_NE(streamer, nullptr);
  EXPECT_EQ(stream->references(), 2);
  write(streamer);
  streamer->release();
  EXPECT_EQ(stream->references(), 1);
  std::string bytes = stream->bytes();
  stream->release();
  return bytes;
}

// Reading.

TEST(TextStreamerReadTest, ByteOrderMarkChoosesTheEncoding) {
  static const struct {
    std::string bytes;
    TextEncoding given;
    TextEncoding detected;
    std::u16string text;
  } cases[] = {
      {std::string("\xFF\xFE"
                   "A\x00",
                   4),
       kEncodingUtf8, kEncodingUtf16LE, u"A"},
      {std::string("\xFE\xFF\x00"
                   "A\x00\xE9",
                   6),
       kEncodingAscii, kEncodingUtf16BE, u"A\u00E9"},
      {"\xEF\xBB\xBF"
       "caf\xC3\xA9",
       kEncodingLatin1, kEncodingUtf8, u"caf\u00E9"},
      {"\xE9t\xE9", kEncodingUnknown, kEncodingLatin1, u"\u00E9t\u00E9"},
      {"\xEF\xBB", kEncodingUnknown, kEncodingLatin1, u"\u00EF\u00BB"},  // a partial mark is text
      {"caf\xC3\xA9", kEncodingUtf8, kEncodingUtf8, u"caf\u00E9"},
      {"x", kEncodingUtf8, kEncodingUtf8, u"x"},
      {std::string("\xFE\xFF\x00", 3), kEncodingUtf8, kEncodingUtf16BE, u"\uFFFD"},  // half a unit left at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    for (int32_t maxChunk : {0, 1}) {
      SCOPED_TRACE(maxChunk);
      Reader reader(c.bytes, c.given, maxChunk);
      EXPECT_EQ(reader.streamer->getEncoding(), c.given) << "nothing is read at creation";
      EXPECT_EQ(readAllChars(reader.streamer), c.text);
      EXPECT_EQ(reader.streamer->getEncoding(), c.detected);
      EXPECT_TRUE(reader.streamer->isEndOfStream());
    }
  }
}

TEST(TextStreamerReadTest, MarkAloneHoldsNoCharacter) {
  {
    Reader reader("\xEF\xBB\xBF");
    char16_t unit = u'?';
    EXPECT_FALSE(reader.streamer->readChar(&unit));
    EXPECT_EQ(unit, u'?');
    EXPECT_TRUE(reader.streamer->isEndOfStream());
  }
  {
    Reader reader("\xEF\xBB\xBF");
    String line = stringOf(u"poison");
    EXPECT_FALSE(reader.streamer->readLine(&line));
    EXPECT_EQ(textOf(line), u"");
  }
}

TEST(TextStreamerReadTest, LinesAndTheirFormats) {
  Reader reader("a\r\nb\rc\nlast");
  static const struct {
    std::u16string line;
    LineFormat format;
  } expected[] = {{u"a", kLineFormatCRLF}, {u"b", kLineFormatCR}, {u"c", kLineFormatLF}, {u"last", kLineFormatLF}};
  for (const auto& e : expected) {
    String line = stringOf(u"poison");
    ASSERT_TRUE(reader.streamer->readLine(&line));
    EXPECT_EQ(textOf(line), e.line);
    EXPECT_EQ(reader.streamer->getLineFormat(), e.format);
  }
  String line = stringOf(u"poison");
  EXPECT_FALSE(reader.streamer->readLine(&line));
  EXPECT_EQ(textOf(line), u"");
}

TEST(TextStreamerReadTest, EmptyLinesAndACarriageReturnAtTheEnd) {
  Reader reader("\n\r\n\r");
  String line = stringOf(u"poison");
  ASSERT_TRUE(reader.streamer->readLine(&line));
  EXPECT_EQ(textOf(line), u"");
  EXPECT_EQ(reader.streamer->getLineFormat(), kLineFormatLF);
  ASSERT_TRUE(reader.streamer->readLine(&line));
  EXPECT_EQ(reader.streamer->getLineFormat(), kLineFormatCRLF);
  ASSERT_TRUE(reader.streamer->readLine(&line));
  EXPECT_EQ(textOf(line), u"");
  EXPECT_EQ(reader.streamer->getLineFormat(), kLineFormatCR);
  EXPECT_FALSE(reader.streamer->readLine(&line));
}

TEST(TextStreamerReadTest, LongLinesArriveWhole) {
  std::string bytes;
  std::u16string first, second;
  for (int i = 0; i < 3000; ++i) {
    bytes += static_cast<char>('a' + i % 26);
    first += static_cast<char16_t>('a' + i % 26);
  }
  bytes += "\n";
  for (int i = 0; i < 1025; ++i) {
    bytes += "\xC3\xA9";
    second += u'\u00E9';
  }
  Reader reader(bytes, kEncodingUtf8, 5);
  String line;
  ASSERT_TRUE(reader.streamer->readLine(&line));
  EXPECT_EQ(textOf(line), first);
  ASSERT_TRUE(reader.streamer->readLine(&line));
  EXPECT_EQ(textOf(line), second);
  EXPECT_FALSE(reader.streamer->readLine(&line));
}

// Characters above U+FFFF come out as surrogate pairs, not as their low 16
// bits; malformed input reads as U+FFFD and reading goes on.
TEST(TextStreamerReadTest, SupplementaryCharactersAsPairsAndMalformedAsReplacement) {
  static const struct {
    std::string bytes;
    TextEncoding encoding;
    std::u16string text;
  } cases[] = {
      {"a\xF0\x9F\x98\x80z", kEncodingUtf8, u"a\U0001F600z"},
      {"\xF4\x8F\xBF\xBF", kEncodingUtf8, u"\U0010FFFF"},
      // Beyond Unicode: one U+FFFD per maximal subpart, as Python and ICU.
      {"\xF8\x88\x80\x80\x80!", kEncodingUtf8, u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD!"},
      {"\xED\xA0\x80", kEncodingUtf8, u"\uFFFD\uFFFD\uFFFD"},
      {std::string("\xD8\x3D\xDE\x00\x00"
                   "b",
                   6),
       kEncodingUtf16BE, u"\U0001F600b"},
      {"ab\xFF"
       "cd\xC3(",
       kEncodingUtf8, u"ab\uFFFDcd\uFFFD("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    {
      Reader reader(c.bytes, c.encoding);
      EXPECT_EQ(readAllChars(reader.streamer), c.text);
    }
    {
      Reader reader(c.bytes, c.encoding);
      String line;
      ASSERT_TRUE(reader.streamer->readLine(&line));
      EXPECT_EQ(textOf(line), c.text);
    }
  }
}

TEST(TextStreamerReadTest, NullStreamHasNoCharacters) {
  ITextStreamer* streamer = CreateTextStreamer(nullptr, kEncodingUtf8, kLineFormatLF, 0);
  ASSERT_NE(streamer, nullptr);
  char16_t unit = u'?';
  EXPECT_FALSE(streamer->readChar(&unit));
  EXPECT_EQ(unit, u'?');
  String line = stringOf(u"poison");
  EXPECT_FALSE(streamer->readLine(&line));
  EXPECT_EQ(textOf(line), u"");
  EXPECT_TRUE(streamer->writeLine(&line, true)) << "a short line has nowhere to go but fails nothing";
  streamer->release();
}

// Writing.

TEST(TextStreamerWriteTest, ByteOrderMarkAndEncodings) {
  static const struct {
    TextEncoding encoding;
    int32_t flags;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {kEncodingUtf16BE, 0, u"A",
       std::string("\xFE\xFF\x00"
                   "A",
                   4)},
      {kEncodingUtf16BE, kSuppressByteOrderMark, u"A",
       std::string("\x00"
                   "A",
                   2)},
      {kEncodingUtf16LE, 0, u"A\U0001F600",
       std::string("\xFF\xFE"
                   "A\x00\x3D\xD8\x00\xDE",
                   8)},
      {kEncodingUtf8, 0, u"\u00E9", "\xEF\xBB\xBF\xC3\xA9"},
      {kEncodingUtf8, 0x10 | kSuppressByteOrderMark, u"\U0001F600", "\xF0\x9F\x98\x80"},
      {kEncodingAscii, 0, u"caf\u00E9", "caf?"},
      {kEncodingLatin1, 0, u"caf\u00E9\u20AC", "caf\xE9?"},
      {kEncodingShiftJis, 0, u"a\u3042", "a?"},
      {kEncodingUnknown, 0, u"\u00E9", "?"},
      // A high surrogate pairs only with a low one; otherwise it stands
      // alone and the next unit is kept.
      {kEncodingUtf8, kSuppressByteOrderMark,
       u"\xD83D"
       u"A",
       "\xED\xA0\xBD"
       "A"},
      {kEncodingUtf16LE, kSuppressByteOrderMark,
       u"\xD83D"
       u"A",
       std::string("\xFD\xFF"
                   "A\x00",
                   4)},
      {kEncodingUtf16LE, kSuppressByteOrderMark, u"\xDE00", std::string("\xFD\xFF", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.encoding << " " << c.bytes);
    std::string bytes = written(c.encoding, c.flags, kLineFormatNone, [&](ITextStreamer* streamer) {
      String text = stringOf(c.text);
      EXPECT_TRUE(streamer->writeLine(&text, true));
    });
    EXPECT_EQ(bytes, c.bytes);
  }
}

TEST(TextStreamerWriteTest, WriteCharStoresUnitsUnpaired) {
  EXPECT_EQ(written(kEncodingUtf16LE, kSuppressByteOrderMark, kLineFormatNone,
                    [](ITextStreamer* streamer) { EXPECT_TRUE(streamer->writeChar(0xD83D)); }),
            std::string("\xFD\xFF", 2));
  EXPECT_EQ(written(kEncodingUtf8, kSuppressByteOrderMark, kLineFormatNone,
                    [](ITextStreamer* streamer) { EXPECT_TRUE(streamer->writeChar(0xD83D)); }),
            "\xED\xA0\xBD");
}

TEST(TextStreamerWriteTest, TrailingHighSurrogateFailsTheLine) {
  std::string bytes = written(kEncodingUtf8, kSuppressByteOrderMark, kLineFormatLF, [](ITextStreamer* streamer) {
    String text = stringOf(u"ab\xD83D");
    EXPECT_FALSE(streamer->writeLine(&text, true));
  });
  EXPECT_EQ(bytes, "ab");
}

TEST(TextStreamerWriteTest, LineEndsOfEachFormat) {
  static const struct {
    LineFormat format;
    std::string bytes;
  } cases[] = {{kLineFormatNone, "ab"},
               {kLineFormatCRLF, "a\r\nb\r\n"},
               {kLineFormatCR, "a\rb\r"},
               {kLineFormatLF, "a\nb\n"},
               {7, "ab"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(written(kEncodingAscii, 0, c.format,
                      [](ITextStreamer* streamer) {
                        String a = stringOf(u"a");
                        EXPECT_TRUE(streamer->writeLine(&a, true));
                        EXPECT_TRUE(streamer->writeChar(u'b'));
                        EXPECT_TRUE(streamer->writeNewline());
                      }),
              c.bytes);
  }
}

TEST(TextStreamerWriteTest, EmptyTextWithoutLineEndStartsNothing) {
  EXPECT_EQ(written(kEncodingUtf8, 0, kLineFormatLF,
                    [](ITextStreamer* streamer) {
                      String empty;
                      EXPECT_TRUE(streamer->writeLine(&empty, false));
                      EXPECT_TRUE(streamer->writeLine(nullptr, false));
                    }),
            "");
  EXPECT_EQ(written(kEncodingUtf8, 0, kLineFormatLF,
                    [](ITextStreamer* streamer) {
                      String empty;
                      EXPECT_TRUE(streamer->writeLine(&empty, true));
                    }),
            "\xEF\xBB\xBF\n");
}

TEST(TextStreamerWriteTest, BlocksReachTheStreamAsTheyFillAndFlushBufferWritesTheRest) {
  auto stream = held(MemoryStream::create());
  auto streamer = held(TextStreamer::create(stream.get(), kEncodingUtf8, kLineFormatLF, kSuppressByteOrderMark));
  ASSERT_NE(streamer.get(), nullptr);
  std::u16string text(700, u'x');
  String value = stringOf(text);
  EXPECT_TRUE(streamer->writeLine(&value, false));
  EXPECT_EQ(stream->bytes(), std::string(512, 'x')) << "one full block, the rest waits";
  streamer->flushBuffer();
  EXPECT_EQ(stream->bytes(), std::string(700, 'x'));
  EXPECT_EQ(streamer->stream(), stream.get());
  EXPECT_EQ(streamer->encoding(), kEncodingUtf8);
  streamer.reset();
  EXPECT_EQ(stream->bytes(), std::string(700, 'x'));
}

TEST(TextStreamerWriteTest, FailingStreamShowsInTheResults) {
  auto stream = held(MemoryStream::create());
  stream->setFailAfter(100);
  auto streamer = held(CreateTextStreamer(stream.get(), kEncodingAscii, kLineFormatLF, 0));
  ASSERT_NE(streamer.get(), nullptr);
  String value = stringOf(std::u16string(511, u'y'));
  EXPECT_TRUE(streamer->writeLine(&value, false));
  EXPECT_FALSE(streamer->writeChar(u'z')) << "this call wrote the block, which fell short";
  EXPECT_TRUE(streamer->writeChar(u'z'));
  value = stringOf(std::u16string(600, u'y'));
  EXPECT_FALSE(streamer->writeLine(&value, true));
  streamer.reset();
  EXPECT_EQ(stream->bytes(), std::string(100, 'y'));
}

// No text is lost without a word: the call whose write fell short returns
// false, be it the text itself, the line end that completed a block, or
// the flush of what waits in the buffer.
TEST(TextStreamerWriteTest, TheCallThatLosesTextReturnsFalse) {
  static const struct {
    const char* what;
    int32_t maxChunk;   // bytes the stream takes per write (0: all)
    int64_t failAfter;  // bytes after which it takes nothing (-1: never)
    int32_t length;     // units of the line
    LineFormat lineFormat;
    bool line;    // what writeLine(text, true) returns
    int flush;    // what flushBuffer returns: 1 true, 0 false, -1 not asked
    size_t kept;  // bytes on the stream in the end
  } cases[] = {
      {"a stream that takes everything", 0, -1, 511, kLineFormatLF, true, 1, 512},
      {"the line end completes the block", 0, 100, 511, kLineFormatLF, false, 1, 100},
      {"CR completes the block, LF waits", 0, 100, 511, kLineFormatCRLF, false, 0, 100},
      {"the line waits, the flush loses it", 0, 30, 50, kLineFormatLF, true, 0, 30},
      {"the stream takes part of a block, the call ends", 100, -1, 600, kLineFormatLF, false, 1, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto stream = held(MemoryStream::create());
    stream->setMaxChunk(c.maxChunk);
    stream->setFailAfter(c.failAfter);
    auto streamer = held(TextStreamer::create(stream.get(), kEncodingAscii, c.lineFormat, kSuppressByteOrderMark));
    ASSERT_NE(streamer.get(), nullptr);
    String value = stringOf(std::u16string(c.length, u'y'));
    EXPECT_EQ(streamer->writeLine(&value, true), c.line);
    if (c.flush >= 0) {
      EXPECT_EQ(streamer->flushBuffer(), c.flush == 1);
    }
    streamer.reset();
    EXPECT_EQ(stream->bytes().size(), c.kept);
  }
}

// A target that keeps every write as it came, so that where blocks end
// shows, and, like MemoryStream, takes at most maxChunk bytes a write and
// nothing beyond failAfter bytes.
class WriteLog final : public CallerObject<IStream> {
 public:
  WriteLog(int32_t maxChunk, int64_t failAfter) : maxChunk_(maxChunk), failAfter_(failAfter) {}
  int32_t read(void*, int32_t) override { return -1; }
  int32_t write(const void* data, int32_t size) override {
    int64_t take = maxChunk_ > 0 && size > maxChunk_ ? maxChunk_ : size;
    if (failAfter_ >= 0) take = std::max<int64_t>(0, std::min<int64_t>(take, failAfter_ - taken_));
    log += std::to_string(size) + ":" + std::string(static_cast<const char*>(data), static_cast<size_t>(take)) + "|";
    taken_ += take;
    return static_cast<int32_t>(take);
  }
  int64_t tell() override { return taken_; }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }
  std::string log;

 private:
  int32_t maxChunk_;
  int64_t failAfter_;
  int64_t taken_ = 0;
};

// Random UTF-16 rich in what the encoders treat apart: ASCII runs short and
// long, two- and three-byte characters, the edges between them, pairs from
// every plane, lone halves of either kind and a high half before a
// non-surrogate.
std::u16string randomText(std::mt19937& random, size_t pieces) {
  static const char16_t kEdges[] = {0x00, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFE, 0xFFFF, u'\r'};
  std::u16string text;
  for (size_t i = 0; i < pieces; ++i) {
    switch (random() % 9) {
      case 0:
      case 1:
        text.append(random() % 40, static_cast<char16_t>(u'a' + random() % 26));
        break;
      case 2:
        for (size_t n = random() % 700; n > 0; --n) text += static_cast<char16_t>(0x20 + random() % 0x5F);
        break;
      case 3:
        text += static_cast<char16_t>(0x80 + random() % 0x780);
        break;
      case 4:
        text += static_cast<char16_t>(0x800 + random() % (0xD800 - 0x800));
        break;
      case 5: {
        uint32_t codePoint = 0x10000 + random() % 0x100000;
        text += static_cast<char16_t>(utf16::highSurrogate(codePoint));
        text += static_cast<char16_t>(utf16::lowSurrogate(codePoint));
        break;
      }
      case 6:
        text += static_cast<char16_t>(0xD800 + random() % 0x800);  // a lone half, or a pair by chance
        break;
      case 7:
        text += kEdges[random() % (sizeof kEdges / sizeof kEdges[0])];
        break;
      default:
        text += static_cast<char16_t>(0xE000 + random() % 0x2000);
        break;
    }
  }
  return text;
}

// The direct path (UTF-8 and UTF-16 bytes made straight from UTF-16) puts
// the same bytes on the stream in the same writes, with the same result of
// every call, as the path through the encoder: random text and calls, every
// encoding the streamer writes, block ends anywhere, streams that take
// everything, take writes in part or stop taking.
TEST(TextStreamerWriteTest, DirectPathAgreesWithThePathThroughTheEncoder) {
  static const TextEncoding kEncodings[] = {kEncodingUtf8,     kEncodingUtf16LE, kEncodingUtf16BE, kEncodingAscii,
                                            kEncodingLatin1,   kEncodingAnsi,    kEncodingCp437,   kEncodingMacRoman,
                                            kEncodingShiftJis, kEncodingSystem,  kEncodingUnknown, 0x58585858};
  std::mt19937 random(5);
  for (int round = 0; round < 240; ++round) {
    const TextEncoding encoding = kEncodings[round % (sizeof kEncodings / sizeof kEncodings[0])];
    const LineFormat lineFormat = static_cast<LineFormat>(random() % 5);
    const int32_t flags = random() % 2 ? kSuppressByteOrderMark : 0;
    const int32_t maxChunk = random() % 3 == 0 ? static_cast<int32_t>(1 + random() % 3000) : 0;
    const int64_t failAfter = random() % 3 == 0 ? static_cast<int64_t>(random() % 20000) : -1;
    SCOPED_TRACE(testing::Message() << "round " << round << " encoding " << std::hex << encoding << std::dec
                                    << " format " << lineFormat << " chunk " << maxChunk << " fail " << failAfter);
    struct Run {
      RefPtr<WriteLog> stream;
      RefPtr<TextStreamer> streamer;
      std::string results;
    } runs[2];
    const TextStreamer::WritePath paths[2] = {TextStreamer::WritePath::kDirect,
                                              TextStreamer::WritePath::kThroughEncoder};
    for (int i = 0; i < 2; ++i) {
      runs[i].stream = held(new WriteLog(maxChunk, failAfter));
      runs[i].streamer = held(TextStreamer::create(runs[i].stream.get(), encoding, lineFormat, flags, paths[i]));
      ASSERT_NE(runs[i].streamer.get(), nullptr);
    }
    bool started = false;  // a call stored a character
    for (int call = 0, calls = static_cast<int>(1 + random() % 40); call < calls; ++call) {
      const uint32_t kind = random() % 10;
      const bool lineEnd = random() % 2;
      std::u16string text = randomText(random, random() % 30);
      if (kind == 0 && !text.empty()) text.back() = static_cast<char16_t>(0xD800 + random() % 0x400);  // fails
      const char16_t unit = static_cast<char16_t>(random() % 3 ? random() % 0x80 : random() % 0x10000);
      started = started || (kind < 7 && !text.empty()) || kind == 7;
      for (Run& run : runs) {
        bool result;
        if (kind < 5) {
          String value = stringOf(text);
          result = run.streamer->writeLine(&value, lineEnd);
        } else if (kind < 7) {
          result = run.streamer->writeUnits(text.data(), static_cast<int32_t>(text.size()), lineEnd);
        } else if (kind == 7) {
          result = run.streamer->writeChar(unit);
        } else if (kind == 8) {
          result = run.streamer->writeNewline();
        } else {
          result = run.streamer->flushBuffer();
        }
        run.results += result ? '1' : '0';
      }
    }
    const bool utf = encoding == kEncodingUtf8 || encoding == kEncodingUtf16LE || encoding == kEncodingUtf16BE;
    EXPECT_EQ(runs[0].streamer->encodesDirectly(), utf && started);
    EXPECT_FALSE(runs[1].streamer->encodesDirectly());
    for (Run& run : runs) run.streamer.reset();
    EXPECT_EQ(runs[0].results, runs[1].results);
    EXPECT_EQ(runs[0].stream->log, runs[1].stream->log);
  }
}

// The UTF-8 bytes of well-formed UTF-16, one code point at a time.
std::string utf8Of(const std::u16string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (utf16::isHighSurrogate(c)) c = utf16::combineSurrogates(c, text[++i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      bytes += static_cast<char>(0xC0 | (c >> 6));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      bytes += static_cast<char>(0xE0 | (c >> 12));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | (c >> 18));
      bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return bytes;
}

// Lines handed over in UTF-8 (writeUtf8, the writers' lines) put the same
// bytes on the stream in the same writes, with the same result of every
// call, as their units through writeUnits: random well-formed text, every
// line format, lines that end a block at their last character, within a
// character's bytes or at their line end, streams that take writes in part
// or stop taking.
TEST(TextStreamerWriteTest, Utf8LinesAgreeWithTheirUnits) {
  std::mt19937 random(23);
  for (int round = 0; round < 300; ++round) {
    const LineFormat lineFormat = static_cast<LineFormat>(random() % 5);
    const int32_t maxChunk = random() % 3 == 0 ? static_cast<int32_t>(1 + random() % 3000) : 0;
    const int64_t failAfter = random() % 3 == 0 ? static_cast<int64_t>(random() % 20000) : -1;
    SCOPED_TRACE(testing::Message() << "round " << round << " format " << lineFormat << " chunk " << maxChunk
                                    << " fail " << failAfter);
    struct Run {
      RefPtr<WriteLog> stream;
      RefPtr<TextStreamer> streamer;
      std::string results;
    } runs[2];
    for (Run& run : runs) {
      run.stream = held(new WriteLog(maxChunk, failAfter));
      run.streamer = held(TextStreamer::create(run.stream.get(), kEncodingUtf8, lineFormat, 0));
      ASSERT_NE(run.streamer.get(), nullptr);
      // Writing starts (and with it the UTF-8 blocks) with a first line.
      run.results += run.streamer->writeUnits(u"<?x?>", 5, true) ? '1' : '0';
      ASSERT_TRUE(run.streamer->takesUtf8());
    }
    for (int call = 0, calls = static_cast<int>(1 + random() % 60); call < calls; ++call) {
      // No NUL and no lone half: what a writer's line holds.
      std::u16string text = randomText(random, random() % 12);
      for (size_t i = 0; i < text.size(); ++i) {
        if (utf16::isHighSurrogate(text[i]) && i + 1 < text.size() && utf16::isLowSurrogate(text[i + 1])) {
          ++i;
        } else if (text[i] == 0 || utf16::isSurrogate(text[i])) {
          text[i] = u'x';
        }
      }
      const bool lineEnd = random() % 3 != 0;
      const std::string bytes = utf8Of(text);
      int32_t codePoints = 0;
      for (char byte : bytes) codePoints += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
      const bool flush = random() % 8 == 0;
      for (int i = 0; i < 2; ++i) {
        Run& run = runs[i];
        bool result = i == 0 ? run.streamer->writeUnits(text.data(), static_cast<int32_t>(text.size()), lineEnd)
                             : run.streamer->writeUtf8(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                       static_cast<int32_t>(bytes.size()), codePoints, lineEnd);
        run.results += result ? '1' : '0';
        if (flush) run.results += run.streamer->flushBuffer() ? '1' : '0';
      }
    }
    for (Run& run : runs) run.streamer.reset();
    EXPECT_EQ(runs[0].results, runs[1].results);
    EXPECT_EQ(runs[0].stream->log, runs[1].stream->log);
  }
}

TEST(TextStreamerTest, WritingUsesTheEncodingOfAMarkReadBefore) {
  auto stream =
      held(MemoryStream::create(std::string("\xFF\xFE"
                                            "A\x00",
                                            4)));
  auto streamer = held(CreateTextStreamer(stream.get(), kEncodingUtf8, kLineFormatNone, 0));
  ASSERT_NE(streamer.get(), nullptr);
  char16_t unit = 0;
  ASSERT_TRUE(streamer->readChar(&unit));
  EXPECT_EQ(unit, u'A');
  EXPECT_TRUE(streamer->writeChar(u'B'));
  streamer.reset();
  // Written at the stream's position after the 4 bytes read.
  EXPECT_EQ(stream->bytes(), std::string("\xFF\xFE"
                                         "A\x00\xFF\xFE"
                                         "B\x00",
                                         8));
}

TEST(TextStreamerTest, InterfacesAndReferences) {
  auto stream = held(MemoryStream::create());
  auto streamer = held(CreateTextStreamer(stream.get(), kEncodingUtf8, kLineFormatCRLF, 0));
  ASSERT_NE(streamer.get(), nullptr);
  EXPECT_EQ(stream->references(), 2);
  EXPECT_EQ(streamer->getEncoding(), kEncodingUtf8);
  EXPECT_EQ(streamer->getLineFormat(), kLineFormatCRLF);
  EXPECT_FALSE(streamer->isEndOfStream());
  void* out = nullptr;
  ASSERT_EQ(streamer->queryInterface(ITextStreamer::iid, &out), kResultOk);
  EXPECT_EQ(out, streamer.get());
  static_cast<IUnknown*>(out)->release();
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(streamer->queryInterface(IStream::iid, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);
  streamer.reset();
  EXPECT_EQ(stream->references(), 1);
  EXPECT_EQ(stream->bytes(), "") << "nothing is written unless text is";
}

}  // namespace
}  // namespace ryx
