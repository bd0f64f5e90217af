#include "json/utf8.h"

#include "codecs/utf16.h"

namespace ryx::utf8 {

bool appendRepaired(ByteBuilder& out, const char* bytes, int32_t length) {
  int32_t i = 0;
  while (i < length) {
    int32_t valid = validPrefix(bytes + i, length - i);
    if (!out.append(bytes + i, valid)) return false;
    i += valid;
    if (i == length) break;
    if (!out.append("\xEF\xBF\xBD", 3)) return false;
    i += illFormedSubpart(bytes + i, length - i);
  }
  return true;
}

bool appendUtf16(ByteBuilder& out, const char16_t* units, int32_t count) {
  // In pieces, so that the room asked for stays small and its count cannot
  // overflow; a piece never ends between the two units of a pair.
  constexpr int32_t kPiece = 1024;
  int32_t i = 0;
  while (i < count) {
    int32_t piece = count - i < kPiece ? count - i : kPiece;
    if (i + piece < count && utf16::isHighSurrogate(units[i + piece - 1])) --piece;
    int32_t start = out.length();
    char* at = out.extend(piece * kMostBytesPerUnit);
    if (!at) return false;
    out.truncate(start + fromUtf16(units + i, piece, at));
    i += piece;
  }
  return true;
}

}  // namespace ryx::utf8
