// The boundary words of a heap block as the tests read them, straight from
// memory (memory/block.h: the chunk starts 16 bytes before the block; its
// second word is the header, and the footer of an in-use chunk is the first
// word of the chunk after it).
#ifndef RYXTEXT_TESTS_SUPPORT_BLOCK_WORDS_H_
#define RYXTEXT_TESTS_SUPPORT_BLOCK_WORDS_H_

#include <stddef.h>

#include <cstring>

namespace testing_support {

// The header word of `block`'s chunk: its size | kPrevInUse | kInUse.
inline size_t headerOf(const void* block) {
  size_t word;
  std::memcpy(&word, static_cast<const char*>(block) - 8, sizeof word);
  return word;
}

// The size of `block`'s chunk, its 16 bytes of boundary words included.
inline size_t chunkSizeOf(const void* block) { return headerOf(block) & ~size_t{15}; }

// The footer of `block`'s chunk (arena address XOR the process magic while
// the chunk is in use).
inline size_t footerOf(const void* block) {
  size_t word;
  std::memcpy(&word, static_cast<const char*>(block) - 16 + chunkSizeOf(block), sizeof word);
  return word;
}

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_SUPPORT_BLOCK_WORDS_H_
