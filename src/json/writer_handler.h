// WriterHandler: the IAttributeHandler that JsonStringify and UBJsonWrite
// hand out. It converts each name and string to UTF-8 and each Variant to a
// typed call on the writer it embeds (the JSON text writer or the UBJSON
// binary writer), and holds the caller's stream for the writer's life.
#ifndef RYXTEXT_JSON_WRITER_HANDLER_H_
#define RYXTEXT_JSON_WRITER_HANDLER_H_

#include <ryxtext/json.h>

#include <atomic>

#include "core/object.h"
#include "core/ref_ptr.h"
#include "json/attribute_handler.h"
#include "json/byte_builder.h"
#include "json/read_result.h"

namespace ryx {

// Every operation returns the writer's answer: false when the item was not
// written (the stream refused a write, now or earlier; memory refused for
// the UTF-8 form or a deeper level).
//
// A reader recognises a handler of this class by the address of its table
// of operations, which only objects this library made carry, and then calls
// the embedded writer directly: the caller's object is never asked anything
// (a caller's queryInterface may answer every identifier, or abort).
// Thread safety: one thread drives it; the reference count is atomic.
class WriterHandler : public ObjectImpl<IAttributeHandler, IJsonWriterOptions> {
 public:
  // The writer behind `handler` when it is one of this library's writer
  // handlers, borrowed (valid while the handler lives; it takes UTF-8 that
  // is well-formed); null for any other object. Reads the object's table
  // pointer, calls nothing.
  static AttributeHandler* ownWriter(IAttributeHandler* handler) {
    WriterHandler* own = ownHandler(handler);
    return own ? own->writer_ : nullptr;
  }
  // The handler itself when it is one of the library's writer handlers,
  // else null; as ownWriter.
  static WriterHandler* ownHandler(IAttributeHandler* handler) {
    const void* table = *reinterpret_cast<const void* const*>(handler);
    for (const std::atomic<const void*>& own : ownTables_) {
      if (table == own.load(std::memory_order_relaxed)) return static_cast<WriterHandler*>(handler);
    }
    return nullptr;
  }

  // What the last read into this handler found (set by the readers).
  void setReadResult(const ReadResult& result) { read_ = result; }
  int32_t getReadResult(int64_t* offset, int64_t* end) override {
    if (offset) *offset = read_.offset;
    if (end) *end = read_.end;
    return read_.reason;
  }

  bool startObject(const String& name) override;
  bool endObject(const String& name) override;
  bool startArray(const String& name) override;
  bool endArray(const String& name) override;
  bool setValueCString(const char* name, const Variant& value) override;
  bool setValue(const String& name, const Variant& value) override;

 protected:
  // Retains `stream` (not null); the derived class sets the writer.
  explicit WriterHandler(IStream* stream) : stream_(stream) {}
  ~WriterHandler() override = default;

  IStream* stream() const { return stream_.get(); }
  // Sets the writer and notes the table of the most derived class as one of
  // the library's own (`kind`: 0 JSON, 1 UBJSON). Relaxed: a caller can only
  // hold an object with that table after this store, through a hand-over
  // that orders it.
  void setWriter(AttributeHandler* writer, int kind) {
    writer_ = writer;
    ownTables_[kind].store(*reinterpret_cast<const void* const*>(static_cast<IAttributeHandler*>(this)),
                           std::memory_order_relaxed);
  }

 private:
  // The UTF-8 form of a string object into `out`; false when memory is
  // refused.
  bool toUtf8(IString* string, ByteBuilder& out, Utf8View* text);
  bool toUtf8(const String& name, Utf8View* text) { return toUtf8(name.get(), name_, text); }
  bool write(Utf8View name, const Variant& value);

  RefPtr<IStream> stream_;
  AttributeHandler* writer_ = nullptr;  // the embedded writer
  ByteBuilder name_;                    // the UTF-8 form of the current name
  ByteBuilder value_;                   // the UTF-8 form of the current string value
  ReadResult read_;                     // of the last read into this handler

  // The tables of operations (as IAttributeHandler) of the two final
  // classes, null until one of each is made.
  static inline std::atomic<const void*> ownTables_[2] = {};
};

// A WriterHandler with its writer of type W (constructed from the stream
// and the flags).
template <class W>
class WriterHandlerOf final : public WriterHandler {
 public:
  // A new handler with one reference; null when out of memory.
  static WriterHandlerOf* create(IStream* stream, int32_t flags) {
    return new (std::nothrow) WriterHandlerOf(stream, flags);
  }

 private:
  WriterHandlerOf(IStream* stream, int32_t flags) : WriterHandler(stream), writer_(stream, flags) {
    setWriter(&writer_, W::kKind);
  }
  // The writer goes first, while the stream is still held.
  ~WriterHandlerOf() override = default;

  tresult setLayout(int32_t indent, int32_t layout) override {
    if constexpr (requires(W & w) { w.setLayout(indent, layout); }) {
      return writer_.setLayout(indent, layout);
    } else {
      return kNotImplemented;
    }
  }

  W writer_;
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_WRITER_HANDLER_H_
