#include "collections/string_dictionary.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "collections/static_values.h"
#include "support/held.h"
#include "support/string_values.h"

namespace ryx {
namespace {

using testing_support::held;
using testing_support::stringValue;
using testing_support::textOf;
// Joins the 16-bit textOf brought in above as an overload. A null text reads as empty, so checks
// that must tell null from empty look at get() or text() instead.
std::string textOf(const CString& value) { return value.text() ? std::string(value.text()) : std::string(); }

// The entries as "key=value;..." for compact checks.
std::u16string entriesOf(IStringDictionary* dictionary) {
  // Entries come out in stored order, and an empty key still shows, as in "=v;".
  std::u16string out;
  for (int32_t i = 0; i < dictionary->countEntries(); ++i)
    out += textOf(dictionary->getKeyAt(i)) + u"=" + textOf(dictionary->getValueAt(i)) + u";";
  return out;
}
std::string entriesOf(ICStringDictionary* dictionary) {
  std::string out;
  for (int32_t i = 0; i < dictionary->countEntries(); ++i)
    out += textOf(dictionary->getKeyAt(i)) + "=" + textOf(dictionary->getValueAt(i)) + ";";
  return out;
}

// The two dictionaries keep the same rules over their own string kinds;
// Traits<Dictionary> makes a key or value of ASCII text and reads the
// entries back as "key=value;..." in UTF-16.
template <class Dictionary>
struct Traits;
template <>
struct Traits<StringDictionary> {
  static String of(const char* ascii) { return stringValue(std::u16string(ascii, ascii + strlen(ascii)).c_str()); }
  static const String& empty() { return emptyStringValue(); }
  static std::u16string entries(StringDictionary* dictionary) { return entriesOf(dictionary); }
};
template <>
struct Traits<CStringDictionary> {
  static CString of(const char* ascii) { return CString(ascii); }
  static const CString& empty() { return emptyCStringValue(); }
  static std::u16string entries(CStringDictionary* dictionary) {
    std::string narrow = entriesOf(dictionary);
    return std::u16string(narrow.begin(), narrow.end());
  }
};

template <class Dictionary>
class DictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dictionary_ = Dictionary::create();
    ASSERT_NE(dictionary_, nullptr);
  }
  void TearDown() override {
    if (dictionary_) {
      EXPECT_EQ(dictionary_->release(), 0u);
    }
  }
  static auto of(const char* ascii) { return Traits<Dictionary>::of(ascii); }
  std::u16string entries() { return Traits<Dictionary>::entries(dictionary_); }
  Dictionary* dictionary_ = nullptr;
};

using Dictionaries = ::testing::Types<StringDictionary, CStringDictionary>;
TYPED_TEST_SUITE(DictionaryTest, Dictionaries);

TYPED_TEST(DictionaryTest, NewDictionaryIsEmptyAndCaseSensitive) {
  auto* dictionary = this->dictionary_;
  const auto& empty = Traits<TypeParam>::empty();
  EXPECT_TRUE(dictionary->isCaseSensitive());
  EXPECT_EQ(dictionary->countEntries(), 0);
  EXPECT_EQ(&dictionary->getKeyAt(0), &empty);
  EXPECT_EQ(&dictionary->getValueAt(-1), &empty);
  EXPECT_EQ(&dictionary->lookupValue(this->of("a")), &empty);
}

TYPED_TEST(DictionaryTest, DuplicateKeysFirstOneWins) {
  auto* dictionary = this->dictionary_;
  dictionary->appendEntry(this->of("a"), this->of("1"));
  dictionary->appendEntry(this->of("a"), this->of("2"));
  dictionary->appendEntry(this->of("b"), this->of("3"));
  EXPECT_EQ(dictionary->countEntries(), 3);
  EXPECT_EQ(this->entries(), u"a=1;a=2;b=3;");
  EXPECT_EQ(&dictionary->lookupValue(this->of("a")), &dictionary->getValueAt(0));
  dictionary->removeEntry(this->of("a"));
  EXPECT_EQ(this->entries(), u"a=2;b=3;");
  dictionary->removeEntry(this->of("zzz"));
  EXPECT_EQ(this->entries(), u"a=2;b=3;");
  dictionary->removeAll();
  EXPECT_EQ(dictionary->countEntries(), 0);
  EXPECT_EQ(dictionary->capacity(), 0) << "the array is freed";
}

TYPED_TEST(DictionaryTest, SetEntryReplacesOrAppends) {
  auto* dictionary = this->dictionary_;
  dictionary->appendEntry(this->of("a"), this->of("1"));
  dictionary->setEntry(this->of("a"), this->of("2"));
  EXPECT_EQ(this->entries(), u"a=2;");
  dictionary->setEntry(this->of("b"), this->of("3"));
  EXPECT_EQ(this->entries(), u"a=2;b=3;");
  // The entry's own value and key as arguments.
  dictionary->setEntry(dictionary->getKeyAt(1), dictionary->getValueAt(1));
  EXPECT_EQ(this->entries(), u"a=2;b=3;");
  dictionary->setEntry(dictionary->getKeyAt(0), dictionary->getValueAt(1));
  EXPECT_EQ(this->entries(), u"a=3;b=3;");
  // After a removal the later duplicate is the one set.
  dictionary->appendEntry(this->of("b"), this->of("4"));
  dictionary->removeEntry(this->of("b"));
  dictionary->setEntry(this->of("b"), this->of("5"));
  EXPECT_EQ(this->entries(), u"a=3;b=5;");
}

