#include "strings/unicode_utilities.h"

#include <ctype.h>
#include <locale.h>
#include <sched.h>
#include <wctype.h>

#include <atomic>
#include <new>

#include "core/module.h"
#include "platform/character_table.h"

namespace ryx {
namespace {

// The "C" locale as an object, so that the portable slots do not follow a
// locale the host sets with setlocale. glibc hands out its static C locale
// here (no allocation, nothing to free).
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

bool UnicodeUtilities::isAlpha(char16_t unit) { return iswalpha_l(unit, cLocale()) != 0; }
bool UnicodeUtilities::isAlphaNumeric(char16_t unit) { return iswalnum_l(unit, cLocale()) != 0; }
bool UnicodeUtilities::isWhitespace(char16_t unit) { return iswspace_l(unit, cLocale()) != 0; }
bool UnicodeUtilities::isDigit(char16_t unit) { return iswdigit_l(unit, cLocale()) != 0; }
bool UnicodeUtilities::isASCII(char16_t unit) { return unit < 0x80; }
bool UnicodeUtilities::isPrintable(char16_t unit) { return unit >= 0x80 || isprint_l(unit, cLocale()) != 0; }
bool UnicodeUtilities::isLowercase(char16_t unit) { return iswlower_l(unit, cLocale()) != 0; }
bool UnicodeUtilities::isUppercase(char16_t unit) { return iswupper_l(unit, cLocale()) != 0; }

// towlower/towupper of a BMP unit in the "C" locale stay in the BMP; the
// check keeps that an invariant should a C library map further.
char16_t UnicodeUtilities::toLowercase(char16_t unit) {
  wint_t mapped = towlower_l(unit, cLocale());
  return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : unit;
}
char16_t UnicodeUtilities::toUppercase(char16_t unit) {
  wint_t mapped = towupper_l(unit, cLocale());
  return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : unit;
}

bool PlatformUnicodeUtilities::isAlpha(char16_t unit) { return platform::isCharAlpha(unit); }
bool PlatformUnicodeUtilities::isAlphaNumeric(char16_t unit) { return platform::isCharAlphaNumeric(unit); }
bool PlatformUnicodeUtilities::isLowercase(char16_t unit) { return platform::isCharLower(unit); }
bool PlatformUnicodeUtilities::isUppercase(char16_t unit) { return platform::isCharUpper(unit); }
char16_t PlatformUnicodeUtilities::toLowercase(char16_t unit) { return platform::charToLower(unit); }
char16_t PlatformUnicodeUtilities::toUppercase(char16_t unit) { return platform::charToUpper(unit); }

namespace {

// The shared instance. Callers borrow it and never release it, so its
// count is not what ends it: release never drops below the module's own
// reference, and the teardown step runs the destructor. The count lives
// here rather than in Object, whose release would free at zero.
// Thread safety: any thread, concurrently; the count is atomic.
class SharedUnicodeUtilities final : public PlatformUnicodeUtilities {
 public:
  // Answers both identifiers itself, so that every reference it hands out
  // is counted here and the base count stays at its one reference.
  tresult queryInterface(const UID& iid, void** out) override {
    if (!out) return kInvalidArgument;
    if (iid == IUnicodeUtilities::iid) {
      *out = static_cast<IUnicodeUtilities*>(this);
    } else if (iid == IUnknown::iid) {
      *out = asUnknown();
    } else {
      *out = nullptr;
      return kNoInterface;
    }
    retain();
    return kResultOk;
  }
  uint32_t retain() override { return static_cast<uint32_t>(references_.fetch_add(1, std::memory_order_relaxed) + 1); }
  uint32_t release() override {
    int32_t count = references_.load(std::memory_order_relaxed);
    while (count > 1 && !references_.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
    }
    return static_cast<uint32_t>(count > 1 ? count - 1 : 1);
  }
  ~SharedUnicodeUtilities() override = default;

 private:
  std::atomic<int32_t> references_{1};  // the module's reference plus borrowed ones taken by queryInterface
};

// Static storage, so that the instance never depends on the heap and the
// run-time has no destructor to run. state: 0 absent, 1 being built, 2 ready.
alignas(SharedUnicodeUtilities) unsigned char storage[sizeof(SharedUnicodeUtilities)];
std::atomic<int> state;
std::atomic<bool> teardownRegistered;

SharedUnicodeUtilities* instance() { return reinterpret_cast<SharedUnicodeUtilities*>(storage); }

void destroyShared() {
  int ready = 2;
  if (state.compare_exchange_strong(ready, 1, std::memory_order_acq_rel)) {
    instance()->~SharedUnicodeUtilities();
    state.store(0, std::memory_order_release);
  }
}

}  // namespace

IUnicodeUtilities* unicodeUtilities() {
  int current = state.load(std::memory_order_acquire);
  while (current != 2) {
    if (current == 0 && state.compare_exchange_strong(current, 1, std::memory_order_acquire)) {
      ::new (static_cast<void*>(storage)) SharedUnicodeUtilities();
      if (!teardownRegistered.exchange(true, std::memory_order_relaxed)) {
        module::registerTeardown(module::TeardownStage::kStaticObjects, destroyShared);
      }
      state.store(2, std::memory_order_release);
      break;
    }
    sched_yield();  // another thread is building it: a few instructions
    current = state.load(std::memory_order_acquire);
  }
  return static_cast<IUnicodeUtilities*>(instance());
}

}  // namespace ryx

RYXTEXT_API IUnicodeUtilities* GetUnicodeUtilities() { return ryx::unicodeUtilities(); }
