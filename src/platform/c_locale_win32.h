// The "C" locale on Windows (included by c_locale.h): a _locale_t of the C
// run-time for the _l functions, under their POSIX names, and a scope that
// runs the number conversions of the C library with "." as the decimal
// point when the host has set another locale.
#ifndef RYXTEXT_PLATFORM_C_LOCALE_WIN32_H_
#define RYXTEXT_PLATFORM_C_LOCALE_WIN32_H_

#include <ctype.h>
#include <locale.h>
#include <wctype.h>

#include <atomic>

namespace ryx::platform {

using locale_t = _locale_t;

namespace internal {
// The object once made; constant-initialised, trivially destructible.
extern std::atomic<_locale_t> sharedCLocale;
// Makes the object (a racing first use keeps the one stored first).
_locale_t openCLocale();
}  // namespace internal

// The shared "C" locale object. Null only when it cannot be made; the _l
// functions then use the thread's locale. Thread-safe.
inline _locale_t cLocale() {
  _locale_t locale = internal::sharedCLocale.load(std::memory_order_acquire);
  return locale ? locale : internal::openCLocale();
}

// Frees the locale object. Called once, by the module teardown, when no
// other call can run; a later cLocale() opens it again.
void closeCLocale();

// Runs the C library calls of a scope in the "C" locale's numbers. The C
// run-time has no per-thread uselocale: when the thread's numeric locale is
// not "C" already (the host called setlocale), the scope makes the locale
// per-thread and sets LC_NUMERIC to "C", restoring both after.
// Thread safety: per thread.
class CLocaleScope {
 public:
  CLocaleScope();
  ~CLocaleScope();
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  int previousMode_ = 0;    // _configthreadlocale's mode before; 0 when unchanged
  char previous_[96] = {};  // the numeric locale's name before
};

}  // namespace ryx::platform

// The classification functions of the portable Unicode utilities, by their
// POSIX names.
inline int iswalpha_l(wint_t c, _locale_t l) { return _iswalpha_l(c, l); }
inline int iswalnum_l(wint_t c, _locale_t l) { return _iswalnum_l(c, l); }
inline int iswspace_l(wint_t c, _locale_t l) { return _iswspace_l(c, l); }
inline int iswdigit_l(wint_t c, _locale_t l) { return _iswdigit_l(c, l); }
inline int iswlower_l(wint_t c, _locale_t l) { return _iswlower_l(c, l); }
inline int iswupper_l(wint_t c, _locale_t l) { return _iswupper_l(c, l); }
inline int isprint_l(int c, _locale_t l) { return _isprint_l(c, l); }
inline wint_t towlower_l(wint_t c, _locale_t l) { return _towlower_l(c, l); }
inline wint_t towupper_l(wint_t c, _locale_t l) { return _towupper_l(c, l); }

#endif  // RYXTEXT_PLATFORM_C_LOCALE_WIN32_H_
