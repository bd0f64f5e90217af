// GCC 12 reports a false -Wrestrict inside std::basic_string::operator+ at -O3
// (GCC bug 105329); the concatenations here are ordinary.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include "strings/cstring_hash_table.h"

#include <gtest/gtest.h>
#include <ryxtext/strings.h>

#include <string>

namespace ryx {
namespace {

TEST(HashCStringTest, KnownValues) {
  static const struct {
    const char* text;
    int32_t hash;
  } cases[] = {
      {"", 0},
      {"a", 291},
      {"abc", 57888342},
      {"abcd", 184288298},
      {"hello", 495805608},
      {"\xE9", 2147483579},  // the byte counts as -23
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hashCString(c.text), c.hash);
    EXPECT_EQ(HashCString(c.text), c.hash);
  }
}

TEST(HashCStringTest, ReadsOnlyLengthAndTheOuterBytes) {
  // Same length, first two and last two bytes: same hash, whatever lies
  // between; a different length moves the shift.
  EXPECT_EQ(hashCString("abXYZcd"), hashCString("ab123cd"));
  EXPECT_NE(hashCString("abXYZcd"), hashCString("abXYcd"));
  std::string longKey(100000, 'x'), otherKey(100000, 'y');
  longKey[0] = otherKey[0] = 'a';
  otherKey[1] = otherKey[99998] = otherKey[99999] = 'x';
  EXPECT_EQ(hashCString(longKey.c_str()), hashCString(otherKey.c_str()));
  // Every result has bit 31 clear, high bytes and long lengths included.
  for (const char* text : {"\xFF\xFF\xFF\xFF", "\x80\x80", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"})
    EXPECT_GE(hashCString(text), 0) << text;
}

TEST(HashCStringTest, NullTextHashesAsEmpty) { EXPECT_EQ(HashCString(nullptr), 0); }

int destroyed = 0;

class TestEntry final : public CStringHashEntry {
 public:
  TestEntry(const char* key, int tag) : key_(key), tag_(tag) {}
  ~TestEntry() override { ++destroyed; }
  const char* key() const override { return key_.c_str(); }
  int tag() const { return tag_; }

 private:
  std::string key_;
  int tag_;
};

int tagOf(const CStringHashTable& table, const char* key) {
  CStringHashEntry* entry = table.find(key);
  return entry ? static_cast<TestEntry*>(entry)->tag() : -1;
}

TEST(CStringHashTableTest, FindsByWholeKeyWithinSharedBuckets) {
  CStringHashTable table;
  EXPECT_EQ(table.find("a"), nullptr) << "before init";
  TestEntry early("a", 0);
  EXPECT_FALSE(table.insert(&early)) << "before init";
  ASSERT_TRUE(table.init(7));
  EXPECT_FALSE(table.init(7)) << "a second init";
  EXPECT_EQ(table.bucketCount(), 7);
  // "abXcd" and "abYcd" share their hash; "ab" is a prefix of both.
  static const char* const keys[] = {"abXcd", "abYcd", "ab", "", "div", "Div"};
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(table.insert(new (std::nothrow) TestEntry(keys[i], i)));
  EXPECT_EQ(table.entryCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(tagOf(table, keys[i]), i) << keys[i];
  EXPECT_EQ(tagOf(table, "abZcd"), -1);
  EXPECT_EQ(tagOf(table, "abXc"), -1);
  EXPECT_EQ(tagOf(table, "DIV"), -1);
}

TEST(CStringHashTableTest, FirstInsertedOfEqualKeysWinsAndTableDestroysEntries) {
  destroyed = 0;
  {
    CStringHashTable table;
    ASSERT_TRUE(table.init(2500));
    ASSERT_TRUE(table.insert(new (std::nothrow) TestEntry("key", 1)));
    ASSERT_TRUE(table.insert(new (std::nothrow) TestEntry("key", 2)));
    // Many more than buckets in one table: chains only get longer.
    for (int i = 0; i < 5000; ++i) {
      std::string key = "k" + std::to_string(i);
      ASSERT_TRUE(table.insert(new (std::nothrow) TestEntry(key.c_str(), 100 + i)));
    }
    EXPECT_EQ(tagOf(table, "key"), 1);
    EXPECT_EQ(tagOf(table, "k4999"), 5099);
    EXPECT_EQ(table.entryCount(), 5002);
  }
  EXPECT_EQ(destroyed, 5002);
}

}  // namespace
}  // namespace ryx
