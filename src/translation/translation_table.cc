#include "translation/translation_table.h"

#include <string.h>

#include <atomic>

#include "codecs/utf8.h"
#include "collections/static_values.h"
#include "core/inline_buffer.h"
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

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The index of the ";" that ends a well-formed reference "&name;", "&#N;"
// or "&#xH;" starting at text[at] == '&'; 0 when none starts there.
size_t referenceEnd(const char* text, size_t at, size_t length) {
  size_t i = at + 1;
  if (i < length && text[i] == '#') {
    ++i;
    bool hex = i < length && text[i] == 'x';
    if (hex) ++i;
    size_t digits = i;
    while (i < length && (hex ? isHexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9'))) ++i;
    return i > digits && i < length && text[i] == ';' ? i : 0;
  }
  if (i == length || !isNameStart(text[i])) return 0;
  while (i < length && isNameChar(text[i])) ++i;
  return i < length && text[i] == ';' ? i : 0;
}

// Whether a catalog's key may be in the escaped form the table keys by:
// printable ASCII without the markup characters, and "&" only where it
// begins a reference. Any other key is UTF-8 text, to be escaped.
bool mayBeEscaped(const char* key, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(key[i]);
    if (c < 0x20 || c >= 0x7F || c == '<' || c == '>' || c == '"' || c == '\'') return false;
    if (c == '&') {
      size_t end = referenceEnd(key, i, length);
      if (end == 0) return false;
      i = end;
    }
  }
  return true;
}

// A per-table seed for hashKey, from addresses the system places at
// random and a count of the tables made.
uint64_t newSeed(const void* table) {
  static std::atomic<uint64_t> made{0};
  int local = 0;
  uint64_t seed = reinterpret_cast<uintptr_t>(table) ^ (reinterpret_cast<uintptr_t>(&local) << 17) ^
                  (made.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull);
  return hashKey(reinterpret_cast<const char*>(&seed), sizeof seed, 0x243F6A8885A308D3ull);
}

// Entries with at most this many items find one by a scan; more are
// indexed by context.
constexpr int32_t kScannedItems = 4;

// A NUL-terminated copy of `length` bytes in `scratch`, which the loader
// reuses for each source string; null when out of memory.
template <class Scratch>
char* holdCopy(Scratch& scratch, const char* bytes, size_t length) {
  if (length >= INT32_MAX) return nullptr;
  scratch.clear();
  if (!scratch.reserve(static_cast<int32_t>(length) + 1)) return nullptr;
  scratch.append(bytes, static_cast<int32_t>(length));
  scratch.append('\0');
  return scratch.data();
}

// Decodes `length` bytes of UTF-8 into `out` (room for `length` units),
// each maximal ill-formed subpart one U+FFFD; returns the units written.
int32_t decodeRepaired(const char* bytes, int32_t length, char16_t* out) {
  int32_t written = 0;
  for (int32_t i = 0; i < length;) {
    int32_t valid = utf8::validPrefix(bytes + i, length - i);
    written += utf8::decodeToUtf16(bytes + i, valid, out + written);
    i += valid;
    if (i == length) break;
    out[written++] = static_cast<char16_t>(utf8::kReplacement);
    i += utf8::illFormedSubpart(bytes + i, length - i);
  }
  return written;
}

// Sets `out` to the UTF-16 form of `length` bytes of UTF-8, each maximal
// ill-formed subpart one U+FFFD (as the strings' own conversion gives);
// false when out of memory (out is then unchanged).
bool assignUtf8(String& out, const char* bytes, size_t length) {
  if (length > INT32_MAX) return false;
  int32_t count = static_cast<int32_t>(length);
  InlineBuffer<char16_t, 256, ExactGrowth<>> units;
  char16_t* room = units.extend(count);  // a unit per byte is always enough
  if (!room) return false;
  int32_t written = utf8::decodeToUtf16(bytes, count, room);
  if (written < 0) written = decodeRepaired(bytes, count, room);
  if (written == 0) {
    out.clear();
    return true;
  }
  String value;
  if (value.assign(room, written) != kResultOk) return false;
  out = std::move(value);
  return true;
}

}  // namespace

