// HandlerAdapter: what the readers call. It turns each callback into one
// call on the caller's IAttributeHandler, with the name and a string value
// as new string objects decoded from UTF-8 and the value as a Variant; for a
// handler of this library's own writers it calls the writer directly with
// the same texts (malformed UTF-8 repaired as the string conversion would).
#ifndef RYXTEXT_JSON_HANDLER_ADAPTER_H_
#define RYXTEXT_JSON_HANDLER_ADAPTER_H_

#include <ryxtext/json.h>

#include "json/attribute_handler.h"
#include "json/byte_builder.h"

namespace ryx {

// Lives on the stack of one parse. When a string object cannot be made the
// call is not made and failed() becomes true; the reader then stops.
// Thread safety: one parse.
class HandlerAdapter final : public AttributeHandler {
 public:
  // `handler` is the caller's, not null; called, not retained.
  explicit HandlerAdapter(IAttributeHandler* handler);

  bool startObject(Utf8Text name) override;
  bool endObject(Utf8Text name) override;
  bool startArray(Utf8Text name) override;
  bool endArray(Utf8Text name) override;
  bool setString(Utf8Text name, Utf8Text value) override;
  bool setBool(Utf8Text name, bool value) override;
  bool setFloat(Utf8Text name, double value) override;
  bool setInt(Utf8Text name, int64_t value) override;
  bool setNull(Utf8Text name) override;

  // True once a call could not be made for lack of memory.
  bool failed() const { return failed_; }

 private:
  enum class Bracket { kStartObject, kEndObject, kStartArray, kEndArray };
  bool bracket(Bracket which, Utf8Text name);
  bool value(Utf8Text name, const Variant& value);
  // The text for the direct writer: `text` itself when well-formed, else a
  // repaired copy in `scratch`. False when memory is refused.
  bool wellFormed(Utf8Text text, ByteBuilder& scratch, Utf8Text* out);

  IAttributeHandler* handler_;
  AttributeHandler* writer_ = nullptr;  // the library's own writer behind handler_, or null
  bool failed_ = false;
  ByteBuilder nameScratch_;
  ByteBuilder valueScratch_;
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_HANDLER_ADAPTER_H_
