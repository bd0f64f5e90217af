// HashIndex against a linear search over the same insertions, with hashes
// chosen to collide: equal tags, a tag of 0 (held as 1), runs that wrap
// around the end of the array, and every doubling up to 4096 slots.
#include "translation/hash_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ryx {
namespace {

struct Value {
  uint64_t key;
};

// Few distinct low 32 bits (the tag and the home slot), one of them 0, and
// high bits that differ between keys.
uint64_t collidingHash(uint64_t key) {
  static const uint32_t kLow[] = {0, 1, 15, 16, 0xFFFFFFFF, 0x80000000, 1023, 7};
  return (key << 32) | kLow[key % 8];
}

TEST(HashIndexTest, AgreesWithALinearSearch) {
  static const struct {
    const char* name;
    uint64_t (*hash)(uint64_t);
  } cases[] = {
      {"colliding", collidingHash},
      {"spread", [](uint64_t key) { return hashKey(reinterpret_cast<const char*>(&key), sizeof key, 42); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HashIndex<Value> index;
    std::vector<std::unique_ptr<Value>> model;
    auto linear = [&](uint64_t key) -> Value* {
      for (const auto& value : model)
        if (value->key == key) return value.get();
      return nullptr;
    };
    uint64_t state = 7;
    for (int step = 0; step < 3000; ++step) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      uint64_t key = (state >> 33) % 4000;
      auto equal = [&](const Value* value) { return value->key == key; };
      Value* found = index.find(c.hash(key), equal);
      ASSERT_EQ(found, linear(key)) << "key " << key << " at step " << step;
      if (!found) {
        model.push_back(std::make_unique<Value>(Value{key}));
        ASSERT_TRUE(index.insert(c.hash(key), model.back().get(), model.back().get()));
      }
    }
    ASSERT_EQ(index.count(), model.size());
    for (uint64_t key = 0; key < 4100; ++key)
      ASSERT_EQ(index.find(c.hash(key), [&](const Value* value) { return value->key == key; }), linear(key)) << key;
    // The owner destroys its values through forEach: each once, in the
    // order they were inserted.
    std::vector<const Value*> visited;
    index.forEach([&](Value* value) { visited.push_back(value); });
    ASSERT_EQ(visited.size(), model.size());
    for (size_t i = 0; i < model.size(); ++i) EXPECT_EQ(visited[i], model[i].get()) << i;
  }
}

}  // namespace
}  // namespace ryx
