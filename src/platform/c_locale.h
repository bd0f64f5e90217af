// The "C" locale as an object, for the C library's number conversions and
// character classes: what the library's text rules assume ("." as decimal
// point, the "C" character tables), whatever locale the host process sets
// with setlocale. Opened once, on first use; closed by closeCLocale at
// module teardown, like the collators.
#ifndef RYXTEXT_PLATFORM_C_LOCALE_H_
#define RYXTEXT_PLATFORM_C_LOCALE_H_

#if defined(_WIN32)
// The C run-time's own locale objects (_locale_t), in c_locale_win32.h.
#include "platform/c_locale_win32.h"
#else

#include <locale.h>

#include <atomic>

namespace ryx::platform {

namespace internal {
// The object once made; constant-initialised, trivially destructible.
extern std::atomic<locale_t> sharedCLocale;
// Makes the object (a racing first use keeps the one stored first).
locale_t openCLocale();
}  // namespace internal

// The shared "C" locale object, for the `_l` functions (iswalpha_l...) and
// uselocale. Null only when it cannot be made (out of memory). Thread-safe;
// inline, since the character classes ask for it once per unit.
inline locale_t cLocale() {
  locale_t locale = internal::sharedCLocale.load(std::memory_order_acquire);
  return locale ? locale : internal::openCLocale();
}

// Frees the locale object. Called once, by the module teardown, when no
// other call can run; a later cLocale() opens it again.
void closeCLocale();

// Runs the C library calls of a scope in the "C" locale, restoring the
// thread's locale after; when the object cannot be made, the scope leaves
// the thread's locale as it is.
// Thread safety: per thread (uselocale sets the calling thread's locale).
class CLocaleScope {
 public:
  CLocaleScope() {
    locale_t locale = cLocale();
    previous_ = locale ? uselocale(locale) : static_cast<locale_t>(nullptr);
  }
  ~CLocaleScope() {
    if (previous_) uselocale(previous_);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_;  // the thread's locale before; null when unchanged
};

}  // namespace ryx::platform

#endif  // !_WIN32
#endif  // RYXTEXT_PLATFORM_C_LOCALE_H_
