// RefPtr: the smart pointer that keeps an object alive. Copy retains,
// destruction releases. Pass a raw pointer to use an object; hold a RefPtr to
// keep it.
#ifndef RYXTEXT_CORE_REF_PTR_H_
#define RYXTEXT_CORE_REF_PTR_H_

#include <utility>

namespace ryx {

// Holds one reference to `object_`, or null.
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

}  // namespace ryx

#endif  // RYXTEXT_CORE_REF_PTR_H_
