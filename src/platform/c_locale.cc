#include "platform/c_locale.h"

#include <atomic>

namespace ryx::platform {

// Constant-initialised and trivially destructible, so that it is usable
// from any static initialiser and outlives every static destructor.
// glibc hands out its static "C" locale for this request (nothing is
// allocated and freelocale leaves it alone); other C libraries may allocate.
std::atomic<locale_t> internal::sharedCLocale{static_cast<locale_t>(nullptr)};

locale_t internal::openCLocale() {
  locale_t made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (!made) return static_cast<locale_t>(nullptr);
  locale_t stored = static_cast<locale_t>(nullptr);
  if (sharedCLocale.compare_exchange_strong(stored, made, std::memory_order_acq_rel)) return made;
  freelocale(made);
  return stored;
}

void closeCLocale() {
  if (locale_t locale = internal::sharedCLocale.exchange(static_cast<locale_t>(nullptr), std::memory_order_acq_rel))
    freelocale(locale);
}

}  // namespace ryx::platform
