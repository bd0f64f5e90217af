// ryxtext collections: ordered key/value dictionaries of Unicode strings
// (IStringDictionary) and of 8-bit strings (ICStringDictionary).
//
// Entries stay in insertion order in a plain array; keys are found by a
// linear scan and may repeat (only setEntry looks for an existing key).
// Meant for small sets such as the attributes of an element. A dictionary
// is used by one thread at a time.
#ifndef RYXTEXT_COLLECTIONS_H_
#define RYXTEXT_COLLECTIONS_H_

#include <ryxtext/core.h>
#include <ryxtext/encoding.h>
#include <ryxtext/strings.h>

struct ICStringDictionary;

// Unicode keys and values. Keys are equal when IString::compare says so
// (invariant-locale collation), with kIgnoreCase unless case-sensitive.
// References returned by getKeyAt, getValueAt and lookupValue point into
// the dictionary (or at a shared empty value) and stay valid until that
// entry is removed or replaced; copy the value to keep it.
// Thread safety: one thread at a time; only the reference count is atomic.
struct IStringDictionary : IUnknown {
  // True when keys are compared case-sensitively (the initial setting).
  virtual bool isCaseSensitive() = 0;
  // Sets how every later operation compares keys.
  virtual void setCaseSensitive(bool caseSensitive) = 0;
  // The number of entries.
  virtual int32_t countEntries() = 0;
  // The key of entry `index`; the empty value when index is out of range.
  virtual const String& getKeyAt(int32_t index) = 0;
  // The value of entry `index`; the empty value when index is out of range.
  virtual const String& getValueAt(int32_t index) = 0;
  // The value of the first entry whose key equals `key`; the empty value
  // when none.
  virtual const String& lookupValue(const String& key) = 0;
  // Replaces the value of the first entry whose key equals `key` (keeping
  // the stored key), or appends a new entry when none. The dictionary shares
  // the string objects of key and value. Nothing changes when memory runs
  // out.
  virtual void setEntry(const String& key, const String& value) = 0;
  // Always appends a new entry (duplicate keys allowed); nothing changes
  // when memory runs out.
  virtual void appendEntry(const String& key, const String& value) = 0;
  // Removes the first entry whose key equals `key`; later entries move up.
  virtual void removeEntry(const String& key) = 0;
  // Removes every entry.
  virtual void removeAll() = 0;
  // Replaces the entries by those of `other`, in order, sharing its string
  // objects; the case setting is not copied. Null or this dictionary itself:
  // nothing changes.
  virtual void copyFrom(IStringDictionary* other) = 0;
  // Empties `target` and appends every entry converted to `encoding` (an
  // 8-bit encoding of IString::toCString; a failed conversion gives an empty
  // text). Null target: nothing.
  virtual void convertTo(ICStringDictionary* target, TextEncoding encoding) = 0;

  static constexpr UID iid = {0xEA3B3F22, 0x9F08, 0x45D2, {0xA7, 0x80, 0x4B, 0x0B, 0xF6, 0x1E, 0x07, 0x87}};
};

// 8-bit keys and values, with the same operations. Keys are equal byte for
// byte, or with ASCII case folding unless case-sensitive; a null text counts
// as empty. Entries never point at a caller's literal: a key or value
// without an owning object is copied into one.
// Thread safety: one thread at a time; only the reference count is atomic.
struct ICStringDictionary : IUnknown {
  // True when keys are compared case-sensitively (the initial setting).
  virtual bool isCaseSensitive() = 0;
  // Sets how every later operation compares keys.
  virtual void setCaseSensitive(bool caseSensitive) = 0;
  // The number of entries.
  virtual int32_t countEntries() = 0;
  // The key of entry `index`; the empty value (null text) when out of range.
  virtual const CString& getKeyAt(int32_t index) = 0;
  // The value of entry `index`; the empty value when out of range.
  virtual const CString& getValueAt(int32_t index) = 0;
  // The value of the first entry whose key equals `key`; the empty value
  // when none.
  virtual const CString& lookupValue(const CString& key) = 0;
  // Replaces the value of the first entry whose key equals `key` (keeping
  // the stored key), or appends a new entry. Nothing changes when memory
  // runs out.
  virtual void setEntry(const CString& key, const CString& value) = 0;
  // Always appends a new entry; nothing changes when memory runs out.
  virtual void appendEntry(const CString& key, const CString& value) = 0;
  // Removes the first entry whose key equals `key`; later entries move up.
  virtual void removeEntry(const CString& key) = 0;
  // Removes every entry.
  virtual void removeAll() = 0;
  // Replaces the entries by those of `other`, in order, sharing its
  // objects; the case setting is not copied. Null or itself: nothing.
  virtual void copyFrom(ICStringDictionary* other) = 0;
  // Empties `target` and appends every entry as new strings, the texts
  // converted from `encoding` with IString::appendCString. Null target:
  // nothing.
  virtual void convertTo(IStringDictionary* target, TextEncoding encoding) = 0;

  static constexpr UID iid = {0xF60D4B7B, 0x5FF3, 0x4213, {0xBF, 0x8D, 0xD9, 0x65, 0x60, 0x64, 0xB8, 0x92}};
};

// A new empty, case-sensitive dictionary (owned, one reference); null when
// out of memory.
RYXTEXT_API IStringDictionary* CreateStringDictionary();
// The same for 8-bit keys and values: a new empty, case-sensitive
// dictionary (owned, one reference); null when out of memory.
RYXTEXT_API ICStringDictionary* CreateCStringDictionary();

#endif  // RYXTEXT_COLLECTIONS_H_
