// RefPtr: the smart pointer that keeps an object alive. Copy retains,
// destruction releases. Pass a raw pointer to use an object; hold a RefPtr to
// keep it. queryRef asks an object for another of its interfaces and keeps
// the answer.
#ifndef RYXTEXT_CORE_REF_PTR_H_
#define RYXTEXT_CORE_REF_PTR_H_

#include <ryxtext/core.h>

#include <utility>

namespace ryx {

// Whether queryInterface adds a reference for an interface. Only the
// string's IStringInternal is handed out borrowed (its specialisation sits
// beside the interface, in strings/unicode_string.h).
template <class Interface>
inline constexpr bool kQueryAddsReference = true;

// Holds one reference to `object_`, or null. The size of a pointer, so a
// RefPtr field takes the place of a raw pointer without changing a layout.
// Thread safety: one thread at a time per RefPtr; the object's count is atomic.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(decltype(nullptr)) {}
  // Retains `object`.
  explicit RefPtr(T* object) : object_(object) {
    if (object_) object_->retain();
  }
  RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
  RefPtr(RefPtr&& other) noexcept : object_(other.detach()) {}
  ~RefPtr() {
    if (object_) object_->release();
  }
  RefPtr& operator=(RefPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  // Takes over a reference the caller owns, without retaining.
  static RefPtr adopt(T* object) {
    RefPtr result;
    result.object_ = object;
    return result;
  }
  // Gives up the reference without releasing it.
  T* detach() { return std::exchange(object_, nullptr); }
  void reset() { RefPtr().swap(*this); }
  void swap(RefPtr& other) noexcept { std::swap(object_, other.object_); }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

static_assert(sizeof(RefPtr<IUnknown>) == sizeof(IUnknown*), "a RefPtr field replaces a raw pointer");

// The interface T (identified by T::iid) of `object`, holding the reference
// the query added; null when `object` is null or does not answer T. For the
// interfaces whose query adds no reference, use queryInterface itself.
template <class T, class Source>
RefPtr<T> queryRef(Source* object) {
  static_assert(kQueryAddsReference<T>, "queryRef adopts the reference the query adds");
  if (!object) return RefPtr<T>();
  void* out = nullptr;
  if (object->queryInterface(T::iid, &out) != kResultOk || !out) return RefPtr<T>();
  return RefPtr<T>::adopt(static_cast<T*>(out));
}

}  // namespace ryx

#endif  // RYXTEXT_CORE_REF_PTR_H_
