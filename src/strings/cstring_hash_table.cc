#include "strings/cstring_hash_table.h"

#include <ryxtext/strings.h>
#include <string.h>

#include <new>

#include "core/heap.h"

namespace ryx {

int32_t hashCString(const char* text) {
  size_t n = strlen(text);
  // Unsigned arithmetic: the hash wraps by design, and signed overflow would
  // be undefined.
  auto byte = [text](size_t i) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
  };
  uint32_t h = 0;
  if (n >= 4) {
    h = byte(0);
    h = h * 257 + byte(1);
    h = h * 257 + byte(n - 2);
    h = h * 257 + byte(n - 1);
  } else {
    for (size_t i = 0; i < n; ++i) h = h * 257 + byte(i);
  }
  h += h << (n % 32);
  return static_cast<int32_t>(h & 0x7FFFFFFFu);
}

CStringHashTable::~CStringHashTable() {
  for (int32_t i = 0; i < bucketCount_; ++i) {
    Node* node = buckets_[i].head;
    while (node) {
      Node* next = node->next;
      delete node->entry;
      heap::freeSized(node, sizeof(Node));
      node = next;
    }
  }
  heap::free(buckets_);
}

bool CStringHashTable::init(int32_t bucketCount) {
  if (buckets_ || bucketCount <= 0) return false;
  void* block = heap::allocate(sizeof(Bucket) * static_cast<size_t>(bucketCount));
  if (!block) return false;
  buckets_ = static_cast<Bucket*>(block);
  for (int32_t i = 0; i < bucketCount; ++i) buckets_[i] = {nullptr, nullptr};
  bucketCount_ = bucketCount;
  return true;
}

CStringHashEntry* CStringHashTable::find(const char* key) const {
  if (!buckets_) return nullptr;
  int32_t hash = hashCString(key);
  // The whole hash first: most keys of a bucket differ there, and the
  // comparison then reads neither the entry nor its key.
  for (Node* node = buckets_[hash % bucketCount_].head; node; node = node->next)
    if (node->hash == hash && strcmp(node->key, key) == 0) return node->entry;
  return nullptr;
}

bool CStringHashTable::insert(CStringHashEntry* entry) {
  if (!buckets_) return false;
  Node* node = static_cast<Node*>(heap::allocate(sizeof(Node)));
  if (!node) return false;
  const char* key = entry->key();
  int32_t hash = hashCString(key);
  Bucket& bucket = buckets_[hash % bucketCount_];
  *node = {entry, nullptr, bucket.tail, key, hash};
  if (bucket.tail)
    bucket.tail->next = node;
  else
    bucket.head = node;
  bucket.tail = node;
  ++entryCount_;
  return true;
}

}  // namespace ryx

// The export, for callers in other modules. A null text hashes as the empty
// text rather than crashing.
RYXTEXT_API int32_t HashCString(const char* text) { return ryx::hashCString(text ? text : ""); }
