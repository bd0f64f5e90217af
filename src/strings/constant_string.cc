#include "strings/constant_string.h"

#include <string.h>

#include "core/module.h"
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

// One table, its lock and the module's pointer. Constant-initialised and
// trivially destructible: it is reached by static initialisers of any
// translation unit and must outlive every static destructor.
// Thread safety: table and teardownRegistered only under lock.
struct TableSlot {
  platform::Lock lock;
  ConstantTable* table = nullptr;   // the module's reference; guarded by lock
  bool teardownRegistered = false;  // guarded by lock
  module::TeardownStage stage;
  module::TeardownStep step;
};

void releaseStringTable();
void releaseCStringTable();

constinit TableSlot stringSlot{{}, nullptr, false, module::TeardownStage::kConstantStrings, releaseStringTable};
constinit TableSlot cStringSlot{{}, nullptr, false, module::TeardownStage::kConstantCStrings, releaseCStringTable};

void releaseTable(TableSlot& slot) {
  ConstantTable* table;
  {
    platform::LockGuard guard(slot.lock);
    table = slot.table;
    slot.table = nullptr;
  }
  // Outside the lock: destroying the entries releases string objects,
  // which never call back into the table.
  if (table) table->release();
}
void releaseStringTable() { releaseTable(stringSlot); }
void releaseCStringTable() { releaseTable(cStringSlot); }

// The slot's table, created on first use; null when out of memory. Called
// with the slot's lock held.
ConstantTable* tableOf(TableSlot& slot) {
  if (!slot.table) {
    slot.table = ConstantTable::create();
    if (slot.table && !slot.teardownRegistered)
      slot.teardownRegistered = module::registerTeardown(slot.stage, slot.step);
  }
  return slot.table;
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
  bool created = true;
  for (TableSlot* slot : {&stringSlot, &cStringSlot}) {
    platform::LockGuard guard(slot->lock);
    created = tableOf(*slot) != nullptr && created;
  }
  return created;
}
[[maybe_unused]] const bool createdAtLoad = createAtLoad();

// The tables' locks end last, after every step that may still take them.
void closeLocks() {
  stringSlot.lock.close();
  cStringSlot.lock.close();
}
[[maybe_unused]] const bool locksRegistered = module::registerTeardown(module::TeardownStage::kLocks, closeLocks);

int32_t countOf(TableSlot& slot) {
  platform::LockGuard guard(slot.lock);
  return slot.table ? slot.table->entries().entryCount() : 0;
}

}  // namespace

ConstantTable* ConstantTable::create() {
  ConstantTable* table = new (std::nothrow) ConstantTable;
  if (table && !table->entries_.init(kConstantTableBuckets)) {
    table->release();
    return nullptr;
  }
  return table;
}

int32_t constantStringCount() { return countOf(stringSlot); }
int32_t constantCStringCount() { return countOf(cStringSlot); }

}  // namespace ryx

using ryx::ConstantCStringEntry;
using ryx::ConstantStringEntry;

RYXTEXT_API const String* GetConstantString(const char* text) {
  if (!text) return nullptr;
  // One lock over lookup and insertion: callers racing for a new text get
  // the same entry.
  ryx::platform::LockGuard guard(ryx::stringSlot.lock);
  ryx::ConstantTable* table = ryx::tableOf(ryx::stringSlot);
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
  ryx::platform::LockGuard guard(ryx::cStringSlot.lock);
  ryx::ConstantTable* table = ryx::tableOf(ryx::cStringSlot);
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
