// The UTF-8 helpers (codecs/utf8.h, and the byte builder forms the JSON
// reader and writer use) give what the platform's conversion gives (the
// string object's appendCString and toCString), so that a reader feeding
// the library's own writer directly writes what the way through string
// objects would.
#include "codecs/utf8.h"

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/code_page.h"

namespace {

// The byte builder the forms ask for, over a std::string.
class ByteBuilder {
 public:
  bool append(const char* bytes, int32_t count) {
    bytes_.append(bytes, static_cast<size_t>(count));
    return true;
  }
  char* extend(int32_t count) {
    size_t at = bytes_.size();
    bytes_.resize(at + static_cast<size_t>(count), '\xCC');
    return bytes_.data() + at;
  }
  void truncate(int32_t length) { bytes_.resize(static_cast<size_t>(length)); }
  int32_t length() const { return static_cast<int32_t>(bytes_.size()); }
  const char* data() const { return bytes_.data(); }

 private:
  std::string bytes_;
};

// Byte strings rich in the edges of UTF-8: every lead byte, continuation
// bytes, overlong and surrogate forms, truncated sequences.
std::string randomBytes(std::mt19937& random, size_t size) {
  static const unsigned char kPieces[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xA0,
                                          0x9F, 0xED, 0xEF, 0xF0, 0x90, 0x8F, 0xF4, 0xF5, 0xFF, 0xE2, 0x82};
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() % 3 ? kPieces[random() % sizeof kPieces] : random() % 256);
  return bytes;
}

// The units of the platform's conversion, up to the first zero unit (as
// the string object keeps them).
std::u16string viaPlatform(const std::string& bytes) {
  const int32_t length = static_cast<int32_t>(bytes.size());
  int32_t count = ryx::platform::multiByteToWide(ryx::platform::kCodePageUtf8, bytes.data(), length, nullptr, 0);
  std::u16string units(static_cast<size_t>(count), u'\0');
  if (count > 0) {
    EXPECT_EQ(ryx::platform::multiByteToWide(ryx::platform::kCodePageUtf8, bytes.data(), length, units.data(), count),
              count);
  }
  size_t zero = units.find(u'\0');
  if (zero != std::u16string::npos) units.resize(zero);
  return units;
}

std::u16string viaHelpers(const std::string& bytes) {
  ByteBuilder repaired;
  EXPECT_TRUE(ryx::utf8::appendRepaired(repaired, bytes.data(), static_cast<int32_t>(bytes.size())));
  EXPECT_EQ(ryx::utf8::validPrefix(repaired.data(), repaired.length()), repaired.length());
  std::u16string units(static_cast<size_t>(repaired.length()), u'\0');
  int32_t count = ryx::utf8::decodeToUtf16(repaired.data(), repaired.length(), units.data());
  EXPECT_GE(count, 0);
  units.resize(static_cast<size_t>(count < 0 ? 0 : count));
  // The trusting decoder (well-formed input) counts and writes the same.
  std::u16string trusted(static_cast<size_t>(ryx::utf8::utf16LengthOf(repaired.data(), repaired.length())), u'\0');
  EXPECT_EQ(ryx::utf8::decodeTrusted(repaired.data(), repaired.length(), trusted.data()),
            static_cast<int32_t>(trusted.size()));
  EXPECT_EQ(trusted, units);
  // Up to the first zero unit, as viaPlatform reads them.
  size_t zero = units.find(u'\0');
  if (zero != std::u16string::npos) units.resize(zero);
  return units;
}

TEST(Utf8Test, RepairAndDecodeAsTheStringConversion) {
  std::mt19937 random(13);
  for (int run = 0; run < 20000; ++run) {
    std::string bytes = randomBytes(random, 1 + random() % 12);
    if (bytes.find('\0') != std::string::npos) bytes.resize(bytes.find('\0'));
    if (bytes.empty()) continue;
    SCOPED_TRACE(testing::PrintToString(bytes));
    ASSERT_EQ(viaHelpers(bytes), viaPlatform(bytes));
  }
}

