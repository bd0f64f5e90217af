// ProcessWide<T>: one object for the whole process, in static storage.
//
// Declared as a function-local static, so that the run-time's thread-safe
// initialisation of statics builds it once, on first use (a static
// initialiser that uses it first builds it during load):
//
//   IUnicodeUtilities* unicodeUtilities() {
//     static ProcessWide<WindowsUnicodeUtilities> instance;
//     return instance.get();
//   }
//   const String& indentText() {  // a value made from others
//     static ProcessWide<String> indent([] { return String(*GetConstantString("  ")); });
//     return *indent;
//   }
//
// T's constructor must be reachable from here: public, or T names
// ProcessWide<T> a friend (classes that are otherwise made by create()).
//
// The object is ended by its module teardown stage (core/module.h), never by
// the run-time's static destruction (ProcessWide is trivially destructible,
// so none is registered) and never by a count: an Object built here is
// marked process-wide, and a release that would free it gives the reference
// back instead. After the teardown (tests of the static build run it and
// go on), the next get() builds the object again in the same storage.
#ifndef RYXTEXT_CORE_PROCESS_WIDE_H_
#define RYXTEXT_CORE_PROCESS_WIDE_H_

#include <atomic>
#include <new>
#include <thread>
#include <type_traits>

#include "core/module.h"
#include "core/object.h"

namespace ryx {

// Thread safety: get() from any thread; the object itself is as safe as T.
template <class T>
class ProcessWide {
 public:
  // Builds the object with T's default constructor (or with `make`, whose
  // result is constructed in place) and registers its end for `stage`:
  // by default kStaticObjects for Objects and kStaticValues for values.
  explicit ProcessWide(T (*make)() = nullptr, module::TeardownStage stage = kDefaultStage)
      : ProcessWide(stage, make, nullptr) {}
  // Builds the object with `build`, which constructs a T at `storage` and
  // returns true, or constructs nothing and returns false (out of memory):
  // get() then tries once more and is null if refused again; every later
  // get() tries again.
  explicit ProcessWide(bool (*build)(void* storage), module::TeardownStage stage = kDefaultStage)
      : ProcessWide(stage, nullptr, build) {}

  ProcessWide(const ProcessWide&) = delete;
  ProcessWide& operator=(const ProcessWide&) = delete;

  // The object; null only while a `build` function fails.
  T* get() {
    static_assert(std::is_trivially_destructible_v<ProcessWide>, "the run-time must have nothing to destroy");
    if (state_.load(std::memory_order_acquire) == kLive) return object();
    return rebuild();
  }
  T* operator->() { return get(); }
  T& operator*() { return *get(); }

 private:
  static constexpr module::TeardownStage kDefaultStage =
      std::is_base_of_v<Object, T> ? module::TeardownStage::kStaticObjects : module::TeardownStage::kStaticValues;
  enum : int { kAbsent, kBuilding, kLive };

  ProcessWide(module::TeardownStage stage, T (*make)(), bool (*build)(void*)) : make_(make), build_(build) {
    link_.run = end;
    state_.store(construct() ? kLive : kAbsent, std::memory_order_release);
    module::registerTeardown(stage, &link_);
  }

  T* object() { return std::launder(reinterpret_cast<T*>(storage_)); }

  // Builds the object in storage_; false when `build_` refused.
  bool construct() {
    if (build_) {
      if (!build_(storage_)) return false;
    } else if constexpr (std::is_base_of_v<Object, T>) {
      ::new (static_cast<void*>(storage_)) T();  // Objects are not values: no `make`
    } else if (make_) {
      ::new (static_cast<void*>(storage_)) T(make_());
    } else {
      ::new (static_cast<void*>(storage_)) T();
    }
    if constexpr (std::is_base_of_v<Object, T>) static_cast<Object*>(object())->processWide_ = true;
    return true;
  }

  // After a teardown or a refused build: the first caller builds, the
  // others wait for it (a few instructions, or one refused allocation).
  T* rebuild() {
    for (;;) {
      int state = kAbsent;
      if (state_.compare_exchange_strong(state, kBuilding, std::memory_order_acquire)) {
        bool built = construct();
        state_.store(built ? kLive : kAbsent, std::memory_order_release);
        return built ? object() : nullptr;
      }
      if (state == kLive) return object();
      std::this_thread::yield();
    }
  }

  // The teardown step: ends the object once (Objects through their own
  // virtual destructor, which the class need not make public).
  static void end(module::TeardownLink* link) {
    // link_ is the first field.
    auto* self = reinterpret_cast<ProcessWide*>(link);
    int state = kLive;
    if (!self->state_.compare_exchange_strong(state, kBuilding, std::memory_order_acq_rel)) return;
    if constexpr (std::is_base_of_v<Object, T>) {
      static_cast<Object*>(self->object())->~Object();
    } else {
      self->object()->~T();
    }
    self->state_.store(kAbsent, std::memory_order_release);
  }

  module::TeardownLink link_{};  // first: end() recovers the ProcessWide from it
  T (*make_)() = nullptr;
  bool (*build_)(void*) = nullptr;
  std::atomic<int> state_{kAbsent};  // kAbsent, kBuilding or kLive
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace ryx

#endif  // RYXTEXT_CORE_PROCESS_WIDE_H_
