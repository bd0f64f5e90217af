// The Crc32 export: zlib's CRC-32, continued across calls.
#include <gtest/gtest.h>
#include <ryxtext/transform.h>

#include <cstring>
#include <string>

namespace {

// Length comes from the string, not from a terminator, so zero bytes inside it count. The crc
// argument is the value for the bytes before; 0 starts afresh.
uint32_t crcOf(const std::string& text, uint32_t crc = 0) {
  return Crc32(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), crc);
}

TEST(Crc32Test, KnownValues) {
  static const struct {
    std::string text;
    uint32_t crc;
  } cases[] = {
      {"123456789", 0xCBF43926u},  // the standard check value
      {"", 0u},
      {"a", 0xE8B7BE43u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(32, '\0'), 0x190A55ADu},
      {std::string(32, '\xff'), 0xFF6CAB0Bu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(crcOf(c.text), c.crc);
  }
}

TEST(Crc32Test, ContinuesAcrossCalls) {
  std::string text = "The quick brown fox jumps over the lazy dog";
  // Both ends are included: split 0 makes the first part empty and split 43 the second, with the
  // same result.
  for (size_t split = 0; split <= text.size(); ++split) {
    SCOPED_TRACE(split);
    EXPECT_EQ(crcOf(text.substr(split), crcOf(text.substr(0, split))), 0x414FA339u);
  }
  // An empty block leaves the value as it is.
  EXPECT_EQ(crcOf("", 0x12345678u), 0x12345678u);
}

// Null differs from an empty block: it drops the value passed in and gives 0.
TEST(Crc32Test, NullDataGivesZero) {
  EXPECT_EQ(Crc32(nullptr, 0, 0), 0u);
  EXPECT_EQ(Crc32(nullptr, 10, 0xCBF43926u), 0u);
}

}  // namespace
