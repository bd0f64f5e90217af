// The object model: the reference-counted Object base, the table-driven
// queryInterface over a class's interface list, and class-level allocation
// from the library heap.
//
// Layout (Itanium ABI, which matches COM's): an object starts with the
// pointer to its own table (queryInterface, retain, release, destructors),
// then the reference count, then one pointer per interface in declaration
// order. An interface pointer handed out is the address of that pointer
// inside the object; GCC's thunks adjust it back to the object.
#ifndef RYXTEXT_CORE_OBJECT_H_
#define RYXTEXT_CORE_OBJECT_H_

#include <ryxtext/core.h>

#include <atomic>
#include <new>

#include "core/heap.h"

namespace ryx {

// Whether queryInterface adds a reference for an interface. Only the
// string's IStringInternal is handed out borrowed.
template <class Interface>
inline constexpr bool kQueryAddsReference = true;

// The base part of every object. Thread safety: the count is atomic; the
// rest of an object is used by one thread at a time.
class Object : public IUnknown {
 public:
  // Answers IUnknown only; classes answer their own interfaces first.
  tresult queryInterface(const UID& iid, void** out) override;
  uint32_t retain() override {
    // Relaxed: taking a reference needs no ordering, only atomicity.
    return static_cast<uint32_t>(count_.fetch_add(1, std::memory_order_relaxed) + 1);
  }
  uint32_t release() override {
    // Acquire-release: the thread that drops the last reference must see
    // every write made through the other references before destroying.
    int32_t before = count_.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 1) {
      // Members that retain and release this object while it is being
      // destroyed cannot bring the count to zero a second time.
      count_.store(kDestroyingCount, std::memory_order_relaxed);
      delete this;
      return 0;
    }
    return static_cast<uint32_t>(before - 1);
  }

  // Class-level allocation from the library heap. Only the nothrow form
  // exists, so that `new (std::nothrow) T` is the one way to create an
  // object and a refused block is a null result.
  static void* operator new(size_t size, const std::nothrow_t&) noexcept { return heap::allocate(size); }
  static void operator delete(void* block, size_t size) noexcept { heap::freeSized(block, size); }
  static void operator delete(void* block, const std::nothrow_t&) noexcept { heap::free(block); }
  static void* operator new(size_t size) = delete;
  static void* operator new[](size_t size) = delete;

 protected:
  Object() = default;
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  static constexpr int32_t kDestroyingCount = 32767;

 private:
  std::atomic<int32_t> count_{1};  // references; 32767 while being destroyed
};

// The base of a class that implements `Interfaces...`: answers each of them
// in order, then IUnknown with the object's base pointer. The final
// overriders of the IUnknown slots live here, so every interface table
// forwards to the same three operations.
// Thread safety: as Object; queryInterface reads nothing that changes.
template <class... Interfaces>
class ObjectImpl : public Object, public Interfaces... {
 public:
  tresult queryInterface(const UID& iid, void** out) override {
    if (!out) return kInvalidArgument;
    if ((match<Interfaces>(iid, out) || ...)) return kResultOk;
    return Object::queryInterface(iid, out);
  }
  uint32_t retain() override { return Object::retain(); }
  uint32_t release() override { return Object::release(); }

  // The base part, as IUnknown (what queryInterface(IUnknown) yields).
  IUnknown* asUnknown() { return static_cast<Object*>(this); }

 private:
  template <class Interface>
  bool match(const UID& iid, void** out) {
    if (iid != Interface::iid) return false;
    *out = static_cast<Interface*>(this);
    if constexpr (kQueryAddsReference<Interface>) Object::retain();
    return true;
  }
};

// Recovers the Object from its base pointer (the result of
// queryInterface(IUnknown) or IStringInternal::getObject).
inline Object* objectFromUnknown(IUnknown* unknown) { return static_cast<Object*>(unknown); }

}  // namespace ryx

#endif  // RYXTEXT_CORE_OBJECT_H_
