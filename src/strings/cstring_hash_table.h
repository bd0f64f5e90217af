// hashCString, the 8-bit hash behind HashCString, and CStringHashTable, the
// chained hash table keyed by 8-bit text that the constant tables and the
// translation table keep their entries in.
#ifndef RYXTEXT_STRINGS_CSTRING_HASH_TABLE_H_
#define RYXTEXT_STRINGS_CSTRING_HASH_TABLE_H_

#include <stddef.h>
#include <stdint.h>

#include "core/heap_allocated.h"

namespace ryx {

// 0 to 0x7FFFFFFF. Bytes count as signed values; with n the length, only
// n and the first two and last two bytes are read (all bytes when n < 4),
// so long keys hash in constant time once their length is known.
int32_t hashCString(const char* text);

// An entry of a CStringHashTable: the table reads its key and destroys it
// through its own destructor. Allocated from the library heap.
// Thread safety: as the table that holds it.
class CStringHashEntry : public HeapAllocated {
 public:
  virtual ~CStringHashEntry() = default;
  // The NUL-terminated key; constant while the entry is in a table.
  virtual const char* key() const = 0;
};

// Buckets of doubly linked node lists, chosen by hashCString(key) modulo the
// bucket count, which is fixed at init: the table never grows its bucket
// array and never removes an entry. Insertion appends at a bucket's tail;
// lookup walks from the head and the first equal key wins. The table owns
// its entries. Thread safety: none; the owner locks.
class CStringHashTable {
 public:
  constexpr CStringHashTable() = default;
  ~CStringHashTable();
  CStringHashTable(const CStringHashTable&) = delete;
  CStringHashTable& operator=(const CStringHashTable&) = delete;

  // Allocates `bucketCount` (> 0) empty buckets. False when out of memory or
  // when already initialised.
  bool init(int32_t bucketCount);

  // The first entry whose key equals `key` byte for byte (NUL included);
  // null when none or before init.
  CStringHashEntry* find(const char* key) const;
  // Takes `entry` (not null) into the table. False when the node cannot be
  // allocated or before init; the caller then still owns the entry.
  bool insert(CStringHashEntry* entry);

  int32_t bucketCount() const { return bucketCount_; }
  int32_t entryCount() const { return entryCount_; }

 private:
  struct Node {
    CStringHashEntry* entry;
    Node* next;
    Node* previous;
    const char* key;  // entry->key(), which stays constant while the entry is here
    int32_t hash;     // hashCString(key)
  };
  struct Bucket {
    Node* head;
    Node* tail;
  };

  int32_t bucketCount_ = 0;    // buckets at buckets_; 0 before init
  Bucket* buckets_ = nullptr;  // bucketCount_ lists
  int32_t entryCount_ = 0;     // entries over all buckets
};

}  // namespace ryx

#endif  // RYXTEXT_STRINGS_CSTRING_HASH_TABLE_H_
