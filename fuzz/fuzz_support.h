// Helpers shared by the fuzz targets: an invariant check that aborts (so
// libFuzzer and the replay driver both report the input), a reader that
// takes parameters from the front of the input, and a small deterministic
// generator for choices that must not consume input bytes.
#ifndef RYXTEXT_FUZZ_FUZZ_SUPPORT_H_
#define RYXTEXT_FUZZ_FUZZ_SUPPORT_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

// Aborts with the failed condition; an invariant failure is a finding,
// never something a target recovers from.
#define FUZZ_CHECK(condition)                                                           \
  do {                                                                                  \
    if (!(condition)) {                                                                 \
      fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
      abort();                                                                          \
    }                                                                                   \
  } while (0)

namespace fuzz {

// Takes bytes from the front of the input; past its end every value is 0,
// so a short input is still a valid (if dull) choice of parameters.
// Thread safety: a local of one run.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
  // A value in [0, bound) from one or two bytes; 0 when bound is 0.
  uint32_t below(uint32_t bound) { return bound == 0 ? 0 : (bound <= 256 ? byte() : u16()) % bound; }
  bool flag() { return (byte() & 1) != 0; }
  // The next `count` bytes (fewer at the end).
  std::string bytes(size_t count) {
    size_t n = count < size_ - at_ ? count : size_ - at_;
    std::string result(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return result;
  }
  // Everything not read yet.
  std::string rest() { return bytes(size_ - at_); }
  size_t remaining() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// splitmix64: the same sequence for the same seed on every machine.
// Thread safety: a local of one run.
class Generator {
 public:
  explicit Generator(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t bound) { return bound == 0 ? 0 : static_cast<uint32_t>(next() % bound); }

 private:
  uint64_t state_;
};

// FNV-1a of the input: a seed for chunk sizes that follows the input.
inline uint64_t hashBytes(const uint8_t* data, size_t size) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
  return h;
}

// A chunk length for splitting work: mostly small (1 to 7, where the
// partial-sequence paths are), sometimes large.
inline uint32_t chunkLength(Generator& generator) {
  switch (generator.below(4)) {
    case 0:
      return 1 + generator.below(3);
    case 1:
      return 1 + generator.below(7);
    case 2:
      return 1 + generator.below(64);
    default:
      return 1 + generator.below(20000);
  }
}

}  // namespace fuzz

#endif  // RYXTEXT_FUZZ_FUZZ_SUPPORT_H_
