/*
 * Keeps translated texts keyed by source string and context, and expands $NAME variables in them.
 * addTranslation and load both end in add, which expands the text with the variables known at that
 * moment, so variables have to be set before the texts that use them. The two lookups read the
 * same messages: translateCString takes the key as given, translate first escapes its text into
 * one. On a miss both expand the source text instead. Entries are filled before insertion, and
 * until a table takes them they are deleted here.
 */
#include "translation/translation_table.h"

#include <string.h>

#include "collections/static_values.h"
#include "translation/mo_catalog.h"

namespace ryx {
namespace {

// gettext's separator of context and key in a source string (msgctxt).
constexpr char kContextSeparator = '\x04';

const char* textOf(const CString* value) { return value && value->text() ? value->text() : ""; }

// A copy of `text` on the library heap; null when out of memory.
char* copyText(const char* text, size_t length) {
  char* copy = static_cast<char*>(heap::allocate(length + 1));
  if (!copy) return nullptr;
  memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

bool isAsciiLetter(char16_t unit) { return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z'); }

// A NUL-terminated scratch copy of some bytes: on the stack when short.
// Thread safety: a local of one call.
class Scratch {
 public:
  Scratch() = default;
  ~Scratch() { heap::free(block_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // The bytes and a NUL; null when out of memory. Valid until the next call.
  char* hold(const char* bytes, size_t length) {
    char* room = inline_;
    // With 255 bytes the NUL still fits inline; 256 bytes go to the heap block, which is kept and
    // grows only for a longer string.
    if (length >= sizeof inline_) {
      if (length >= capacity_) {
        void* block = heap::resize(block_, length + 1);
        if (!block) return nullptr;
        block_ = static_cast<char*>(block);
        capacity_ = length + 1;
      }
      room = block_;
    }
    memcpy(room, bytes, length);
    room[length] = 0;
    return room;
  }

 private:
  char inline_[256];
  char* block_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace

MessageEntry* MessageEntry::create(const char* key) {
  char* copy = copyText(key, strlen(key));
  if (!copy) return nullptr;
  MessageEntry* entry = new (std::nothrow) MessageEntry(copy);
  if (!entry) heap::free(copy);
  return entry;
}

MessageEntry::~MessageEntry() { heap::free(key_); }

MessageItem* MessageEntry::choose(const char* context) {
  if (context[0] && items_.count() > 1) {
    for (int32_t i = 0; i < items_.count(); ++i)
      if (strcmp(textOf(&items_.at(i)->context), context) == 0) return items_.at(i);
  }
  // Needs at least one item, which add ensures by filling an entry before inserting it.
  return items_.at(0);
}

VariableEntry* VariableEntry::create(const char* name, const String& value) {
  char* copy = copyText(name, strlen(name));
  if (!copy) return nullptr;
  VariableEntry* entry = new (std::nothrow) VariableEntry(copy, value);
  if (!entry) heap::free(copy);
  return entry;
}

VariableEntry::~VariableEntry() { heap::free(name_); }

TranslationTable* TranslationTable::create() {
  TranslationTable* table = new (std::nothrow) TranslationTable;
  if (!table) return nullptr;
  table->escaper_ = RefPtr<XmlEscaper>::adopt(XmlEscaper::create());
  if (!table->escaper_ || !table->messages_.init(kBuckets) || !table->variables_.init(kBuckets)) {
    table->release();
    return nullptr;
  }
  return table;
}

tresult TranslationTable::setVariable(const CString* name, const String* value) {
  VariableEntry* entry = VariableEntry::create(textOf(name), value ? *value : emptyStringValue());
  if (!entry) return kOutOfMemory;
  if (!variables_.insert(entry)) {
    delete entry;
    return kOutOfMemory;
  }
  return kResultOk;
}

tresult TranslationTable::expandVariables(const String& text, String& out) {
  const char16_t* units = text.text();
  bool plain = !units || variables_.entryCount() == 0;
  // Stops at the first $ or, setting plain, at the end of the text, so text without $ skips the
  // rebuilding.
  for (const char16_t* p = units; !plain && *p != u'$'; ++p)
    if (!*p) plain = true;
  if (plain) {
    out = text;
    return kResultOk;
  }
  // Collected apart from out, which is assigned only after the last append has succeeded, so a
  // failure midway leaves it as it was.
  String result;
  char nameInline[64];
  const char16_t* run = units;  // start of the units not yet copied
  const char16_t* p = units;
  while (*p) {
    if (*p != u'$') {
      ++p;
      continue;
    }
    if (p > run && result.append(run, static_cast<int32_t>(p - run)) != kResultOk) return kOutOfMemory;
    if (p[1] == u'$') {
      if (result.append(u"$", 1) != kResultOk) return kOutOfMemory;
      p += 2;
      run = p;
      continue;
    }
    // Only letters belong to a name: in "$AB1" end stops at the 1, length is 2, and the 1 starts
    // the next literal run.
    const char16_t* end = p + 1;
    while (isAsciiLetter(*end)) ++end;
    size_t length = static_cast<size_t>(end - p - 1);
    char* name = nameInline;
    // 63 letters and the NUL fit inline; a longer name takes a heap block, freed right after the
    // lookup.
    if (length >= sizeof nameInline) {
      name = static_cast<char*>(heap::allocate(length + 1));
      if (!name) return kOutOfMemory;
    }
    for (size_t i = 0; i < length; ++i) name[i] = static_cast<char>(p[1 + i]);
    name[length] = 0;
    auto* variable = static_cast<VariableEntry*>(variables_.find(name));
    if (name != nameInline) heap::free(name);
    // An unknown name is copied through with its $; a lone $ looks up the empty name.
    tresult appended = variable ? result.append(variable->value()) : result.append(p, static_cast<int32_t>(end - p));
    if (appended != kResultOk) return kOutOfMemory;
    p = end;
    run = p;
  }
  if (p > run && result.append(run, static_cast<int32_t>(p - run)) != kResultOk) return kOutOfMemory;
  out = std::move(result);
  return kResultOk;
}

// Expansion comes first, so running out of memory there leaves the table untouched. A context
// already present under the key has its text replaced in place, which keeps the order of the items
// and so the one choose falls back on.
tresult TranslationTable::add(const char* context, const char* key, const String& text) {
  String value;
  if (expandVariables(text, value) != kResultOk) return kOutOfMemory;
  auto* entry = static_cast<MessageEntry*>(messages_.find(key));
  if (entry) {
    for (int32_t i = 0; i < entry->items().count(); ++i) {
      MessageItem* item = entry->items().at(i);
      if (strcmp(textOf(&item->context), context) == 0) {
        item->text = std::move(value);
        return kResultOk;
      }
    }
  }
  // The item owns its context: a copy of the caller's text, made here so
  // that a refused copy is an error and not an empty context.
  MessageItem* item = new (std::nothrow) MessageItem;
  if (!item) return kOutOfMemory;
  if (context[0]) {
    item->context = CString(context);
    if (!item->context.unshare()) {
      delete item;
      return kOutOfMemory;
    }
  }
  item->text = std::move(value);
  if (entry) {
    if (!entry->items().append(item)) {
      delete item;
      return kOutOfMemory;
    }
    return kResultOk;
  }
  entry = MessageEntry::create(key);
  if (!entry) {
    delete item;
    return kOutOfMemory;
  }
  // Filled before insertion, so that no lookup meets an entry without items. Once appended, the
  // item goes with its entry, and the later failure deletes only the entry.
  if (!entry->items().append(item)) {
    delete item;
    delete entry;
    return kOutOfMemory;
  }
  if (!messages_.insert(entry)) {
    delete entry;
    return kOutOfMemory;
  }
  return kResultOk;
}

tresult TranslationTable::addTranslation(const CString* context, const CString* key, const String* text) {
  return add(textOf(context), textOf(key), text ? *text : emptyStringValue());
}

tresult TranslationTable::translateCString(String* out, const CString* context, const CString* key) {
  if (!out) return kInvalidArgument;
  const char* keyText = textOf(key);
  if (!keyText[0]) {
    out->clear();
    return kResultOk;
  }
  if (auto* entry = static_cast<MessageEntry*>(messages_.find(keyText))) {
    *out = entry->choose(textOf(context))->text;
    return kResultOk;
  }
  String ascii;
  // A key without an entry stands in for its own translation; kResultFalse tells the caller so,
  // although out is filled.
  if (ascii.appendCString(kEncodingAscii, keyText) != kResultOk) return kOutOfMemory;
  if (expandVariables(ascii, *out) != kResultOk) return kOutOfMemory;
  return kResultFalse;
}

tresult TranslationTable::translate(String* out, const CString* context, const String* text) {
  if (!out) return kInvalidArgument;
  if (!text || text->isEmpty()) {
    out->clear();
    return kResultOk;
  }
  CString key;
  // The lookup goes by the escaped form of the text, while a miss expands the original text and
  // not the escaped key.
  if (escaper_->escapeToCString(key, *text) != kResultOk) return kOutOfMemory;
  if (auto* entry = static_cast<MessageEntry*>(messages_.find(textOf(&key)))) {
    *out = entry->choose(textOf(context))->text;
    return kResultOk;
  }
  return expandVariables(*text, *out) == kResultOk ? kResultOk : kOutOfMemory;
}

// Entries are added one by one with no rollback: running out of memory midway leaves the earlier
// ones in the table. A stream the catalog refuses changes nothing.
tresult TranslationTable::load(IStream* stream, ITranslationListener* listener) {
  MoCatalog catalog;
  tresult read = catalog.read(stream);
  if (read != kResultOk) return read;
  Scratch source;
  for (uint32_t i = 0; i < catalog.count(); ++i) {
    MoCatalog::Piece sourcePiece = catalog.source(i);
    MoCatalog::Piece translationPiece = catalog.translation(i);
    // A plural entry is "singular NUL plural" and its translation "form NUL
    // form...": the text up to the first NUL is the key, and the first form.
    size_t sourceLength = strnlen(sourcePiece.bytes, sourcePiece.length);
    size_t translationLength = strnlen(translationPiece.bytes, translationPiece.length);
    if (sourceLength == 0 || translationLength == 0) continue;  // the header entry, or nothing to say
    // A writable, NUL-terminated copy, since the split below overwrites the separator. context and
    // key point into it and hold only until the next round; add copies what it keeps.
    char* held = source.hold(sourcePiece.bytes, sourceLength);
    if (!held) return kOutOfMemory;
    const char* context = "";
    const char* key = held;
    char* close;
    // The separator wins over brackets. Without it, "[menu]Open" splits into context "menu" and
    // key "Open", while a "[" with no "]" stays part of the key.
    if (char* separator = strchr(held, kContextSeparator)) {
      *separator = 0;
      context = held;
      key = separator + 1;
    } else if (held[0] == '[' && (close = strchr(held, ']'))) {
      *close = 0;
      context = held + 1;
      key = close + 1;
    }
    String utf8;
    if (translationLength > INT32_MAX ||
        utf8.appendCString(kEncodingUtf8, translationPiece.bytes, static_cast<int32_t>(translationLength)) != kResultOk)
      return kOutOfMemory;
    String text;
    if (escaper_->unescape(text, utf8) != kResultOk) return kOutOfMemory;
    if (add(context, key, text) != kResultOk) return kOutOfMemory;
    if (listener) {
      // The listener gets the unescaped text as it was before variable expansion, once add has
      // succeeded.
      CString contextValue(context), keyValue(key);
      listener->translationLoaded(&contextValue, &keyValue, &text);
    }
  }
  return kResultOk;
}

}  // namespace ryx

RYXTEXT_API ITranslationTable* CreateTranslationTable() { return ryx::TranslationTable::create(); }
