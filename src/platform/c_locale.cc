#include "platform/c_locale.h"

#include <atomic>

namespace ryx::platform {
namespace {

// Constant-initialised and trivially destructible, so that it is usable
// from any static initialiser and outlives every static destructor.
// glibc hands out its static "C" locale for this request (nothing is
// allocated and freelocale leaves it alone); other C libraries may allocate.
std::atomic<locale_t> shared{static_cast<locale_t>(nullptr)};

}  // namespace

locale_t cLocale() {
  locale_t locale = shared.load(std::memory_order_acquire);
  if (locale) return locale;
  locale_t made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (!made) return static_cast<locale_t>(nullptr);
  // A racing first use keeps the object stored first and frees its own.
  if (shared.compare_exchange_strong(locale, made, std::memory_order_acq_rel)) return made;
  freelocale(made);
  return locale;
}

void closeCLocale() {
  if (locale_t locale = shared.exchange(static_cast<locale_t>(nullptr), std::memory_order_acq_rel)) freelocale(locale);
}

}  // namespace ryx::platform
