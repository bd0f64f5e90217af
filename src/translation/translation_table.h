// TranslationTable, the object behind ITranslationTable and its plural
// extension: messages by a hash of their whole key, variables in the
// string-keyed hash table of 100 buckets.
#ifndef RYXTEXT_TRANSLATION_TRANSLATION_TABLE_H_
#define RYXTEXT_TRANSLATION_TRANSLATION_TABLE_H_

#include <ryxtext/translation.h>
#include <string.h>

#include "collections/entry_array.h"
#include "core/heap_allocated.h"
#include "core/object.h"
#include "core/ref_ptr.h"
#include "escaping/xml_escaper.h"
#include "strings/cstring_hash_table.h"
#include "translation/hash_index.h"
#include "translation/plural_rule.h"

namespace ryx {

class MessageEntry;

// Forms 1, 2, ... of a plural item, expanded, in one block of UTF-16 units
// with a NUL after each form (a string object per form would cost some
// hundred bytes for a form the catalog holds in two); an empty form counts
// as missing. A form asked for becomes a string object then, kept for the
// next look-ups, so that only the forms a program uses cost an object and
// a look-up of one retains it instead of copying it.
// Thread safety: as the table (a look-up may make a form's object).
class PluralForms : public HeapAllocated {
 public:
  // The forms of `texts` (count of them); null when out of memory.
  static PluralForms* create(const String* texts, int32_t count);
  ~PluralForms();
  PluralForms(const PluralForms&) = delete;
  PluralForms& operator=(const PluralForms&) = delete;

  // out = form `index` (1 is the first held here); false when there is no
  // such form, or it is empty unless `emptyToo`, or out of memory (out is
  // then unchanged).
  bool form(uint64_t index, String* out, bool emptyToo = false);

 private:
  PluralForms() = default;

  char16_t* units_ = nullptr;  // count_ NUL-terminated forms one after another, on the library heap
  String* made_ = nullptr;     // count_ values once a form was asked for; empty ones not made yet
  int32_t count_ = 0;
};

// One translation of a key: its context (empty: none), its text with the
// variables expanded, and for a plural entry its further forms and the
// rule of the catalog they came from. Thread safety: as the table.
struct MessageItem : HeapAllocated {
  MessageEntry* entry = nullptr;  // the owner
  uint64_t contextHash = 0;       // hashKey(context), mixed with the entry's hash
  CString context;
  String text;                       // form 0
  PluralForms* plurals = nullptr;    // owned; null for a single form
  const PluralRule* rule = nullptr;  // the catalog's rule (owned by the table); null: the default

  MessageItem() = default;
  ~MessageItem() { delete plurals; }
  MessageItem(const MessageItem&) = delete;
  MessageItem& operator=(const MessageItem&) = delete;
};

// A key and its translations in the order they were first added; never
// without one. One heap block holds the entry and its key, and the entry
// keeps a second reference to its first item's text, so that a look-up
// without a context reads the index slot, this block and the string; what
// it reads (first_, length_, the key) lies together at the block's end.
// Invariant: once an item is added, first_ holds items_.at(0)->text.
// Thread safety: as the table that owns it.
class MessageEntry final {
 public:
  // A new entry for a copy of `key` (length < 2^32 bytes) with no item
  // yet; null when out of memory. Ended by destroy().
  static MessageEntry* create(const char* key, size_t length);
  static void destroy(MessageEntry* entry);
  MessageEntry(const MessageEntry&) = delete;
  MessageEntry& operator=(const MessageEntry&) = delete;

  const char* key() const { return reinterpret_cast<const char*>(this + 1); }
  size_t length() const { return length_; }
  bool hasKey(const char* key, size_t length) const {
    return length == length_ && memcmp(key, this->key(), length) == 0;
  }

  EntryArray<MessageItem>& items() { return items_; }
  // items().at(0)->text.
  const String& firstText() const { return first_; }
  // Refreshes firstText() after the first item's text changed or was added.
  void syncFirst() { first_ = items_.at(0)->text; }

 private:
  explicit MessageEntry(uint32_t length) : length_(length) {}
  ~MessageEntry() = default;

