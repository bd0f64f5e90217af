// The object model: the reference-counted Object base, the table-driven
// queryInterface over a class's interface list with its traits, and
// class-level allocation from the library heap (HeapAllocated).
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
#include <type_traits>

#include "core/heap_allocated.h"
#include "core/ref_ptr.h"

namespace ryx {

template <class T>
class ProcessWide;
template <class T>
class StackObject;

// The query traits: kQueryAddsReference (core/ref_ptr.h) says whether a
// query for an interface adds a reference; InterfaceExtends (ryxtext/core.h,
// specialised beside each interface that extends another) names the
// interface a class implementing `Interface` also answers, at the same
// pointer, and so on along the chain.

// The base part of every object. Thread safety: the count is atomic; the
// rest of an object is used by one thread at a time.
class Object : public IUnknown, public HeapAllocated {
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
      // A process-wide object ends with the module, never by a count: one
      // release too many (of a borrowed pointer) gives the reference back.
      if (processWide_) {
        count_.fetch_add(1, std::memory_order_relaxed);
        return 1;
      }
      // Members that retain and release this object while it is being
      // destroyed cannot bring the count to zero a second time.
      count_.store(kDestroyingCount, std::memory_order_relaxed);
      delete this;
      return 0;
    }
    return static_cast<uint32_t>(before - 1);
  }

  // Whether the caller's own reference is the only one, read without
  // changing the count: the test of an owner that would rather reuse an
  // object than free it and make another. Acquire: a holder that released
  // it on another thread has finished with it.
  bool isSoleReference() const { return count_.load(std::memory_order_acquire) == 1; }

 protected:
  Object() = default;
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  static constexpr int32_t kDestroyingCount = 32767;

 private:
  // Builds and ends its object in static storage (core/process_wide.h).
  template <class T>
  friend class ProcessWide;
  // Builds and ends its object in a function's frame (core/stack_object.h).
  template <class T>
  friend class StackObject;

  std::atomic<int32_t> count_{1};  // references; 32767 while being destroyed
  // Set once, before the object is shared: lives in static storage and is
  // ended by the module teardown, or lives in a frame and is ended by it.
  // Fills the padding after the count.
  bool processWide_ = false;
};
static_assert(sizeof(Object) == 2 * sizeof(void*), "table pointer, then the count padded to a pointer");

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
  // Answers `As`, which is `Interface` or an interface it extends (its
  // InterfaceExtends chain), at the pointer of `Interface`.
  template <class Interface, class As = Interface>
  bool match(const UID& iid, void** out) {
    if (iid == As::iid) {
      *out = static_cast<As*>(static_cast<Interface*>(this));
      if constexpr (kQueryAddsReference<As>) Object::retain();
      return true;
    }
    using Next = typename InterfaceExtends<As>::type;
    if constexpr (std::is_same_v<Next, IUnknown>) {
      return false;
    } else {
      return match<Interface, Next>(iid, out);
    }
  }
};

// The object rule: a reference-counted class can be neither destroyed nor
// copied or moved from outside, so its only end is the release of its last
// reference. tests/core/object_rules_test.cc asserts it of the classes the
// headers declare; a class defined in a .cc file asserts it beside its
// definition, as static_assert(kSealedObject<Name>).
template <class T>
inline constexpr bool kSealedObject = !std::is_destructible_v<T> && !std::is_copy_constructible_v<T> &&
                                      !std::is_copy_assignable_v<T> && !std::is_move_constructible_v<T>;

// Recovers the Object from its base pointer (the result of
// queryInterface(IUnknown) or IStringInternal::getObject).
inline Object* objectFromUnknown(IUnknown* unknown) { return static_cast<Object*>(unknown); }

}  // namespace ryx

#endif  // RYXTEXT_CORE_OBJECT_H_
