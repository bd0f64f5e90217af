// Texts for escaper tests that hold an escaper to a plain model of its
// output: plain ASCII most of the time, so that runs of every length occur,
// between the units the escaper changes or drops.
#ifndef RYXTEXT_TESTS_SUPPORT_MIXED_TEXT_H_
#define RYXTEXT_TESTS_SUPPORT_MIXED_TEXT_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace testing_support {

// Makes the same texts for the same seed on every platform.
class MixedTexts {
 public:
  explicit MixedTexts(uint32_t seed) : seed_(seed) {}

  // The next text: 0 to 99 units, each printable ASCII or, one in six,
  // one of the `count` `specials`.
  std::u16string next(const char16_t* specials, size_t count) {
    std::u16string text;
    size_t length = step() % 100;
    for (size_t i = 0; i < length; ++i) {
      uint32_t pick = step();
      text += pick % 6 == 0 ? specials[(pick >> 4) % count] : static_cast<char16_t>(0x20 + (pick >> 4) % 0x5F);
    }
    return text;
  }
  template <size_t N>
  std::u16string next(const char16_t (&specials)[N]) {
    return next(specials, N);
  }

 private:
  uint32_t step() { return seed_ = seed_ * 1103515245u + 12345u, seed_ >> 8; }
  uint32_t seed_;
};

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_SUPPORT_MIXED_TEXT_H_
