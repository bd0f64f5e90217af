// Base64 (RFC 4648, the "+/" alphabet) over whole groups with the
// processor's vector instructions: SSSE3 or AVX2, whichever the processor
// has (chosen once, at first use), or none. The Base-N coders call these for
// the bulk of their input and finish with their own scalar loop, which
// defines the result; the vector paths give the same bytes.
#ifndef RYXTEXT_PLATFORM_BASE64_VECTOR_H_
#define RYXTEXT_PLATFORM_BASE64_VECTOR_H_

#include <stdint.h>

namespace ryx::platform {

enum class VectorPath : int32_t { kScalar = 0, kSsse3 = 1, kAvx2 = 2 };

// Encodes groups of 3 bytes at `in` into 4 characters each at `out`, in
// blocks of 4 (SSSE3) or 8 (AVX2) groups, while 2 more groups follow the
// block (its loads read a little beyond it); returns the
// groups written, a multiple of the block, 0 on the scalar path. Reads at
// most 3 x groups bytes, writes at most 4 x groups. Thread-safe.
uint32_t encodeBase64Groups(const uint8_t* in, uint8_t* out, uint32_t groups);

// Decodes groups of 4 characters into 3 bytes each, in blocks of 4 or 8
// groups, and stops before the first block that holds anything but the 64
// alphabet characters (padding, white space, a bad byte), so that the
// caller's loop takes that one apart; returns the groups written. Reads at
// most 4 x groups bytes, writes at most 3 x groups. Thread-safe.
uint32_t decodeBase64Groups(const uint8_t* in, uint8_t* out, uint32_t groups);

// The path in use.
VectorPath base64Path();

// Chooses the path for the whole process, for tests and benchmarks that
// run every path; false (nothing changes) when the processor lacks it. Not
// to be called while another thread codes.
bool setBase64Path(VectorPath path);

}  // namespace ryx::platform

#endif  // RYXTEXT_PLATFORM_BASE64_VECTOR_H_
