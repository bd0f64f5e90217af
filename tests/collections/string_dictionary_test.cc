/*
 * Checks how the 16-bit and the 8-bit string dictionary store, find, replace, remove, copy and
 * convert entries. The fixtures give each test a new dictionary and expect its last release to
 * return 0, so a reference left behind fails in teardown. Many checks flatten the dictionary into
 * one string, which shows order, duplicates and empty texts at once, while others compare object
 * pointers to tell sharing from copying. The last test uses the exported create functions and the
 * interfaces instead of the concrete classes.
 */
#include "collections/string_dictionary.h"

#include <gtest/gtest.h>

#include <string>

#include "collections/static_values.h"
#include "support/string_values.h"

namespace ryx {
namespace {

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

// The fixture holds the only reference to the dictionary, so a test that takes another one must
// give it back before it ends.
class StringDictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dictionary_ = StringDictionary::create();
    ASSERT_NE(dictionary_, nullptr);
  }
  void TearDown() override { EXPECT_EQ(dictionary_->release(), 0u); }
  StringDictionary* dictionary_ = nullptr;
};

TEST_F(StringDictionaryTest, NewDictionaryIsEmptyAndCaseSensitive) {
  EXPECT_TRUE(dictionary_->isCaseSensitive());
  EXPECT_EQ(dictionary_->countEntries(), 0);
  // Addresses are compared, not texts: an index out of range, on either side, and a key that is
  // not found give a reference to the one shared empty value.
  EXPECT_EQ(&dictionary_->getKeyAt(0), &emptyStringValue());
  EXPECT_EQ(&dictionary_->getValueAt(-1), &emptyStringValue());
  EXPECT_EQ(&dictionary_->lookupValue(stringValue(u"a")), &emptyStringValue());
  EXPECT_TRUE(emptyStringValue().isEmpty());
  EXPECT_EQ(emptyStringValue().get(), GetEmptyString()) << "the shared empty string";
}

TEST_F(StringDictionaryTest, DuplicateKeysFirstOneWins) {
  dictionary_->appendEntry(stringValue(u"a"), stringValue(u"1"));
  dictionary_->appendEntry(stringValue(u"a"), stringValue(u"2"));
  dictionary_->appendEntry(stringValue(u"b"), stringValue(u"3"));
  EXPECT_EQ(dictionary_->countEntries(), 3);
  EXPECT_EQ(textOf(dictionary_->lookupValue(stringValue(u"a"))), u"1");
  // Removes just the first match. From a=1, a=2, b=3 the entry a=1 goes, and the later duplicate
  // becomes the one a lookup finds.
  dictionary_->removeEntry(stringValue(u"a"));
  EXPECT_EQ(entriesOf(dictionary_), u"a=2;b=3;");
  dictionary_->removeEntry(stringValue(u"zzz"));
  EXPECT_EQ(entriesOf(dictionary_), u"a=2;b=3;");
  dictionary_->removeAll();
  EXPECT_EQ(dictionary_->countEntries(), 0);
  EXPECT_EQ(dictionary_->capacity(), 0) << "the array is freed";
}