TEST(Utf8Test, Utf16AsTheStringConversion) {
  std::mt19937 random(7);
  static const char16_t kUnits[] = {u'a',   0x7F,   0x80,   0x7FF,  0x800,  0xD7FF,
                                    0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
  for (int run = 0; run < 20000; ++run) {
    std::u16string units;
    for (size_t n = 1 + random() % 8; n > 0; --n) units.push_back(kUnits[random() % std::size(kUnits)]);
    SCOPED_TRACE(testing::PrintToString(std::vector<int>(units.begin(), units.end())));
    char expected[64] = {};
    ASSERT_GT(ryx::platform::wideToMultiByte(ryx::platform::kCodePageUtf8, units.data(),
                                             static_cast<int32_t>(units.size()), expected, sizeof expected - 1),
              0);
    ByteBuilder out;
    ASSERT_TRUE(ryx::utf8::appendUtf16(out, units.data(), static_cast<int32_t>(units.size())));
    EXPECT_EQ(std::string(out.data(), static_cast<size_t>(out.length())), std::string(expected));
    char direct[8 * ryx::utf8::kMostBytesPerUnit];
    int32_t written = ryx::utf8::fromUtf16(units.data(), static_cast<int32_t>(units.size()), direct);
    EXPECT_EQ(std::string(direct, static_cast<size_t>(written)), std::string(expected));
  }
}

// decodeToUtf16 takes runs of three-byte sequences four at a time: long
// runs broken by every other kind of sequence (E0 and ED leads, whose second
// byte is limited, two- and four-byte ones, ASCII) and by malformed bytes at
// every place, each text at the end of a block of its own size at every
// alignment, give what the trusting decoder and the platform give, or -1
// exactly when the bytes are not well-formed.
TEST(Utf8Test, ThreeByteRunsDecodeAsOneAtATime) {
  static const char* const kBreaks[] = {
      "a",           "\xC3\xA9", "\xE0\xA0\x80",     "\xED\x9F\xBF", "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xE0\x80\x80",
      "\xE4\xB8",    "\x80",     "\xEF\xBF\xBF\xBF", "\xE1\x80\x80", "\xEC\xBF\xBF",     "\xEE\x80\x80", "\xC0\x80",
      "\xE4\xC0\x80"};
  std::mt19937 random(31);
  for (int run = 0; run < 4000; ++run) {
    std::string bytes;
    for (size_t n = random() % 40; n > 0; --n) {
      if (random() % 8) {
        // Any three-byte lead but E0 and ED, any continuation bytes.
        static const unsigned char kLeads[] = {0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7,
                                               0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xEE, 0xEF};
        bytes += static_cast<char>(kLeads[random() % sizeof kLeads]);
        bytes += static_cast<char>(0x80 + random() % 64);
        bytes += static_cast<char>(0x80 + random() % 64);
      } else {
        bytes += kBreaks[random() % std::size(kBreaks)];
      }
    }
    SCOPED_TRACE(testing::PrintToString(bytes));
    const int32_t length = static_cast<int32_t>(bytes.size());
    bool wellFormed = ryx::utf8::validPrefix(bytes.data(), length) == length;
    std::u16string expected;
    if (wellFormed) {
      expected.resize(static_cast<size_t>(ryx::utf8::utf16LengthOf(bytes.data(), length)));
      ASSERT_EQ(ryx::utf8::decodeTrusted(bytes.data(), length, expected.data()), static_cast<int32_t>(expected.size()));
      ASSERT_EQ(expected, viaPlatform(bytes));
    }
    for (size_t align = 0; align < 16; ++align) {
      std::unique_ptr<char[]> block(new char[align + bytes.size()]);
      memcpy(block.get() + align, bytes.data(), bytes.size());
      std::u16string units(bytes.size(), u'\0');
      int32_t count = ryx::utf8::decodeToUtf16(block.get() + align, length, units.data());
      if (!wellFormed) {
        ASSERT_EQ(count, -1) << align;
        continue;
      }
      ASSERT_GE(count, 0) << align;
      units.resize(static_cast<size_t>(count));
      ASSERT_EQ(units, expected) << align;
    }
  }
}

// The byte builder form converts in pieces: a pair across a piece's end is
// still one four-byte sequence, and a long text is whole.
TEST(Utf8Test, LongUtf16InPieces) {
  for (size_t before : {size_t{0}, size_t{1022}, size_t{1023}, size_t{1024}, size_t{5000}}) {
    SCOPED_TRACE(before);
    std::u16string units(before, u'a');
    units += u"\xD83D\xDE00\xD800";  // a pair, then an unpaired high surrogate at the end
    units += std::u16string(3000, 0x4E2D);
    ByteBuilder out;
    ASSERT_TRUE(ryx::utf8::appendUtf16(out, units.data(), static_cast<int32_t>(units.size())));
    std::string expected = std::string(before, 'a') + "\xF0\x9F\x98\x80\xEF\xBF\xBD";
    for (int i = 0; i < 3000; ++i) expected += "\xE4\xB8\xAD";
    EXPECT_EQ(std::string(out.data(), static_cast<size_t>(out.length())), expected);
  }
}

}  // namespace
