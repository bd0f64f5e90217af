// Out-of-memory loops over the dictionaries: creation, appends, setEntry,
// copyFrom and convertTo with each heap allocation refused in turn. An
// append that runs out of memory stores nothing; every entry that is
// stored is whole; no block is left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collections/string_dictionary.h"
#include "core/heap_faults.h"
#include "support/heap_faults.h"
#include "support/string_values.h"
#include "support/utf8.h"

namespace ryx {
namespace {

using testing_support::forEachAllocationFailure;

using testing_support::admitTheRest;
using testing_support::expectNullOrWhole;
using testing_support::held;

// The assign is checked, so running out of memory in here would itself fail the test. The append
// tests therefore build their 16-bit keys and values before a refusal loop starts.
String str(const char16_t* text) {
  String value;
  EXPECT_EQ(value.assign(text), kResultOk);
  return value;
}

std::string utf8Of(const String& value) { return testing_support::utf8Of(testing_support::textOf(value)); }
std::string textOf(const CString& value) { return value.text() ? std::string(value.text()) : std::string(); }

std::vector<std::string> entriesOf(IStringDictionary* dictionary) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < dictionary->countEntries(); ++i)
    out.push_back(utf8Of(dictionary->getKeyAt(i)) + "=" + utf8Of(dictionary->getValueAt(i)));
  return out;
}
std::vector<std::string> entriesOf(ICStringDictionary* dictionary) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < dictionary->countEntries(); ++i)
    out.push_back(textOf(dictionary->getKeyAt(i)) + "=" + textOf(dictionary->getValueAt(i)));
  return out;
}

// After a run with one allocation refused: exactly one entry of `expected`
// is missing and the others are whole and in order.
void expectOneEntryMissing(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  // The counts are compared first because the walk below would not notice a loss at the end: if
  // only the last entry is missing, nothing mismatches and skipped stays 0.
  ASSERT_EQ(actual.size() + 1, expected.size());
  size_t skipped = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    // The first mismatch is taken as the gap, and from there on the two lists are compared one
    // apart. With expected a, b, c and actual a, c, entry 1 differs from b, skipped becomes 1, and
    // c is compared with expected[2]. The limit of one gap also keeps i + skipped inside expected.
    if (actual[i] != expected[i + skipped]) ++skipped;
    ASSERT_LE(skipped, 1u);
    EXPECT_EQ(actual[i], expected[i + skipped]) << "entry " << i;
  }
}

// The keys must stay distinct, since a gap is found by comparing entries; free of '=', since SetUp
// splits at the first one; and below U+0800 for utf8Of. The values mix short, accented, longer and
// empty texts.
const char16_t* const kKeys[] = {u"alpha", u"b\u00e9ta", u"gamma", u"delta", u"epsilon", u"z\u00eata", u"eta"};
const char16_t* const kValues[] = {u"1", u"caf\u00e9", u"a longer value than sixteen", u"4", u"", u"6", u"seven"};
// Must match the length of both arrays, which the loops index with it. Seven entries also need
// more than one growth step of five.
constexpr int kEntries = 7;

std::vector<std::string> expectedEntries() {
  std::vector<std::string> out;
  for (int i = 0; i < kEntries; ++i) out.push_back(utf8Of(str(kKeys[i])) + "=" + utf8Of(str(kValues[i])));
  return out;
}

TEST(DictionaryOomTest, CreateIsNullOrEmpty) {
  expectNullOrWhole(CreateStringDictionary,
                    [](IStringDictionary* dictionary) { EXPECT_EQ(dictionary->countEntries(), 0); });
  expectNullOrWhole(CreateCStringDictionary,
                    [](ICStringDictionary* dictionary) { EXPECT_EQ(dictionary->countEntries(), 0); });
}