TYPED_TEST(DictionaryTest, GrowsFiveEntriesAtATime) {
  static const int32_t expected[] = {5, 5, 5, 5, 5, 10, 10, 10, 10, 10, 15, 15};
  for (int i = 0; i < 12; ++i) {
    this->dictionary_->appendEntry(this->of("k"), this->of("v"));
    EXPECT_EQ(this->dictionary_->capacity(), expected[i]) << i;
  }
  EXPECT_EQ(this->dictionary_->countEntries(), 12);
}

// Copying replaces every entry with the source's, shares the source's
// strings, and keeps the target's own case rule.
TYPED_TEST(DictionaryTest, CopyFromReplacesEveryEntry) {
  auto other = held(TypeParam::create());
  ASSERT_TRUE(other);
  for (const char* key : {"x", "y"}) other->appendEntry(this->of(key), this->of("o"));
  other->appendEntry(this->of("z"), this->of(""));
  other->setCaseSensitive(false);
  for (int i = 0; i < 5; ++i) this->dictionary_->appendEntry(this->of("old"), this->of("v"));
  this->dictionary_->copyFrom(other.get());
  EXPECT_EQ(this->entries(), u"x=o;y=o;z=;");
  EXPECT_EQ(this->dictionary_->getValueAt(1).get(), other->getValueAt(1).get()) << "shared, not duplicated";
  EXPECT_TRUE(this->dictionary_->isCaseSensitive()) << "the flag is not copied";
  this->dictionary_->copyFrom(this->dictionary_);
  EXPECT_EQ(this->entries(), u"x=o;y=o;z=;") << "copying from itself changes nothing";
  this->dictionary_->copyFrom(nullptr);
  EXPECT_EQ(this->dictionary_->countEntries(), 3);
}

using StringDictionaryTest = DictionaryTest<StringDictionary>;

TEST_F(StringDictionaryTest, TheEmptyValueIsTheSharedEmptyString) {
  EXPECT_TRUE(emptyStringValue().isEmpty());
  EXPECT_EQ(emptyStringValue().get(), GetEmptyString()) << "the shared empty string";
  EXPECT_EQ(textOf(dictionary_->lookupValue(stringValue(u"a"))), u"");
}

TEST_F(StringDictionaryTest, CaseInsensitiveKeysKeepTheStoredKey) {
  dictionary_->appendEntry(stringValue(u"a"), stringValue(u"1"));
  EXPECT_TRUE(dictionary_->lookupValue(stringValue(u"A")).isEmpty());
  // The flag changes how keys are compared from now on; the entry stored earlier is found without
  // being added again.
  dictionary_->setCaseSensitive(false);
  EXPECT_FALSE(dictionary_->isCaseSensitive());
  EXPECT_EQ(textOf(dictionary_->lookupValue(stringValue(u"A"))), u"1");
  // "A" matches the stored "a", so only the value changes and the key keeps its first spelling.
  dictionary_->setEntry(stringValue(u"A"), stringValue(u"3"));
  EXPECT_EQ(entriesOf(dictionary_), u"a=3;");
  dictionary_->removeEntry(stringValue(u"A"));
  EXPECT_EQ(dictionary_->countEntries(), 0);
}

TEST_F(StringDictionaryTest, SharesTheCallersStringObjects) {
  String key = stringValue(u"key"), value = stringValue(u"value");
  dictionary_->appendEntry(key, value);
  EXPECT_EQ(dictionary_->getKeyAt(0).get(), key.get());
  EXPECT_EQ(value->retain(), 3u);  // the caller's value, the entry and this call
  // Undoes the retain that was made only to read the count.
  value->release();
  dictionary_->removeAll();
  // Two are left, the caller's value and this call, which shows that removeAll dropped the
  // reference of the entry.
  EXPECT_EQ(value->retain(), 2u);
  value->release();
  // A change through the caller's value leaves the entry's text.
  dictionary_->appendEntry(key, value);
  // The caller and the entry share one string object here, so the append must move the caller's
  // value to an object of its own before writing.
  value.append(u"!");
  EXPECT_EQ(textOf(dictionary_->getValueAt(0)), u"value");
}

