// StringDictionary and CStringDictionary: the ordered key/value lists
// behind IStringDictionary and ICStringDictionary.
#ifndef RYXTEXT_COLLECTIONS_STRING_DICTIONARY_H_
#define RYXTEXT_COLLECTIONS_STRING_DICTIONARY_H_

#include <ryxtext/collections.h>

#include "collections/entry_array.h"
#include "core/object.h"

namespace ryx {

// A key and a value, each holding a reference to its object.
// Thread safety: as the dictionary that owns it.
template <class Value>
struct DictionaryEntry : HeapAllocated {
  Value key;
  Value value;
};

// What copyFrom does in every dictionary of the library: `target`'s
// entries become `source`'s, in order (nothing when source is null or is
// target, which emptying first would lose).
template <class Dictionary>
void copyEntries(Dictionary* target, Dictionary* source) {
  if (!source || source == target) return;
  target->removeAll();
  int32_t count = source->countEntries();
  for (int32_t i = 0; i < count; ++i) target->appendEntry(source->getKeyAt(i), source->getValueAt(i));
}

// What convertTo does in every Unicode dictionary of the library:
// `target`'s entries become `source`'s in `encoding`, in order; an entry
// whose conversion ran out of memory is left out rather than stored blank.
void convertEntries(IStringDictionary* source, ICStringDictionary* target, TextEncoding encoding);

// Unicode keys and values; keys compared with IString::compare.
// Thread safety: one thread at a time.
class StringDictionary final : public ObjectImpl<IStringDictionary> {
 public:
  using Entry = DictionaryEntry<String>;

  // A new empty, case-sensitive dictionary; null when out of memory.
  static StringDictionary* create() { return new (std::nothrow) StringDictionary; }

  bool isCaseSensitive() override { return caseSensitive_; }
  void setCaseSensitive(bool caseSensitive) override { caseSensitive_ = caseSensitive; }
  int32_t countEntries() override { return entries_.count(); }
  const String& getKeyAt(int32_t index) override;
  const String& getValueAt(int32_t index) override;
  const String& lookupValue(const String& key) override;
  void setEntry(const String& key, const String& value) override;
  void appendEntry(const String& key, const String& value) override;
  void removeEntry(const String& key) override;
  void removeAll() override { entries_.clear(); }
  void copyFrom(IStringDictionary* other) override;
  void convertTo(ICStringDictionary* target, TextEncoding encoding) override;

  // Entries the array has room for, for tests of its growth.
  int32_t capacity() const { return entries_.capacity(); }

  // appendEntry for values the caller gives up: they move into the entry
  // without a reference taken and dropped. False when memory runs out
  // (the dictionary is unchanged; the values may be gone).
  bool appendMoved(String&& key, String&& value);

 private:
  StringDictionary() = default;
  ~StringDictionary() override = default;

  // Index of the first entry whose key equals `key`; -1 when none.
  int32_t find(const String& key);

  bool caseSensitive_ = true;
  EntryArray<Entry> entries_;
};

// 8-bit keys and values; keys compared byte for byte or with ASCII case
// folding. Thread safety: one thread at a time.
class CStringDictionary final : public ObjectImpl<ICStringDictionary> {
 public:
  using Entry = DictionaryEntry<CString>;

  static CStringDictionary* create() { return new (std::nothrow) CStringDictionary; }

  bool isCaseSensitive() override { return caseSensitive_; }
  void setCaseSensitive(bool caseSensitive) override { caseSensitive_ = caseSensitive; }
  int32_t countEntries() override { return entries_.count(); }
  const CString& getKeyAt(int32_t index) override;
  const CString& getValueAt(int32_t index) override;
  const CString& lookupValue(const CString& key) override;
  void setEntry(const CString& key, const CString& value) override;
  void appendEntry(const CString& key, const CString& value) override;
  void removeEntry(const CString& key) override;
  void removeAll() override { entries_.clear(); }
  void copyFrom(ICStringDictionary* other) override;
  void convertTo(IStringDictionary* target, TextEncoding encoding) override;

  int32_t capacity() const { return entries_.capacity(); }

 private:
  CStringDictionary() = default;
  ~CStringDictionary() override = default;

  int32_t find(const CString& key);

  bool caseSensitive_ = true;
  EntryArray<Entry> entries_;
};

}  // namespace ryx

#endif  // RYXTEXT_COLLECTIONS_STRING_DICTIONARY_H_
