#include "strings/constant_string.h"

#include <string.h>

#include "core/module.h"
#include "core/process_wide.h"
#include "platform/lock.h"
#include "strings/mutable_cstring.h"
#include "strings/unicode_string.h"

namespace ryx {
namespace {

// A Unicode constant: its own copy of the text as key, and the String
// value that holds the entry's string object (the only reference unless
// callers copy the value).
// Thread safety: used under the table's lock; the value is read by any thread.
class ConstantStringEntry final : public CStringHashEntry {
 public:
  ConstantStringEntry(char* key, String&& value) : key_(key), value_(static_cast<String&&>(value)) {}
  ~ConstantStringEntry() override { heap::free(key_); }
  const char* key() const override { return key_; }
  const String* value() const { return &value_; }

 private:
  char* key_;  // heap block of strlen + 1 bytes
  String value_;
};

// An 8-bit constant: the key is the value's own text (the chars of its
// object, or kEmptyText with no object), so the value outlives every use of
// the key.
// Thread safety: as ConstantStringEntry.
class ConstantCStringEntry final : public CStringHashEntry {
 public:
  explicit ConstantCStringEntry(CString&& value) : value_(static_cast<CString&&>(value)) {}
  const char* key() const override { return value_.text(); }
  const CString* value() const { return &value_; }

 private:
  CString value_;
};

const char kEmptyText[1] = "";

// Each table is used under a lock of its own for the whole of a lookup and
// insertion. The locks are constant-initialised, so static initialisers of
// any translation unit can take them, and closed last, after every step
// that may still take them.
constinit platform::Lock stringLock;
constinit platform::Lock cStringLock;

// The tables, made on first use (at load: createdAtLoad below, or a static
// initialiser elsewhere that asks for a constant first) and ended at their
// teardown stages; null when out of memory, and made on a later call. Called
// with the table's lock held.
ConstantTable* stringTable() {
  static ProcessWide<ConstantTable> table(ConstantTable::build, module::TeardownStage::kConstantStrings);
  return table.get();
}
ConstantTable* cStringTable() {
  static ProcessWide<ConstantTable> table(ConstantTable::build, module::TeardownStage::kConstantCStrings);
  return table.get();
}

char* copyText(const char* text) {
  size_t bytes = strlen(text) + 1;
  char* copy = static_cast<char*>(heap::allocate(bytes));
  if (copy) memcpy(copy, text, bytes);
  return copy;
}

// At load: both tables exist before the first caller runs, as the static
// values of the markup writers (which ask for constants at load) expect.
bool createAtLoad() {
  platform::LockGuard stringGuard(stringLock);
  platform::LockGuard cStringGuard(cStringLock);
  bool created = stringTable() != nullptr;
  return cStringTable() != nullptr && created;
}
[[maybe_unused]] const bool createdAtLoad = createAtLoad();

// The tables' locks end last, after every step that may still take them.
void closeLocks() {
  stringLock.close();
  cStringLock.close();
}
[[maybe_unused]] const bool locksRegistered = module::registerTeardown(module::TeardownStage::kLocks, closeLocks);

int32_t countOf(platform::Lock& lock, ConstantTable* (*table)()) {
  platform::LockGuard guard(lock);
  ConstantTable* entries = table();
  return entries ? entries->entries().entryCount() : 0;
}

}  // namespace

bool ConstantTable::build(void* storage) {
  auto* table = ::new (storage) ConstantTable;
  if (table->entries_.init(kConstantTableBuckets)) return true;
  table->~ConstantTable();
  return false;
}

int32_t constantStringCount() { return countOf(stringLock, stringTable); }
int32_t constantCStringCount() { return countOf(cStringLock, cStringTable); }

}  // namespace ryx

using ryx::ConstantCStringEntry;
using ryx::ConstantStringEntry;

RYXTEXT_API const String* GetConstantString(const char* text) {
  if (!text) return nullptr;
  // One lock over lookup and insertion: callers racing for a new text get
  // the same entry.
  ryx::platform::LockGuard guard(ryx::stringLock);
  ryx::ConstantTable* table = ryx::stringTable();
  if (!table) return nullptr;
  if (auto* found = static_cast<ConstantStringEntry*>(table->entries().find(text))) return found->value();

  // A fresh string of its own, never the shared empty one, even for "".
  ryx::PlatformUnicodeString* string = ryx::PlatformUnicodeString::create();
  if (!string) return nullptr;
  String value = String::adopt(string);
  if (string->assignFromCString(text) != kResultOk) return nullptr;
  char* key = ryx::copyText(text);
  if (!key) return nullptr;
  auto* entry = new (std::nothrow) ConstantStringEntry(key, static_cast<String&&>(value));
  if (!entry) {
    ryx::heap::free(key);
    return nullptr;
  }
  if (!table->entries().insert(entry)) {
    delete entry;
    return nullptr;
  }
  return entry->value();
}

RYXTEXT_API const CString* GetConstantCString(const char* text) {
  if (!text) return nullptr;
  ryx::platform::LockGuard guard(ryx::cStringLock);
  ryx::ConstantTable* table = ryx::cStringTable();
  if (!table) return nullptr;
  if (auto* found = static_cast<ConstantCStringEntry*>(table->entries().find(text))) return found->value();

  CString value(ryx::kEmptyText);
  if (text[0]) {
    ryx::MutableCString* string = ryx::MutableCString::create(text);
    if (!string) return nullptr;
    value = CString::adopt(string);
    if (!value.text()) return nullptr;  // the block was refused
  }
  auto* entry = new (std::nothrow) ConstantCStringEntry(static_cast<CString&&>(value));
  if (!entry) return nullptr;
  if (!table->entries().insert(entry)) {
    delete entry;
    return nullptr;
  }
  return entry->value();
}