// Appends to a full array (5 entries) and to one with room, by appendEntry
// and by setEntry with a new key.
TEST(DictionaryOomTest, AppendsStoreNothingWhenMemoryRunsOut) {
  for (int prefill : {4, 5}) {
    for (bool viaSet : {false, true}) {
      SCOPED_TRACE(testing::Message() << prefill << " entries, " << (viaSet ? "setEntry" : "appendEntry"));
      auto dictionary = held(CreateStringDictionary());
      auto cDictionary = held(CreateCStringDictionary());
      ASSERT_TRUE(dictionary && cDictionary);
      for (int i = 0; i < prefill; ++i) {
        dictionary->appendEntry(str(kKeys[i]), str(kValues[i]));
        cDictionary->appendEntry(CString("key"), CString("value"));
      }
      std::vector<std::string> before = entriesOf(dictionary.get()), cBefore = entriesOf(cDictionary.get());
      String key = str(u"new key"), value = str(u"new value");
      forEachAllocationFailure([&] {
        if (viaSet) {
          dictionary->setEntry(key, value);
        } else {
          dictionary->appendEntry(key, value);
        }
        std::vector<std::string> after = entriesOf(dictionary.get());
        if (heap::faults::failed()) {
          EXPECT_EQ(after, before);
        } else {
          ASSERT_EQ(after.size(), before.size() + 1);
          EXPECT_EQ(after.back(), "new key=new value");
        }
        admitTheRest();
        dictionary->removeEntry(key);
      });
      forEachAllocationFailure([&] {
        // Literals: the dictionary makes objects of its own for them.
        if (viaSet) {
          cDictionary->setEntry(CString("new key"), CString("new value"));
        } else {
          cDictionary->appendEntry(CString("new key"), CString("new value"));
        }
        std::vector<std::string> after = entriesOf(cDictionary.get());
        if (heap::faults::failed()) {
          EXPECT_EQ(after, cBefore);
        } else {
          ASSERT_EQ(after.size(), cBefore.size() + 1);
          EXPECT_EQ(after.back(), "new key=new value");
          EXPECT_NE(cDictionary->lookupValue(CString("new key")).get(), nullptr) << "an object of its own";
        }
        admitTheRest();
        cDictionary->removeEntry(CString("new key"));
      });
    }
  }
}

TEST(DictionaryOomTest, SetEntryOnAMatchKeepsTheOldValue) {
  auto dictionary = held(CreateCStringDictionary());
  ASSERT_TRUE(dictionary);
  dictionary->appendEntry(CString("key"), CString("old value"));
  forEachAllocationFailure([&] {
    dictionary->setEntry(CString("key"), CString("a new value from a literal"));
    ASSERT_EQ(dictionary->countEntries(), 1);
    if (heap::faults::failed()) {
      EXPECT_EQ(textOf(dictionary->getValueAt(0)), "old value");
    } else {
      EXPECT_EQ(textOf(dictionary->getValueAt(0)), "a new value from a literal");
    }
    admitTheRest();
    dictionary->setEntry(CString("key"), CString("old value"));
  });
}

class DictionaryCopyOomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = held(CreateStringDictionary());
    cSource_ = held(CreateCStringDictionary());
    ASSERT_TRUE(source_ && cSource_);
    for (int i = 0; i < kEntries; ++i) {
      source_->appendEntry(str(kKeys[i]), str(kValues[i]));
      std::string entry = expectedEntries()[i];
      size_t equals = entry.find('=');
      cSource_->appendEntry(CString(entry.substr(0, equals).c_str()), CString(entry.substr(equals + 1).c_str()));
    }
    ASSERT_EQ(entriesOf(source_.get()), expectedEntries());
    ASSERT_EQ(entriesOf(cSource_.get()), expectedEntries());
  }
  // Runs `fill` (which fills `target`) with each allocation refused: the
  // target then lacks exactly one entry, else has them all. The target is
  // emptied after each run.
  template <class Target, class Fill>
  void check(Target* target, Fill fill) {
    const std::vector<std::string> expected = expectedEntries();  // made before any refusal
    forEachAllocationFailure([&] {
      fill();
      if (heap::faults::failed()) {
        expectOneEntryMissing(entriesOf(target), expected);
      } else {
        EXPECT_EQ(entriesOf(target), expected);
      }
      target->removeAll();
    });
  }
  RefPtr<IStringDictionary> source_;
  RefPtr<ICStringDictionary> cSource_;
};

TEST_F(DictionaryCopyOomTest, CopyFromStoresWholeEntries) {
  auto target = held(CreateStringDictionary());
  auto cTarget = held(CreateCStringDictionary());
  ASSERT_TRUE(target && cTarget);
  check(target.get(), [&] { target->copyFrom(source_.get()); });
  check(cTarget.get(), [&] { cTarget->copyFrom(cSource_.get()); });
}

TEST_F(DictionaryCopyOomTest, ConvertToStoresWholeEntries) {
  auto target = held(CreateStringDictionary());
  auto cTarget = held(CreateCStringDictionary());
  ASSERT_TRUE(target && cTarget);
  check(cTarget.get(), [&] { source_->convertTo(cTarget.get(), kEncodingUtf8); });
  check(target.get(), [&] { cSource_->convertTo(target.get(), kEncodingUtf8); });
}

}  // namespace
}  // namespace ryx
