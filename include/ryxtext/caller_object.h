// CallerObject: the base for objects that a caller implements and hands to
// the library (streams, handlers, listeners). It gives them the IUnknown
// part the library relies on: an atomic reference count that starts at one,
// release deleting the object at zero, and queryInterface answering the
// listed interfaces, the interfaces they extend (InterfaceExtends, in
// ryxtext/core.h) and IUnknown.
//
// Header-only, C++17, public headers only. Create the object with the
// caller's own `new`; the last release deletes it with the caller's own
// `delete`, so the library's heap is never involved.
//
//   #include <ryxtext/ryxtext.h>
//
//   // An IStream that counts what is written to it.
//   class CountingStream final : public CallerObject<IStream> {
//    public:
//     int32_t read(void*, int32_t) override { return 0; }
//     int32_t write(const void*, int32_t size) override {
//       bytes += size;
//       return size;
//     }
//     int64_t tell() override { return bytes; }
//     bool isSeekable() override { return false; }
//     int64_t seek(int64_t, int32_t) override { return -1; }
//     int64_t bytes = 0;
//   };
//
//   CountingStream* stream = new CountingStream;        // one reference: ours
//   ITextStreamer* streamer = CreateTextStreamer(stream, kEncodingUtf8, kLineFormatLF, 0);
//   ...                                                 // the streamer holds its own
//   streamer->release();
//   stream->release();                                  // the last one deletes it
//
// An object whose owner outlives every reference it hands out (a stream on
// the stack of a function that releases everything it created over it) may
// live there instead; its own first reference is then never released.
//
// Several interfaces are listed in order, `CallerObject<IStream, IOther>`;
// the IUnknown answer is the first one's pointer.
#ifndef RYXTEXT_CALLER_OBJECT_H_
#define RYXTEXT_CALLER_OBJECT_H_

#include <ryxtext/core.h>

#include <atomic>

// Thread safety: retain and release from any thread (the count is atomic);
// the rest is the derived class's own.
template <class... Interfaces>
class CallerObject : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0, "list the interfaces the object implements");

 public:
  // Answers IUnknown, each listed interface and those it extends, adding a
  // reference; otherwise kNoInterface with `*out` null.
  tresult queryInterface(const UID& iid, void** out) override {
    if (!out) return kInvalidArgument;
    if (iid == IUnknown::iid) {
      *out = firstAsUnknown<Interfaces...>();
    } else if (!(answer<Interfaces, Interfaces>(iid, out) || ...)) {
      *out = nullptr;
      return kNoInterface;
    }
    retain();
    return kResultOk;
  }
  uint32_t retain() override {
    // Relaxed: taking a reference needs no ordering, only atomicity.
    return count_.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  uint32_t release() override {
    // Acquire-release: the thread that drops the last reference sees every
    // write made through the others before deleting.
    uint32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  CallerObject() = default;
  virtual ~CallerObject() = default;
  CallerObject(const CallerObject&) = delete;
  CallerObject& operator=(const CallerObject&) = delete;

  // References now (informational under concurrent use).
  uint32_t count() const { return count_.load(std::memory_order_relaxed); }

 private:
  template <class A, class B>
  struct Same {
    static constexpr bool value = false;
  };
  template <class A>
  struct Same<A, A> {
    static constexpr bool value = true;
  };

  template <class First, class...>
  IUnknown* firstAsUnknown() {
    return static_cast<First*>(this);
  }

  // Answers `As`, which is `Interface` or one it extends, at the pointer of
  // `Interface`.
  template <class Interface, class As>
  bool answer(const UID& iid, void** out) {
    if (iid == As::iid) {
      *out = static_cast<As*>(static_cast<Interface*>(this));
      return true;
    }
    using Next = typename InterfaceExtends<As>::type;
    if constexpr (Same<Next, IUnknown>::value) {
      return false;
    } else {
      return answer<Interface, Next>(iid, out);
    }
  }

  std::atomic<uint32_t> count_{1};
};

#endif  // RYXTEXT_CALLER_OBJECT_H_
