#include "transform/base_n_alphabet.h"

#include <ryxtext/transform.h>

#include <array>

namespace ryx {
namespace {

// The stored texts: the padding character, then the alphabet.
constexpr char kBase16Text[] = "=0123456789ABCDEF";
constexpr char kBase32Text[] = "=ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr char kBase64Text[] = "=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The decoder's table of character classes, generated at compile time from
// the stored text. Alphabets shorter than 64 characters also take their
// letters in lower case.
template <size_t N>
constexpr std::array<uint8_t, 256> makeClasses(const char (&text)[N]) {
  std::array<uint8_t, 256> classes{};
  for (uint8_t& entry : classes) entry = kBaseNInvalid;
  for (char c : {'\r', '\n', '\t', ' '}) classes[static_cast<uint8_t>(c)] = kBaseNWhiteSpace;
  classes[static_cast<uint8_t>(text[0])] = kBaseNPadding;
  constexpr size_t length = N - 2;  // without padding character and NUL
  for (size_t value = 0; value < length; ++value) {
    auto c = static_cast<uint8_t>(text[value + 1]);
    classes[c] = static_cast<uint8_t>(value);
    if (length < 64 && c >= 'A' && c <= 'Z') classes[c - 'A' + 'a'] = static_cast<uint8_t>(value);
  }
  return classes;
}

constexpr std::array<uint8_t, 256> kBase16Classes = makeClasses(kBase16Text);
constexpr std::array<uint8_t, 256> kBase32Classes = makeClasses(kBase32Text);
constexpr std::array<uint8_t, 256> kBase64Classes = makeClasses(kBase64Text);

constexpr BaseNAlphabet kAlphabets[] = {
    {&kBase16TransformerClass, 4, 1, 2, kBase16Text + 1, 16, kBase16Classes.data(), false},
    {&kBase32TransformerClass, 5, 5, 8, kBase32Text + 1, 32, kBase32Classes.data(), false},
    {&kBase64TransformerClass, 6, 3, 4, kBase64Text + 1, 64, kBase64Classes.data(), true},
};

}  // namespace

const BaseNAlphabet* findBaseNAlphabet(const UID& classId) {
  for (const BaseNAlphabet& alphabet : kAlphabets)
    if (*alphabet.classId == classId) return &alphabet;
  return nullptr;
}

}  // namespace ryx
