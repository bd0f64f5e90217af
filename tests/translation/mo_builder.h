// Small MO catalogs built byte by byte, for the cases msgfmt never writes:
// empty translations, a chosen byte order, and damaged tables.
#ifndef RYXTEXT_TESTS_TRANSLATION_MO_BUILDER_H_
#define RYXTEXT_TESTS_TRANSLATION_MO_BUILDER_H_

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// The catalog of `entries` (source, translation) in the layout msgfmt
// writes: header, source descriptors at 28, translation descriptors after
// them, no hash table, then the strings each with its NUL.
inline std::string buildMo(const std::vector<std::pair<std::string, std::string>>& entries, bool bigEndian = false) {
  std::string out;
  auto word = [&](uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      int shift = bigEndian ? 24 - 8 * i : 8 * i;
      out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
  };
  uint32_t count = static_cast<uint32_t>(entries.size());
  uint32_t sources = 28, translations = sources + 8 * count;
  uint32_t strings = translations + 8 * count;
  word(0x950412DE);
  word(0);
  word(count);
  word(sources);
  word(translations);
  word(0);
  word(strings);
  std::string data;
  std::vector<std::pair<uint32_t, uint32_t>> sourceDescriptors, translationDescriptors;
  for (const auto& [source, translation] : entries) {
    sourceDescriptors.push_back({static_cast<uint32_t>(source.size()), strings + static_cast<uint32_t>(data.size())});
    data += source;
    data.push_back('\0');
  }
  for (const auto& [source, translation] : entries) {
    translationDescriptors.push_back(
        {static_cast<uint32_t>(translation.size()), strings + static_cast<uint32_t>(data.size())});
    data += translation;
    data.push_back('\0');
  }
  for (auto [length, offset] : sourceDescriptors) word(length), word(offset);
  for (auto [length, offset] : translationDescriptors) word(length), word(offset);
  return out + data;
}

// Overwrites the little-endian word at `offset` of a catalog.
inline void putWord(std::string& catalog, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) catalog[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_TRANSLATION_MO_BUILDER_H_
