// ryxtext core: identifiers, result codes, the reference-counted IUnknown
// contract and the byte stream that callers implement.
//
// Every object of the library is reached through interfaces in COM memory
// layout: an interface pointer points at a pointer to a function table whose
// first three entries are queryInterface, retain and release. Failures are
// results (tresult, null or false); no exception ever leaves the library.
#ifndef RYXTEXT_CORE_H_
#define RYXTEXT_CORE_H_

#include <stdint.h>
#include <string.h>

// On Windows the module-definition file made from cmake/ryxtext.map names
// the exports, so no attribute marks them.
#if defined(RYXTEXT_BUILDING_LIBRARY) && !defined(_WIN32)
#define RYXTEXT_API extern "C" __attribute__((visibility("default")))
#else
#define RYXTEXT_API extern "C"
#endif

// 16-byte interface identifier in GUID layout, written in registry form
// {data1-data2-data3-data4[0..1]-data4[2..7]}. Only compared for equality,
// as two 64-bit halves.
// Thread safety: a plain value.
struct UID {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};

// True when all 16 bytes are equal.
inline bool operator==(const UID& a, const UID& b) {
  uint64_t ah[2], bh[2];
  memcpy(ah, &a, sizeof ah);
  memcpy(bh, &b, sizeof bh);
  return ah[0] == bh[0] && ah[1] == bh[1];
}
inline bool operator!=(const UID& a, const UID& b) { return !(a == b); }

// Result of interface operations, with HRESULT values.
typedef int32_t tresult;
constexpr tresult kResultOk = 0;                                        // success
constexpr tresult kResultFalse = 1;                                     // done, but "no" or nothing done
constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001);   // not offered by this object
constexpr tresult kNoInterface = static_cast<tresult>(0x80004002);      // unknown interface identifier
constexpr tresult kResultFailed = static_cast<tresult>(0x80004005);     // general failure
constexpr tresult kUnexpected = static_cast<tresult>(0x8000FFFF);       // no result could be produced
constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000E);      // heap refused, or did not fit
constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057);  // null, out of range, unknown kind

// The root of every interface. Slots 0 to 2 of every interface table.
// Thread safety: the library's objects count references atomically, so
// retain and release may come from any thread.
struct IUnknown {
  // Looks for the interface `iid` on the same object. On success `*out`
  // receives the interface pointer with one added reference (to be
  // released) and the result is kResultOk; otherwise `*out` is set to null
  // and the result is kNoInterface. `out` is always written.
  virtual tresult queryInterface(const UID& iid, void** out) = 0;
  // Adds one reference; returns the count after the increment
  // (informational under concurrent use).
  virtual uint32_t retain() = 0;
  // Drops one reference and destroys the object when none is left; returns
  // the count left (0 once destroyed).
  virtual uint32_t release() = 0;

  static constexpr UID iid = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};

// The interface that `Interface` extends (IUnknown for a direct one). An
// object answers a query for each interface along that chain, at the same
// pointer: the library's objects do, and so does CallerObject
// (ryxtext/caller_object.h). Specialised beside every interface that
// extends another.
template <class Interface>
struct InterfaceExtends {
  using type = IUnknown;
};

// A byte stream that the caller implements; all byte input and output of the
// library passes through one.
// Thread safety: the library calls a stream only from the thread using the
// object it was handed to, with no locking and no threads of its own.
struct IStream : IUnknown {
  // Places up to `size` bytes in `buffer`; returns the count placed. Fewer
  // than asked means no more are available now; 0 or less means the end of
  // input or a failure.
  virtual int32_t read(void* buffer, int32_t size) = 0;
  // Takes up to `size` bytes; returns the count accepted. Less than `size`
  // is a failure wherever the library checks it.
  virtual int32_t write(const void* buffer, int32_t size) = 0;
  // Current byte position.
  virtual int64_t tell() = 0;
  // Whether seek and tell work. The library's own streams answer false.
  virtual bool isSeekable() = 0;
  // Moves to `position`; mode 0 counts from the start. Returns the
  // resulting position.
  virtual int64_t seek(int64_t position, int32_t mode) = 0;

  static constexpr UID iid = {0x7FCAB9B0, 0xE595, 0x4A01, {0x9E, 0xF1, 0xA7, 0x3F, 0x22, 0xBA, 0x89, 0xBD}};
};

// A stream that transforms what is written to it before passing it on. The
// library asks a stream it has written to for this interface when it
// flushes or closes, and then calls flush.
// Thread safety: as IStream.
struct ITransformStream : IStream {
  // Replaces the stream that receives the transformed bytes. The library
  // never calls it on caller streams.
  virtual tresult setTargetStream(IStream* target) = 0;
  // Drives the transformer to its end and writes out everything held.
  // kResultOk when the target took every byte, kResultFalse when it did not.
  virtual tresult flush() = 0;

  static constexpr UID iid = {0xD3272BCD, 0x7637, 0x41BD, {0x8C, 0x54, 0xB6, 0xBD, 0x34, 0x57, 0xF8, 0xF5}};
};
template <>
struct InterfaceExtends<ITransformStream> {
  using type = IStream;
};

// A stream over bytes in memory, whose content can be read in place.
// Thread safety: as IStream.
struct IMemoryStream : IStream {
  // The start of the stream's bytes; valid until the stream changes.
  virtual void* getBuffer() = 0;
  // The number of bytes at getBuffer().
  virtual int32_t getBufferSize() = 0;

  static constexpr UID iid = {0x4BFCD923, 0xCD79, 0x47FF, {0x8F, 0xB4, 0xFE, 0x02, 0x45, 0x0B, 0x38, 0x18}};
};
template <>
struct InterfaceExtends<IMemoryStream> {
  using type = IStream;
};

#endif  // RYXTEXT_CORE_H_
