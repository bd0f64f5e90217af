#include <locale.h>
#include <string.h>

#include <atomic>

#include "platform/c_locale.h"

namespace ryx::platform {

std::atomic<_locale_t> internal::sharedCLocale{nullptr};

_locale_t internal::openCLocale() {
  _locale_t made = _create_locale(LC_ALL, "C");
  if (!made) return nullptr;
  _locale_t stored = nullptr;
  if (sharedCLocale.compare_exchange_strong(stored, made, std::memory_order_acq_rel)) return made;
  _free_locale(made);
  return stored;
}

void closeCLocale() {
  if (_locale_t locale = internal::sharedCLocale.exchange(nullptr, std::memory_order_acq_rel)) _free_locale(locale);
}

CLocaleScope::CLocaleScope() {
  const char* current = setlocale(LC_NUMERIC, nullptr);
  if (!current || strcmp(current, "C") == 0) return;  // the usual case: nothing to change
  size_t length = strlen(current);
  if (length >= sizeof(previous_)) return;  // a name this long is not restorable here
  memcpy(previous_, current, length + 1);
  previousMode_ = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
  setlocale(LC_NUMERIC, "C");
}

CLocaleScope::~CLocaleScope() {
  if (previousMode_ == 0) return;
  setlocale(LC_NUMERIC, previous_);
  _configthreadlocale(previousMode_);
}

}  // namespace ryx::platform
