#include "collections/string_dictionary.h"

#include "collections/static_values.h"

namespace ryx {
namespace {

// ASCII case folding only, whatever the host's locale: the comparison of
// _stricmp in the "C" locale.
bool equalIgnoringAsciiCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// A copy of an 8-bit value that owns its text. False when memory ran out
// for a non-empty text (the copy is then empty).
bool ownedCopy(const CString& source, CString& copy) {
  copy = source;
  return source.isEmpty() || !copy.isEmpty();
}

}  // namespace

// ---- StringDictionary ----

const String& StringDictionary::getKeyAt(int32_t index) {
  Entry* entry = entries_.at(index);
  return entry ? entry->key : emptyStringValue();
}

const String& StringDictionary::getValueAt(int32_t index) {
  Entry* entry = entries_.at(index);
  return entry ? entry->value : emptyStringValue();
}

int32_t StringDictionary::find(const String& key) {
  int32_t flags = caseSensitive_ ? 0 : kIgnoreCase;
  for (int32_t i = 0; i < entries_.count(); ++i) {
    IString* stored = entries_.at(i)->key.get();
    if (stored && stored->compare(key.get(), flags) == 0) return i;
  }
  return -1;
}

const String& StringDictionary::lookupValue(const String& key) {
  int32_t index = find(key);
  return index < 0 ? emptyStringValue() : entries_.at(index)->value;
}

void StringDictionary::setEntry(const String& key, const String& value) {
  int32_t index = find(key);
  if (index < 0) {
    appendEntry(key, value);
    return;
  }
  entries_.at(index)->value = value;  // retains the new object before releasing the old
}

void StringDictionary::appendEntry(const String& key, const String& value) {
  Entry* entry = new (std::nothrow) Entry{{}, key, value};
  if (entry && !entries_.append(entry)) delete entry;
}

bool StringDictionary::appendMoved(String&& key, String&& value) {
  // The entry is built from the values themselves: no empty value is made
  // first and replaced.
  Entry* entry = new (std::nothrow) Entry{{}, static_cast<String&&>(key), static_cast<String&&>(value)};
  if (!entry) return false;
  if (!entries_.append(entry)) {
    delete entry;
    return false;
  }
  return true;
}

void StringDictionary::removeEntry(const String& key) { entries_.removeAt(find(key)); }

void StringDictionary::copyFrom(IStringDictionary* other) { copyEntries<IStringDictionary>(this, other); }

void StringDictionary::convertTo(ICStringDictionary* target, TextEncoding encoding) {
  convertEntries(this, target, encoding);
}

void convertEntries(IStringDictionary* source, ICStringDictionary* target, TextEncoding encoding) {
  if (!target) return;
  target->removeAll();
  int32_t count = source->countEntries();
  for (int32_t i = 0; i < count; ++i) {
    const String& key = source->getKeyAt(i);
    const String& value = source->getValueAt(i);
    CString keyText, valueText;
    if (!key.isEmpty()) keyText.append(key, encoding);
    if (!value.isEmpty()) valueText.append(value, encoding);
    // A text still without bytes got no block (a failed conversion leaves
    // an empty one): out of memory stores nothing rather than a blank text.
    if ((!key.isEmpty() && !keyText.text()) || (!value.isEmpty() && !valueText.text())) continue;
    target->appendEntry(keyText, valueText);
  }
}

// ---- CStringDictionary ----

const CString& CStringDictionary::getKeyAt(int32_t index) {
  Entry* entry = entries_.at(index);
  return entry ? entry->key : emptyCStringValue();
}

const CString& CStringDictionary::getValueAt(int32_t index) {
  Entry* entry = entries_.at(index);
  return entry ? entry->value : emptyCStringValue();
}

int32_t CStringDictionary::find(const CString& key) {
  const char* text = key.text() ? key.text() : "";
  for (int32_t i = 0; i < entries_.count(); ++i) {
    const char* stored = entries_.at(i)->key.text();
    if (!stored) stored = "";
    if (caseSensitive_ ? strcmp(stored, text) == 0 : equalIgnoringAsciiCase(stored, text)) return i;
  }
  return -1;
}

const CString& CStringDictionary::lookupValue(const CString& key) {
  int32_t index = find(key);
  return index < 0 ? emptyCStringValue() : entries_.at(index)->value;
}

void CStringDictionary::setEntry(const CString& key, const CString& value) {
  int32_t index = find(key);
  if (index < 0) {
    appendEntry(key, value);
    return;
  }
  // Copied first: `value` may be this very entry's value, and a failed copy
  // must leave the old one.
  CString copy;
  if (!ownedCopy(value, copy)) return;
  entries_.at(index)->value = static_cast<CString&&>(copy);
}

void CStringDictionary::appendEntry(const CString& key, const CString& value) {
  Entry* entry = new (std::nothrow) Entry;
  if (!entry) return;
  if (!ownedCopy(key, entry->key) || !ownedCopy(value, entry->value) || !entries_.append(entry)) delete entry;
}

void CStringDictionary::removeEntry(const CString& key) { entries_.removeAt(find(key)); }

void CStringDictionary::copyFrom(ICStringDictionary* other) { copyEntries<ICStringDictionary>(this, other); }

void CStringDictionary::convertTo(IStringDictionary* target, TextEncoding encoding) {
  if (!target) return;
  target->removeAll();
  for (int32_t i = 0; i < entries_.count(); ++i) {
    Entry* entry = entries_.at(i);
    // New strings of their own (clones of the shared empty string).
    String key, value;
    if (!key.unshare() || !value.unshare()) continue;
    // Out of memory stores nothing rather than an entry with a blank text.
    if (key->appendCString(encoding, entry->key.text() ? entry->key.text() : "", -1) == kOutOfMemory ||
        value->appendCString(encoding, entry->value.text() ? entry->value.text() : "", -1) == kOutOfMemory)
      continue;
    target->appendEntry(key, value);
  }
}

}  // namespace ryx

RYXTEXT_API IStringDictionary* CreateStringDictionary() { return ryx::StringDictionary::create(); }
RYXTEXT_API ICStringDictionary* CreateCStringDictionary() { return ryx::CStringDictionary::create(); }