TEST_F(StringDictionaryTest, SetEntryReplacesOrAppends) {
  dictionary_->appendEntry(stringValue(u"a"), stringValue(u"1"));
  // A match is replaced where it stands, so the entry keeps its position; a key without a match
  // goes to the end.
  dictionary_->setEntry(stringValue(u"a"), stringValue(u"2"));
  EXPECT_EQ(entriesOf(dictionary_), u"a=2;");
  dictionary_->setEntry(stringValue(u"b"), stringValue(u"3"));
  EXPECT_EQ(entriesOf(dictionary_), u"a=2;b=3;");
  // The entry's own value and key as arguments.
  dictionary_->setEntry(dictionary_->getKeyAt(1), dictionary_->getValueAt(1));
  // The getters return references into the entries, so setEntry reads its arguments from the array
  // it is changing. Entry 0 keeps its key a and takes the 3 of entry 1, turning a=2 into a=3.
  dictionary_->setEntry(dictionary_->getKeyAt(0), dictionary_->getValueAt(1));
  EXPECT_EQ(entriesOf(dictionary_), u"a=3;b=3;");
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

TEST_F(StringDictionaryTest, GrowsFiveEntriesAtATime) {
  // The capacity after each append: the first five fit in 5, the sixth raises it to 10 and the
  // eleventh to 15. The equal keys do not matter, as appendEntry stores duplicates.
  static const int32_t expected[] = {5, 5, 5, 5, 5, 10, 10, 10, 10, 10, 15, 15};
  for (int i = 0; i < 12; ++i) {
    dictionary_->appendEntry(stringValue(u"k"), stringValue(u"v"));
    EXPECT_EQ(dictionary_->capacity(), expected[i]) << i;
  }
}

TEST_F(StringDictionaryTest, CopyFromReplacesEveryEntry) {
  StringDictionary* other = StringDictionary::create();
  for (const char16_t* key : {u"x", u"y", u"z"}) other->appendEntry(stringValue(key), stringValue(u"o"));
  other->setCaseSensitive(false);
  // The target starts with more entries than the source, five against three, so that old ones left
  // at the end would show.
  for (int i = 0; i < 5; ++i) dictionary_->appendEntry(stringValue(u"old"), stringValue(u"v"));
  dictionary_->copyFrom(other);
  EXPECT_EQ(entriesOf(dictionary_), u"x=o;y=o;z=o;");
  EXPECT_EQ(dictionary_->getValueAt(2).get(), other->getValueAt(2).get()) << "shared, not duplicated";
  EXPECT_TRUE(dictionary_->isCaseSensitive()) << "the flag is not copied";
  // A copy that empties the target first would lose everything here, because source and target are
  // the same entries.
  dictionary_->copyFrom(dictionary_);
  EXPECT_EQ(entriesOf(dictionary_), u"x=o;y=o;z=o;") << "copying from itself changes nothing";
  // A null source leaves the entries alone instead of clearing them.
  dictionary_->copyFrom(nullptr);
  EXPECT_EQ(dictionary_->countEntries(), 3);
  other->release();
}

TEST_F(StringDictionaryTest, ConvertToEightBit) {
  dictionary_->appendEntry(stringValue(u"caf\u00e9"), stringValue(u"\u00e9"));
  dictionary_->appendEntry(stringValue(u""), stringValue(u"v"));
  CStringDictionary* target = CStringDictionary::create();
  // An entry that must be gone afterwards: convertTo replaces the contents of the target and does
  // not add to them.
  target->appendEntry("stale", "entry");
  dictionary_->convertTo(target, kEncodingUtf8);
  // U+00E9 takes two bytes in UTF-8, C3 A9, and the single byte E9 in the Latin-1 conversion
  // below.
  EXPECT_EQ(entriesOf(target), "caf\xC3\xA9=\xC3\xA9;=v;");
  EXPECT_EQ(target->getKeyAt(1).get(), nullptr) << "an empty key is left empty";
  dictionary_->convertTo(target, kEncodingLatin1);
  EXPECT_EQ(entriesOf(target), "caf\xE9=\xE9;=v;");
  // A null target is accepted and the call simply returns.
  dictionary_->convertTo(nullptr, kEncodingUtf8);
  target->release();
}

class CStringDictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override { dictionary_ = CStringDictionary::create(); }
  void TearDown() override { EXPECT_EQ(dictionary_->release(), 0u); }
  CStringDictionary* dictionary_ = nullptr;
};

