// TranslationTable, the object behind ITranslationTable: messages and
// variables in two string-keyed hash tables of 100 buckets each.
#ifndef RYXTEXT_TRANSLATION_TRANSLATION_TABLE_H_
#define RYXTEXT_TRANSLATION_TRANSLATION_TABLE_H_

#include <ryxtext/translation.h>

#include "collections/entry_array.h"
#include "core/heap_allocated.h"
#include "core/object.h"
#include "core/ref_ptr.h"
#include "strings/cstring_hash_table.h"
#include "xml/xml_escaper.h"

namespace ryx {

// One translation of a key: its context (empty: none) and its text with the
// variables expanded. Thread safety: as the table that owns it.
struct MessageItem : HeapAllocated {
  CString context;
  String text;
};

// A key and its translations in the order they were first added; never
// without one. Thread safety: as the table that owns it.
class MessageEntry final : public CStringHashEntry {
 public:
  // A new entry for a copy of `key` (not null) with no item yet; null when
  // out of memory.
  static MessageEntry* create(const char* key);
  ~MessageEntry() override;
  const char* key() const override { return key_; }

  EntryArray<MessageItem>& items() { return items_; }
  // The item to answer with for `context`: with several items and a
  // non-empty context, the first with that context; otherwise (and when
  // none has it) the first.
  MessageItem* choose(const char* context);

 private:
  explicit MessageEntry(char* key) : key_(key) {}

  char* key_;  // NUL-terminated, on the library heap
  EntryArray<MessageItem> items_;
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

// Thread safety: one thread at a time; only the reference count is atomic.
class TranslationTable final : public ObjectImpl<ITranslationTable> {
 public:
  static constexpr int32_t kBuckets = 100;

  // A new empty table (one reference); null when out of memory.
  static TranslationTable* create();

  tresult setVariable(const CString* name, const String* value) override;
  tresult addTranslation(const CString* context, const CString* key, const String* text) override;
  tresult load(IStream* stream, ITranslationListener* listener) override;
  tresult translateCString(String* out, const CString* context, const CString* key) override;
  tresult translate(String* out, const CString* context, const String* text) override;

  // out = text with the variables defined now expanded: "$$" gives "$",
  // "$NAME" (ASCII letters, possibly none) the value of NAME or itself when
  // NAME is undefined; a value is not scanned again. Text without "$", or a
  // table without variables, gives text itself (shared). kOutOfMemory
  // leaves out unchanged.
  tresult expandVariables(const String& text, String& out);

  int32_t messageCount() const { return messages_.entryCount(); }

 private:
  TranslationTable() = default;
  ~TranslationTable() override = default;

  tresult add(const char* context, const char* key, const String& text);

  CStringHashTable messages_;   // MessageEntry by key
  CStringHashTable variables_;  // VariableEntry by name
  RefPtr<XmlEscaper> escaper_;  // makes keys of texts and reads catalog references back
};

}  // namespace ryx

#endif  // RYXTEXT_TRANSLATION_TRANSLATION_TABLE_H_
