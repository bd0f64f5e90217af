// The UTF-16 subject scan against a plain reference loop: length and pairing
// at every alignment and NUL position.
#include "regex/subject_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace ryx
