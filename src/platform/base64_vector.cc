/*
 * Routes whole-group Base64 work to the widest kernel the processor supports. Both coding calls go
 * through currentPath, which detects the path on first use and keeps it in one process-wide
 * atomic; setBase64Path replaces that value after checking support. A kernel may stop early, so
 * its return value tells the caller where to resume.
 */
#include "platform/base64_vector.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#define RYXTEXT_X86_VECTORS 1
#endif

namespace ryx::platform {

#ifdef RYXTEXT_X86_VECTORS
// In base64_vector_ssse3.cc and base64_vector_avx2.cc.
namespace base64_kernels {
// The kernel sources see no shared declaration, so a changed parameter list here surfaces only at
// link time, and a changed return type not even then.
uint32_t encodeSsse3(const uint8_t* in, uint8_t* out, uint32_t groups);
uint32_t decodeSsse3(const uint8_t* in, uint8_t* out, uint32_t groups);
uint32_t encodeAvx2(const uint8_t* in, uint8_t* out, uint32_t groups);
uint32_t decodeAvx2(const uint8_t* in, uint8_t* out, uint32_t groups);
}  // namespace base64_kernels
#endif

namespace {

#ifdef RYXTEXT_X86_VECTORS

bool supports(VectorPath path) {
  switch (path) {
    case VectorPath::kScalar:
      return true;
    case VectorPath::kSsse3:
      return __builtin_cpu_supports("ssse3");
    case VectorPath::kAvx2:
      return __builtin_cpu_supports("avx2");
  }
  // Reached by a value cast from outside the enumerators, such as 3, which setBase64Path then
  // rejects.
  return false;
}

VectorPath bestPath() {
  // Needed before the feature queries in case a static initializer codes before the runtime's own
  // constructor has run.
  __builtin_cpu_init();
  if (supports(VectorPath::kAvx2)) return VectorPath::kAvx2;
  if (supports(VectorPath::kSsse3)) return VectorPath::kSsse3;
  return VectorPath::kScalar;
}

#else  // no vector paths on this processor

bool supports(VectorPath path) { return path == VectorPath::kScalar; }
VectorPath bestPath() { return VectorPath::kScalar; }

#endif

// -1 until the first call chooses; relaxed is enough, every thread that
// reads -1 chooses the same path.
std::atomic<int32_t> chosen{-1};

inline VectorPath currentPath() {
  int32_t path = chosen.load(std::memory_order_relaxed);
  if (path < 0) [[unlikely]] {
    path = static_cast<int32_t>(bestPath());
    chosen.store(path, std::memory_order_relaxed);
  }
  return static_cast<VectorPath>(path);
}

}  // namespace

uint32_t encodeBase64Groups(const uint8_t* in, uint8_t* out, uint32_t groups) {
  switch (currentPath()) {
#ifdef RYXTEXT_X86_VECTORS
    case VectorPath::kAvx2:
      return base64_kernels::encodeAvx2(in, out, groups);
    case VectorPath::kSsse3:
      return base64_kernels::encodeSsse3(in, out, groups);
#endif
    // Zero groups done leaves the whole input to the caller's scalar loop.
    default:
      return 0;
  }
}

uint32_t decodeBase64Groups(const uint8_t* in, uint8_t* out, uint32_t groups) {
  switch (currentPath()) {
#ifdef RYXTEXT_X86_VECTORS
    case VectorPath::kAvx2:
      return base64_kernels::decodeAvx2(in, out, groups);
    case VectorPath::kSsse3:
      return base64_kernels::decodeSsse3(in, out, groups);
#endif
    default:
      return 0;
  }
}

VectorPath base64Path() { return currentPath(); }

bool setBase64Path(VectorPath path) {
  if (!supports(path)) return false;
  // Stored before first use, this also suppresses detection, since currentPath detects only on a
  // negative value.
  chosen.store(static_cast<int32_t>(path), std::memory_order_relaxed);
  return true;
}

}  // namespace ryx::platform