TEST_F(CStringDictionaryTest, NewDictionaryAndMissingEntries) {
  EXPECT_TRUE(dictionary_->isCaseSensitive());
  EXPECT_EQ(dictionary_->countEntries(), 0);
  EXPECT_EQ(&dictionary_->getKeyAt(0), &emptyCStringValue());
  EXPECT_EQ(&dictionary_->lookupValue("a"), &emptyCStringValue());
  // Unlike the 16-bit empty value, which holds the shared empty string, the 8-bit one has no
  // object and no text at all.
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

TEST_F(CStringDictionaryTest, DuplicatesSetAndRemove) {
  dictionary_->appendEntry("a", "1");
  dictionary_->appendEntry("a", "2");
  EXPECT_EQ(textOf(dictionary_->lookupValue("a")), "1");
  dictionary_->removeEntry("a");
  EXPECT_EQ(entriesOf(dictionary_), "a=2;");
  dictionary_->setEntry("a", "3");
  dictionary_->setEntry("b", "4");
  EXPECT_EQ(entriesOf(dictionary_), "a=3;b=4;");
  // Key and value are references to the very entry being replaced, which must come through
  // unchanged.
  dictionary_->setEntry(dictionary_->getKeyAt(1), dictionary_->getValueAt(1));
  EXPECT_EQ(entriesOf(dictionary_), "a=3;b=4;");
  // Null texts count as empty keys.
  dictionary_->appendEntry(CString(), "empty");
  // The entry was stored with a null key, yet the lookup with "" finds it: null and empty compare
  // as equal.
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

TEST_F(CStringDictionaryTest, GrowsFiveEntriesAtATime) {
  for (int i = 0; i < 12; ++i) dictionary_->appendEntry("k", "v");
  // Twelve entries need three steps of five.
  EXPECT_EQ(dictionary_->capacity(), 15);
  EXPECT_EQ(dictionary_->countEntries(), 12);
}

TEST_F(CStringDictionaryTest, CopyFromAndConvertTo) {
  CStringDictionary* other = CStringDictionary::create();
  other->appendEntry("x", "caf\xC3\xA9");
  other->appendEntry("y", "");
  dictionary_->appendEntry("old", "v");
  dictionary_->copyFrom(other);
  EXPECT_EQ(entriesOf(dictionary_), "x=caf\xC3\xA9;y=;");
  // copyFrom between dictionaries of the same kind shares the string objects, whereas convertTo
  // below has to make new ones.
  EXPECT_EQ(dictionary_->getValueAt(0).get(), other->getValueAt(0).get());
  dictionary_->copyFrom(dictionary_);
  EXPECT_EQ(dictionary_->countEntries(), 2);

  StringDictionary* target = StringDictionary::create();
  target->appendEntry(stringValue(u"stale"), stringValue(u"entry"));
  dictionary_->convertTo(target, kEncodingUtf8);
  EXPECT_EQ(entriesOf(target), u"x=caf\u00e9;y=;");
  // The empty value of y becomes a string object of its own here; in the other direction an empty
  // text is left without an object.
  EXPECT_NE(target->getValueAt(1).get(), GetEmptyString()) << "new strings of their own";
  // Read as Latin-1, each byte becomes one unit, so C3 A9 gives U+00C3 and U+00A9 instead of one
  // U+00E9.
  dictionary_->convertTo(target, kEncodingLatin1);
  EXPECT_EQ(entriesOf(target), u"x=caf\u00c3\u00a9;y=;");
  target->release();
  other->release();
}

TEST(DictionaryExportsTest, CreateAndQuery) {
  IStringDictionary* strings = CreateStringDictionary();
  ICStringDictionary* cStrings = CreateCStringDictionary();
  ASSERT_NE(strings, nullptr);
  ASSERT_NE(cStrings, nullptr);
  void* out = nullptr;
  EXPECT_EQ(strings->queryInterface(IStringDictionary::iid, &out), kResultOk);
  EXPECT_EQ(out, strings);
  // A successful query adds a reference, which is given back at once so that the counts at the end
  // come out right.
  strings->release();
  // The two dictionary interfaces are separate: neither object answers for the other kind. A
  // refused query adds no reference, so no release follows.
  EXPECT_EQ(strings->queryInterface(ICStringDictionary::iid, &out), kNoInterface);
  EXPECT_EQ(cStrings->queryInterface(ICStringDictionary::iid, &out), kResultOk);
  EXPECT_EQ(out, cStrings);
  cStrings->release();
  EXPECT_EQ(cStrings->queryInterface(IUnknown::iid, &out), kResultOk);
  static_cast<IUnknown*>(out)->release();
  // Zero shows that the queries and releases above balance; a reference taken by the refused query
  // would leave 1 here.
  EXPECT_EQ(strings->release(), 0u);
  EXPECT_EQ(cStrings->release(), 0u);
}

}  // namespace
}  // namespace ryx