TEST_F(StringDictionaryTest, ConvertToEightBit) {
  dictionary_->appendEntry(stringValue(u"caf\u00e9"), stringValue(u"\u00e9"));
  dictionary_->appendEntry(stringValue(u""), stringValue(u"v"));
  auto target = held(CStringDictionary::create());
  ASSERT_TRUE(target);
  target->appendEntry("stale", "entry");
  dictionary_->convertTo(target.get(), kEncodingUtf8);
  EXPECT_EQ(entriesOf(target.get()), "caf\xC3\xA9=\xC3\xA9;=v;");
  EXPECT_EQ(target->getKeyAt(1).get(), nullptr) << "an empty key is left empty";
  dictionary_->convertTo(target.get(), kEncodingLatin1);
  EXPECT_EQ(entriesOf(target.get()), "caf\xE9=\xE9;=v;");
  dictionary_->convertTo(nullptr, kEncodingUtf8);
}

using CStringDictionaryTest = DictionaryTest<CStringDictionary>;

TEST_F(CStringDictionaryTest, TheEmptyValueHasNoText) {
  EXPECT_EQ(emptyCStringValue().text(), nullptr);
  EXPECT_EQ(emptyCStringValue().get(), nullptr);
}

TEST_F(CStringDictionaryTest, EntriesNeverPointAtALiteral) {
  // Writable arrays, so that the characters can be changed after the append. Had the entry kept
  // the pointers, it would read "Xey=Xalue" below.
  char key[] = "key";
  char value[] = "value";
  dictionary_->appendEntry(key, value);
  key[0] = 'X';
  value[0] = 'X';
  EXPECT_EQ(entriesOf(dictionary_), "key=value;");
  EXPECT_NE(dictionary_->getKeyAt(0).get(), nullptr);
  // An owned value is shared, not copied.
  CString owned;
  // Appending gives the value an object of its own, which the entry can then hold by reference, as
  // the equal pointers show.
  owned.append("shared");
  dictionary_->appendEntry("k2", owned);
  EXPECT_EQ(dictionary_->getValueAt(1).get(), owned.get());
}

// Null texts count as empty keys.
TEST_F(CStringDictionaryTest, NullKeysAreEmptyKeys) {
  dictionary_->appendEntry(CString(), "empty");
  EXPECT_EQ(textOf(dictionary_->lookupValue("")), "empty");
}

TEST_F(CStringDictionaryTest, CaseInsensitiveFoldsAsciiOnly) {
  dictionary_->appendEntry("Key", "1");
  dictionary_->appendEntry("\xC3\xA9", "2");  // UTF-8 é
  EXPECT_TRUE(dictionary_->lookupValue("KEY").isEmpty());
  dictionary_->setCaseSensitive(false);
  EXPECT_EQ(textOf(dictionary_->lookupValue("KEY")), "1");
  // The UTF-8 forms C3 89 and C3 A9 differ by 0x20 in the last byte, the same distance as between
  // ASCII upper and lower case. Folding must therefore be limited to the ASCII letters.
  EXPECT_TRUE(dictionary_->lookupValue("\xC3\x89").isEmpty()) << "É is not folded";
  // A key that is only the beginning of a stored one is no match.
  EXPECT_TRUE(dictionary_->lookupValue("Ke").isEmpty());
  dictionary_->setEntry("kEY", "3");
  EXPECT_EQ(entriesOf(dictionary_), "Key=3;\xC3\xA9=2;");
}

TEST_F(CStringDictionaryTest, ConvertToSixteenBit) {
  dictionary_->appendEntry("x", "caf\xC3\xA9");
  dictionary_->appendEntry("y", "");
  auto target = held(StringDictionary::create());
  ASSERT_TRUE(target);
  target->appendEntry(stringValue(u"stale"), stringValue(u"entry"));
  dictionary_->convertTo(target.get(), kEncodingUtf8);
  EXPECT_EQ(entriesOf(target.get()), u"x=caf\u00e9;y=;");
  EXPECT_NE(target->getValueAt(1).get(), GetEmptyString()) << "new strings of their own";
  dictionary_->convertTo(target.get(), kEncodingLatin1);
  EXPECT_EQ(entriesOf(target.get()), u"x=caf\u00c3\u00a9;y=;");
}

TEST(DictionaryExportsTest, CreateAndQuery) {
  auto strings = held(CreateStringDictionary());
  auto cStrings = held(CreateCStringDictionary());
  ASSERT_NE(strings.get(), nullptr);
  ASSERT_NE(cStrings.get(), nullptr);
  void* out = nullptr;
  EXPECT_EQ(strings->queryInterface(IStringDictionary::iid, &out), kResultOk);
  EXPECT_EQ(out, strings.get());
  strings->release();
  EXPECT_EQ(strings->queryInterface(ICStringDictionary::iid, &out), kNoInterface);
  EXPECT_EQ(cStrings->queryInterface(ICStringDictionary::iid, &out), kResultOk);
  EXPECT_EQ(out, cStrings.get());
  cStrings->release();
  EXPECT_EQ(cStrings->queryInterface(IUnknown::iid, &out), kResultOk);
  static_cast<IUnknown*>(out)->release();
  EXPECT_EQ(strings.detach()->release(), 0u);
  EXPECT_EQ(cStrings.detach()->release(), 0u);
}

}  // namespace
}  // namespace ryx