  EntryArray<MessageItem> items_;
  String first_;
  uint32_t length_;
  // The key follows the entry in its block: length_ bytes and a NUL.
};

// A variable: its name and value. Later definitions of a name are stored
// behind the first and never found. Thread safety: as the table.
class VariableEntry final : public CStringHashEntry {
 public:
  static VariableEntry* create(const char* name, const String& value);
  ~VariableEntry() override;
  const char* key() const override { return name_; }
  const String& value() const { return value_; }

 private:
  VariableEntry(char* name, const String& value) : name_(name), value_(value) {}

  char* name_;  // NUL-terminated, on the library heap
  String value_;
};

// The messages are found through two indexes over a hash of whole keys
// (not the constant tables' 100 buckets of a four-byte hash, under which
// the keys of one catalog share a few chains): one entry per key, and for
// keys with several items one item per key and context. Both give the
// first match, and hold no two equal keys, as the chains would.
// Thread safety: one thread at a time; only the reference count is atomic.
class TranslationTable final : public ObjectImpl<ITranslationTable, IPluralTranslationTable> {
 public:
  static constexpr int32_t kBuckets = 100;  // of the variables

  // A new empty table (one reference); null when out of memory.
  static TranslationTable* create();

  tresult setVariable(const CString* name, const String* value) override;
  tresult addTranslation(const CString* context, const CString* key, const String* text) override;
  tresult load(IStream* stream, ITranslationListener* listener) override;
  tresult translateCString(String* out, const CString* context, const CString* key) override;
  tresult translate(String* out, const CString* context, const String* text) override;

  tresult translatePlural(String* out, const CString* context, const String* singular, const String* plural,
                          uint64_t count) override;
  tresult translatePluralCString(String* out, const CString* context, const CString* singular, const CString* plural,
                                 uint64_t count) override;
  tresult getForm(String* out, const CString* context, const CString* key, int32_t index) override;

  // out = text with the variables defined now expanded: "$$" gives "$",
  // "$NAME" (ASCII letters, possibly none) the value of NAME or itself when
  // NAME is undefined; a value is not scanned again. Text without "$", or a
  // table without variables, gives text itself (shared). kOutOfMemory
  // leaves out unchanged.
  tresult expandVariables(const String& text, String& out);

  int32_t messageCount() const { return static_cast<int32_t>(messages_.count()); }

 private:
  TranslationTable();
  ~TranslationTable() override;

  // At most this many forms are kept of a plural entry (no language has
  // more than six); later ones count as missing.
  static constexpr int32_t kMaxForms = 16;

  // Adds or replaces the item of (context, key): its text, its further
  // plural forms (formCount < kMaxForms of them at `forms`, unexpanded; an
  // empty one counts as missing) and its rule (null: the default); every
  // text is expanded. kOutOfMemory leaves the table as before.
  tresult add(const char* context, const char* key, size_t keyLength, const String& text, const String* forms,
              int32_t formCount, const PluralRule* rule);
  MessageEntry* findEntry(const char* key, size_t length) const;
  MessageEntry* findEntry(const char* key, size_t length, uint64_t hash) const;
  // The item of `entry` whose context is exactly `context`; null when none.
  MessageItem* findItem(MessageEntry* entry, const char* context) const;
  // The item to answer with for `context`: with several items and a
  // non-empty context, the first with that context; otherwise (and when
  // none has it) the first.
  MessageItem* choose(MessageEntry* entry, const char* context) const;
  // choose(entry, context)->text, without reading the item when the first
  // answers.
  const String& textOfChoice(MessageEntry* entry, const char* context) const;
  uint64_t itemHash(const MessageEntry* entry, const char* context) const;
  // out = the UTF-8 text with XML references read back; false when out of
  // memory (out is then unchanged).
  bool readTranslation(const char* bytes, size_t length, String& out);
  // out = form `index` of `item`; false when it has no such form (or no
  // memory to copy it: out is then unchanged).
  static bool formOf(MessageItem* item, uint64_t index, String* out);

  uint64_t seed_;                     // of hashKey: this table's own
  HashIndex<MessageEntry> messages_;  // owns the entries: every key once
  HashIndex<MessageItem> items_;      // items of entries with more than one, by entry and context
  CStringHashTable variables_;        // VariableEntry by name
  EntryArray<PluralRule> rules_;      // the rules of the catalogs loaded
  RefPtr<XmlEscaper> escaper_;        // makes keys of texts and reads catalog references back
};

}  // namespace ryx

#endif  // RYXTEXT_TRANSLATION_TRANSLATION_TABLE_H_
