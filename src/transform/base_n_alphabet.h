// The RFC 4648 alphabets behind the Base16, Base32 and Base64 coders: one
// table row per variant, found by the coder's class identifier.
#ifndef RYXTEXT_TRANSFORM_BASE_N_ALPHABET_H_
#define RYXTEXT_TRANSFORM_BASE_N_ALPHABET_H_

#include <ryxtext/core.h>

namespace ryx {

// What a character of the input means to a decoder: its value (below 64)
// or one of these marks. Every mark has bit 6 or 7 set, so that OR-ing the
// classes of a group shows at once whether it holds values only.
constexpr uint8_t kBaseNPadding = 0x40;     // "="
constexpr uint8_t kBaseNWhiteSpace = 0x41;  // CR, LF, tab or space: skipped
constexpr uint8_t kBaseNInvalid = 0xFF;     // outside the alphabet
constexpr uint8_t kBaseNMarkBits = 0xC0;

// One variant. A group is bytesPerGroup bytes, the smallest whole number
// of bytes whose bits split into characters: 8 x bytesPerGroup ==
// bitsPerCharacter x charactersPerGroup.
// Thread safety: constant tables, shared by every coder and thread.
struct BaseNAlphabet {
  const UID* classId;
  int32_t bitsPerCharacter;
  int32_t bytesPerGroup;
  int32_t charactersPerGroup;
  const char* alphabet;    // the characters, by value; "=" pads
  int32_t length;          // 2 ^ bitsPerCharacter
  const uint8_t* classes;  // 256 entries: value or mark of each byte
  bool vectorBase64;       // the "+/" Base64 alphabet, which platform/base64_vector.h codes
};

// The variant of `classId`, or null when it is not a Base-N class.
const BaseNAlphabet* findBaseNAlphabet(const UID& classId);

}  // namespace ryx

#endif  // RYXTEXT_TRANSFORM_BASE_N_ALPHABET_H_
