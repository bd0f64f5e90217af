// WriterHandler: the IAttributeHandler that JsonStringify and UBJsonWrite
// hand out. It converts each name and string to UTF-8 and each Variant to a
// typed call on the writer it embeds (the JSON text writer or the UBJSON
// binary writer), and holds the caller's stream for the writer's life.
#ifndef RYXTEXT_JSON_WRITER_HANDLER_H_
#define RYXTEXT_JSON_WRITER_HANDLER_H_

#include <ryxtext/json.h>

#include "core/object.h"
#include "core/ref_ptr.h"
#include "json/attribute_handler.h"
#include "json/byte_builder.h"
#include "json/writer_internal.h"

namespace ryx {

// Every operation returns the writer's answer: false when the item was not
// written (the stream refused a write, now or earlier; too deep; memory for
// the UTF-8 form refused).
// Thread safety: one thread drives it; the reference count is atomic.
class WriterHandler : public ObjectImpl<IAttributeHandler, IWriterHandlerInternal> {
 public:
  bool startObject(const String& name) override;
  bool endObject(const String& name) override;
  bool startArray(const String& name) override;
  bool endArray(const String& name) override;
  bool setValueCString(const char* name, const Variant& value) override;
  bool setValue(const String& name, const Variant& value) override;

  AttributeHandler* getWriter() override { return writer_; }

 protected:
  // Retains `stream` (not null); the derived class sets the writer.
  explicit WriterHandler(IStream* stream) : stream_(stream) {}
  ~WriterHandler() override = default;

  IStream* stream() const { return stream_.get(); }
  void setWriter(AttributeHandler* writer) { writer_ = writer; }

 private:
  // The UTF-8 form of a string object into `out`; false when memory is
  // refused.
  bool toUtf8(IString* string, ByteBuilder& out, Utf8Text* text);
  bool toUtf8(const String& name, Utf8Text* text) { return toUtf8(name.get(), name_, text); }
  bool write(Utf8Text name, const Variant& value);

  RefPtr<IStream> stream_;
  AttributeHandler* writer_ = nullptr;  // the embedded writer
  ByteBuilder name_;                    // the UTF-8 form of the current name
  ByteBuilder value_;                   // the UTF-8 form of the current string value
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
    setWriter(&writer_);
  }
  // The writer goes first, while the stream is still held.
  ~WriterHandlerOf() override = default;

  W writer_;
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_WRITER_HANDLER_H_