MessageEntry* MessageEntry::create(const char* key, size_t length) {
  if (length > UINT32_MAX) return nullptr;
  void* block = heap::allocate(sizeof(MessageEntry) + length + 1);
  if (!block) return nullptr;
  MessageEntry* entry = new (block) MessageEntry(static_cast<uint32_t>(length));
  char* copy = reinterpret_cast<char*>(entry + 1);
  memcpy(copy, key, length);
  copy[length] = 0;
  return entry;
}

void MessageEntry::destroy(MessageEntry* entry) {
  if (!entry) return;
  entry->~MessageEntry();
  heap::free(entry);
}

VariableEntry* VariableEntry::create(const char* name, const String& value) {
  char* copy = copyText(name, strlen(name));
  if (!copy) return nullptr;
  VariableEntry* entry = new (std::nothrow) VariableEntry(copy, value);
  if (!entry) heap::free(copy);
  return entry;
}

VariableEntry::~VariableEntry() { heap::free(name_); }

TranslationTable::TranslationTable() : seed_(newSeed(this)) {}

TranslationTable::~TranslationTable() {
  messages_.forEach([](MessageEntry* entry) { MessageEntry::destroy(entry); });
}

TranslationTable* TranslationTable::create() {
  TranslationTable* table = new (std::nothrow) TranslationTable;
  if (!table) return nullptr;
  table->escaper_ = RefPtr<XmlEscaper>::adopt(XmlEscaper::create());
  if (!table->escaper_ || !table->variables_.init(kBuckets)) {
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

MessageEntry* TranslationTable::findEntry(const char* key, size_t length) const {
  return findEntry(key, length, hashKey(key, length, seed_));
}

MessageEntry* TranslationTable::findEntry(const char* key, size_t length, uint64_t hash) const {
  return messages_.find(hash, [&](const MessageEntry* entry) { return entry->hasKey(key, length); });
}

uint64_t TranslationTable::itemHash(const MessageEntry* entry, const char* context) const {
  // Seeded with the entry's address: it names the key for the table's life.
  return hashKey(context, strlen(context), seed_ ^ reinterpret_cast<uintptr_t>(entry));
}

MessageItem* TranslationTable::findItem(MessageEntry* entry, const char* context) const {
  EntryArray<MessageItem>& items = entry->items();
  if (items.count() <= kScannedItems) {
    for (int32_t i = 0; i < items.count(); ++i)
      if (strcmp(textOf(&items.at(i)->context), context) == 0) return items.at(i);
    return nullptr;
  }
  return items_.find(itemHash(entry, context), [&](const MessageItem* item) {
    return item->entry == entry && strcmp(textOf(&item->context), context) == 0;
  });
}

MessageItem* TranslationTable::choose(MessageEntry* entry, const char* context) const {
  if (context[0] && entry->items().count() > 1) {
    if (MessageItem* item = findItem(entry, context)) return item;
  }
  return entry->items().at(0);
}

PluralForms* PluralForms::create(const String* texts, int32_t count) {
  size_t units = 0;
  for (int32_t i = 0; i < count; ++i) units += static_cast<size_t>(texts[i].length()) + 1;
  PluralForms* forms = new (std::nothrow) PluralForms;
  if (!forms) return nullptr;
  forms->units_ = static_cast<char16_t*>(heap::allocate(units * sizeof(char16_t)));
  if (!forms->units_) {
    delete forms;
    return nullptr;
  }
  char16_t* at = forms->units_;
  for (int32_t i = 0; i < count; ++i) {
    size_t length = static_cast<size_t>(texts[i].length());
    if (length) memcpy(at, texts[i].text(), length * sizeof(char16_t));
    at[length] = 0;
    at += length + 1;
  }
  forms->count_ = count;
  return forms;
}

PluralForms::~PluralForms() {
  if (made_) {
    for (int32_t i = 0; i < count_; ++i) made_[i].~String();
    heap::free(made_);
  }
  heap::free(units_);
}

bool PluralForms::form(uint64_t index, String* out, bool emptyToo) {
  if (index == 0 || index > static_cast<uint64_t>(count_)) return false;
  const char16_t* at = units_;
  for (uint64_t i = 1; i < index; ++i)
    while (*at++) {
    }
  if (!*at) {
    if (!emptyToo) return false;
    out->clear();
    return true;
  }
  if (!made_) {
    made_ = static_cast<String*>(heap::allocate(static_cast<size_t>(count_) * sizeof(String)));
    if (!made_) return false;
    for (int32_t i = 0; i < count_; ++i) new (&made_[i]) String;
  }
  // Empty until made: a form held here is never empty.
  String& made = made_[index - 1];
  if (made.isEmpty()) {
    String value;
    if (value.assign(at) != kResultOk) return false;
    made = std::move(value);
  }
  *out = made;
  return true;
}

const String& TranslationTable::textOfChoice(MessageEntry* entry, const char* context) const {
  if (context[0] && entry->items().count() > 1) return choose(entry, context)->text;
  return entry->firstText();
}

bool TranslationTable::formOf(MessageItem* item, uint64_t index, String* out) {
  if (index == 0) {
    *out = item->text;
    return true;
  }
  return item->plurals && item->plurals->form(index, out);
}

tresult TranslationTable::add(const char* context, const char* key, size_t keyLength, const String& text,
                              const String* forms, int32_t formCount, const PluralRule* rule) {
  String value;
  if (expandVariables(text, value) != kResultOk) return kOutOfMemory;
  // Everything the item will hold is made first, so that a refusal leaves
  // the table as it was.
  PluralForms* plurals = nullptr;
  if (formCount > 0) {
    String expanded[kMaxForms - 1];
    for (int32_t i = 0; i < formCount; ++i)
      if (expandVariables(forms[i], expanded[i]) != kResultOk) return kOutOfMemory;
    plurals = PluralForms::create(expanded, formCount);
    if (!plurals) return kOutOfMemory;
  }
  uint64_t hash = hashKey(key, keyLength, seed_);
  MessageEntry* entry = findEntry(key, keyLength, hash);
  if (entry) {
    if (MessageItem* item = findItem(entry, context)) {
      item->text = std::move(value);
      delete item->plurals;
      item->plurals = plurals;
      item->rule = rule;
      if (entry->items().count() > kScannedItems) items_.setHint(itemHash(entry, context), item, item->text.get());
      if (item == entry->items().at(0)) {
        entry->syncFirst();
        messages_.setHint(hash, entry, entry->firstText().get());
      }
      return kResultOk;
    }
  }
  // The item owns its context: a copy of the caller's text, made here so
  // that a refused copy is an error and not an empty context.
  MessageItem* item = new (std::nothrow) MessageItem;
  if (!item) {
    delete plurals;
    return kOutOfMemory;
  }
  item->plurals = plurals;
  item->rule = rule;
  if (context[0]) {
    item->context = CString(context);
    if (!item->context.unshare()) {
      delete item;
      return kOutOfMemory;
    }
  }
  item->text = std::move(value);
  if (entry) {
    // Past kScannedItems, every item of the entry is indexed; room is made
    // first, so the insertions below cannot fail.
    int32_t before = entry->items().count();
    int32_t toIndex = before < kScannedItems ? 0 : before == kScannedItems ? before + 1 : 1;
    if (!items_.reserve(static_cast<size_t>(toIndex)) || !entry->items().append(item)) {
      delete item;
      return kOutOfMemory;
    }
    item->entry = entry;
    for (int32_t i = before + 1 - toIndex; i <= before; ++i) {
      MessageItem* indexed = entry->items().at(i);
      items_.insert(itemHash(entry, textOf(&indexed->context)), indexed, indexed->text.get());
    }
    return kResultOk;
  }
  entry = MessageEntry::create(key, keyLength);
  if (!entry) {
    delete item;
    return kOutOfMemory;
  }
  item->entry = entry;
  if (!entry->items().append(item)) {
    delete item;
    MessageEntry::destroy(entry);
    return kOutOfMemory;
  }
  entry->syncFirst();
  if (!messages_.insert(hash, entry, entry->firstText().get())) {
    MessageEntry::destroy(entry);
    return kOutOfMemory;
  }
  return kResultOk;
}

tresult TranslationTable::addTranslation(const CString* context, const CString* key, const String* text) {
  const char* keyText = textOf(key);
  return add(textOf(context), keyText, strlen(keyText), text ? *text : emptyStringValue(), nullptr, 0, nullptr);
}

tresult TranslationTable::translateCString(String* out, const CString* context, const CString* key) {
  if (!out) return kInvalidArgument;
  const char* keyText = textOf(key);
  if (!keyText[0]) {
    out->clear();
    return kResultOk;
  }
  if (MessageEntry* entry = findEntry(keyText, strlen(keyText))) {
    *out = textOfChoice(entry, textOf(context));
    return kResultOk;
  }
  String ascii;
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
  if (escaper_->escapeToCString(key, *text) != kResultOk) return kOutOfMemory;
  const char* keyText = textOf(&key);
  if (MessageEntry* entry = findEntry(keyText, strlen(keyText))) {
    *out = textOfChoice(entry, textOf(context));
    return kResultOk;
  }
  return expandVariables(*text, *out) == kResultOk ? kResultOk : kOutOfMemory;
}

namespace {

// The form a count takes under an item's rule (null: the default).
uint64_t formIndex(const MessageItem* item, uint64_t count) {
  if (item->rule) return item->rule->formFor(count);
  return count != 1;
}

}  // namespace

tresult TranslationTable::translatePlural(String* out, const CString* context, const String* singular,
                                          const String* plural, uint64_t count) {
  if (!out) return kInvalidArgument;
  if (singular && !singular->isEmpty()) {
    CString key;
    if (escaper_->escapeToCString(key, *singular) != kResultOk) return kOutOfMemory;
    const char* keyText = textOf(&key);
    if (MessageEntry* entry = findEntry(keyText, strlen(keyText))) {
      MessageItem* item = choose(entry, textOf(context));
      if (formOf(item, formIndex(item, count), out)) return kResultOk;
    }
  }
  const String* fallback = count == 1 ? singular : plural;
  return expandVariables(fallback ? *fallback : emptyStringValue(), *out) == kResultOk ? kResultFalse : kOutOfMemory;
}

tresult TranslationTable::translatePluralCString(String* out, const CString* context, const CString* singular,
                                                 const CString* plural, uint64_t count) {
  if (!out) return kInvalidArgument;
  const char* keyText = textOf(singular);
  if (keyText[0]) {
    if (MessageEntry* entry = findEntry(keyText, strlen(keyText))) {
      MessageItem* item = choose(entry, textOf(context));
      if (formOf(item, formIndex(item, count), out)) return kResultOk;
    }
  }
  String ascii;
  if (ascii.appendCString(kEncodingAscii, count == 1 ? keyText : textOf(plural)) != kResultOk) return kOutOfMemory;
  return expandVariables(ascii, *out) == kResultOk ? kResultFalse : kOutOfMemory;
}

tresult TranslationTable::getForm(String* out, const CString* context, const CString* key, int32_t index) {
  if (!out) return kInvalidArgument;
  const char* keyText = textOf(key);
  MessageEntry* entry = findEntry(keyText, strlen(keyText));
  MessageItem* item = entry ? findItem(entry, textOf(context)) : nullptr;
  if (!item || index < 0) return kResultFalse;
  if (index == 0) {
    *out = item->text;
    return kResultOk;
  }
  if (!item->plurals || !item->plurals->form(static_cast<uint64_t>(index), out, true)) return kResultFalse;
  return kResultOk;
}

tresult TranslationTable::load(IStream* stream, ITranslationListener* listener) {
  MoCatalog catalog;
  tresult read = catalog.read(stream);
  if (read != kResultOk) return read;
  // The header entry's Plural-Forms rule holds for every entry of this
  // catalog; the table keeps it as long as it lives.
  const PluralRule* rule = nullptr;
  for (uint32_t i = 0; i < catalog.count(); ++i) {
    MoCatalog::Piece sourcePiece = catalog.source(i);
    if (strnlen(sourcePiece.bytes, sourcePiece.length) != 0) continue;
    MoCatalog::Piece header = catalog.translation(i);
    PluralRule* parsed = new (std::nothrow) PluralRule;
    if (!parsed) return kOutOfMemory;
    if (!parsed->parseHeader(header.bytes, header.length)) {
      delete parsed;  // none, or refused: the default
    } else if (!rules_.append(parsed)) {
      delete parsed;
      return kOutOfMemory;
    } else {
      rule = parsed;
    }
    break;
  }
  InlineBuffer<char, 256, ExactGrowth<>> source;  // the source string being read, NUL-terminated
  String forms[kMaxForms - 1];
  for (uint32_t i = 0; i < catalog.count(); ++i) {
    MoCatalog::Piece sourcePiece = catalog.source(i);
    MoCatalog::Piece translationPiece = catalog.translation(i);
    // A plural entry is "singular NUL plural" and its translation "form NUL
    // form...": the text up to the first NUL is the key, and the first form.
    size_t sourceLength = strnlen(sourcePiece.bytes, sourcePiece.length);
    size_t translationLength = strnlen(translationPiece.bytes, translationPiece.length);
    if (sourceLength == 0 || translationLength == 0) continue;  // the header entry, or nothing to say
    char* held = holdCopy(source, sourcePiece.bytes, sourceLength);
    if (!held) return kOutOfMemory;
    const char* context = "";
    const char* key = held;
    char* close;
    if (char* separator = strchr(held, kContextSeparator)) {
      *separator = 0;
      context = held;
      key = separator + 1;
    } else if (held[0] == '[' && (close = strchr(held, ']'))) {
      *close = 0;
      context = held + 1;
      key = close + 1;
    }
    size_t keyLength = static_cast<size_t>(held + sourceLength - key);
    // A key that cannot be in the escaped form is the UTF-8 text of an
    // ordinary catalog: stored as translate() makes keys of texts.
    CString escapedKey;
    if (!mayBeEscaped(key, keyLength)) {
      String keyText;
      if (!assignUtf8(keyText, key, keyLength) || escaper_->escapeToCString(escapedKey, keyText) != kResultOk)
        return kOutOfMemory;
      key = textOf(&escapedKey);
      keyLength = strlen(key);
    }
    String text;
    if (!readTranslation(translationPiece.bytes, translationLength, text)) return kOutOfMemory;
    // The further plural forms, each after its NUL.
    int32_t formCount = 0;
    const char* end = translationPiece.bytes + translationPiece.length;
    for (const char* p = translationPiece.bytes + translationLength; p < end && formCount < kMaxForms - 1;) {
      ++p;  // the NUL
      size_t length = strnlen(p, static_cast<size_t>(end - p));
      if (!readTranslation(p, length, forms[formCount++])) return kOutOfMemory;
      p += length;
    }
    if (add(context, key, keyLength, text, forms, formCount, rule) != kResultOk) return kOutOfMemory;
    if (listener) {
      CString contextValue(context), keyValue(key);
      listener->translationLoaded(&contextValue, &keyValue, &text);
    }
  }
  return kResultOk;
}

bool TranslationTable::readTranslation(const char* bytes, size_t length, String& out) {
  if (length == 0) {
    out.clear();
    return true;
  }
  String text;
  if (!assignUtf8(text, bytes, length)) return false;
  return escaper_->unescape(out, text) == kResultOk;
}

}  // namespace ryx

RYXTEXT_API ITranslationTable* CreateTranslationTable() { return ryx::TranslationTable::create(); }
