// The two process-wide constant tables: interned Unicode strings
// (GetConstantString) and interned 8-bit strings (GetConstantCString), each
// a CStringHashTable of 2500 buckets under a lock of its own, created while
// the library loads and torn down by the module's teardown.
#ifndef RYXTEXT_STRINGS_CONSTANT_STRING_H_
#define RYXTEXT_STRINGS_CONSTANT_STRING_H_

#include <ryxtext/strings.h>

#include "core/object.h"
#include "strings/cstring_hash_table.h"

namespace ryx {

constexpr int32_t kConstantTableBuckets = 2500;

// An Object (answering IUnknown only) that owns the entries of one constant
// table; each table is a ProcessWide, ended by its teardown stage.
// Thread safety: used only under the table's lock.
class ConstantTable final : public ObjectImpl<> {
 public:
  // ProcessWide's build: a table with its buckets at `storage`; false, and
  // nothing built, when out of memory.
  static bool build(void* storage);

  CStringHashTable& entries() { return entries_; }

 private:
  friend class ProcessWide<ConstantTable>;
  ConstantTable() = default;
  ~ConstantTable() override = default;

  CStringHashTable entries_;
};

// The entry counts of the two tables (0 when a table does not exist), for
// tests. Take the tables' locks.
int32_t constantStringCount();
int32_t constantCStringCount();

}  // namespace ryx

#endif  // RYXTEXT_STRINGS_CONSTANT_STRING_H_
