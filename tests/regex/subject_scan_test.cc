// The subject scans against plain reference loops: UTF-16 length and pairing
// at every alignment and NUL position, UTF-8 well-formedness against the
// codec's validPrefix on adversarial and random bytes.
#include "regex/subject_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codecs/utf8.h"

namespace ryx {
namespace {

bool referencePaired(const std::u16string& units) {
  for (size_t i = 0; i < units.size(); ++i) {
    char16_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
      ++i;
    else if (unit >= 0xD800 && unit <= 0xDFFF)
      return false;
  }
  return true;
}

TEST(SubjectScanTest, Utf16LengthAndPairsAtEveryAlignment) {
  static const char16_t kPieces[][3] = {
      {u'a', 0, 0},        {0x00e9, 0, 0}, {0xd83d, 0xde00, 0}, {0xd83d, 0, 0}, {0xde00, 0, 0},
      {0xdbff, 0xdfff, 0}, {0xffff, 0, 0}, {0xf7ff, 0, 0},      {0xe000, 0, 0},
  };
  std::mt19937 random(19);
  std::vector<char16_t> buffer(200);
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    size_t pieces = random() % 24;
    for (size_t i = 0; i < pieces; ++i) text += kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
    size_t offset = random() % 8;                        // every 2-byte alignment within 16 bytes
    std::fill(buffer.begin(), buffer.end(), u'\xd800');  // a lone surrogate after the NUL must not count
    std::copy(text.begin(), text.end(), buffer.begin() + offset);
    buffer[offset + text.size()] = 0;
    SCOPED_TRACE(testing::Message() << "round " << round << " offset " << offset << " units " << text.size());
    SubjectScan scan = scanUtf16(buffer.data() + offset);
    ASSERT_EQ(scan.length, text.size());
    ASSERT_EQ(scan.wellFormed, referencePaired(text));
  }
}

TEST(SubjectScanTest, Utf8AgreesWithTheCodec) {
  static const char* const kCases[] = {
      "",
      "plain ascii text longer than sixteen bytes",
      "caf\xC3\xA9",
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
      "\xF0\x9F\x98\x80",
      "\xC0\xAF",
      "\xC1\xBF",
      "\xE0\x9F\xBF",
      "\xED\xA0\x80",
      "\xED\x9F\xBF",
      "\xF0\x8F\xBF\xBF",
      "\xF4\x90\x80\x80",
      "\xF4\x8F\xBF\xBF",
      "\xF5\x80\x80\x80",
      "\xFF",
      "\x80",
      "\xC3",
      "\xE6\x97",
      "\xF0\x9F\x98",
      "abcdefghijklmnop\xE6\x97\xA5",
      "abcdefghijklmnop\xE6\x97",
      "\xEF\xBF\xBE",
  };
  for (const char* c : kCases) {
    SCOPED_TRACE(c);
    int32_t length = static_cast<int32_t>(strlen(c));
    EXPECT_EQ(scanUtf8(c, static_cast<size_t>(length)), utf8::validPrefix(c, length) == length);
  }
  // Random bytes weighted towards lead and continuation bytes.
  static const unsigned char kBytes[] = {'a',  0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                         0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
  std::mt19937 random(23);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 40, 'x');
    for (char& byte : text)
      if (random() % 3) byte = static_cast<char>(kBytes[random() % sizeof kBytes]);
    int32_t length = static_cast<int32_t>(text.size());
    ASSERT_EQ(scanUtf8(text.data(), text.size()), utf8::validPrefix(text.data(), length) == length) << round;
  }
}

}  // namespace
}  // namespace ryx
