// text::json::BinaryWriter: the AttributeHandler that writes UBJSON. Each
// item goes to the stream at once (no buffer); a marker with a payload of
// 2, 4 or 8 bytes is one write and the payload a second, a marker with a
// one-byte payload one write. Inside an object every item carries its name
// (the empty name too); elsewhere names are not written.
#ifndef RYXTEXT_JSON_BINARY_WRITER_H_
#define RYXTEXT_JSON_BINARY_WRITER_H_

#include "core/sticky_failure.h"
#include "json/attribute_handler.h"
#include "json/binary_accessor.h"
#include "json/container_stack.h"

namespace ryx::text::json {

// Once a write is refused nothing more is written and every operation
// answers false.
// Thread safety: none; one thread drives the writer.
class BinaryWriter final : public AttributeHandler {
 public:
  // Which of the library's own writer handlers embeds it (WriterHandler).
  static constexpr int kKind = 1;

  // `flags`: kJsonDoublePrecision; other bits are ignored.
  BinaryWriter(IStream* stream, int32_t flags);

  bool startObject(Utf8View name) override { return open(name, '{', true); }
  bool endObject(Utf8View) override { return close('}'); }
  bool startArray(Utf8View name) override { return open(name, '[', false); }
  bool endArray(Utf8View) override { return close(']'); }
  bool setString(Utf8View name, Utf8View value) override;
  bool setBool(Utf8View name, bool value) override;
  bool setFloat(Utf8View name, double value) override;
  bool setInt(Utf8View name, int64_t value) override;
  bool setNull(Utf8View name) override;

 private:
  bool open(Utf8View name, char marker, bool object);
  bool close(char marker);
  // The name inside an object: a length item and the bytes.
  bool writeName(Utf8View name);
  bool writeLength(int32_t length);
  bool writeBytes(const void* bytes, int32_t count);
  // A marker and a payload of `count` bytes (0, 1, 2, 4 or 8), already in
  // stream order.
  bool writeItem(char marker, const void* payload, int32_t count);

  io::BinaryStreamAccessor accessor_;
  bool doublePrecision_;
  StickyFailure failure_;
  ContainerStack containers_;
};

}  // namespace ryx::text::json

#endif  // RYXTEXT_JSON_BINARY_WRITER_H_
