// The Crc32 export: zlib's CRC-32, continued from the caller's value.
#include <ryxtext/transform.h>
#include <zlib.h>

RYXTEXT_API uint32_t Crc32(const uint8_t* data, uint32_t length, uint32_t crc) {
  if (!data) return 0;
  // zlib's own null-buffer case would hand back its initial value instead.
  return static_cast<uint32_t>(crc32(crc, data, length));
}
