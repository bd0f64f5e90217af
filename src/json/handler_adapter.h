// HandlerAdapter: what the readers call. It turns each callback into one
// call on the caller's IAttributeHandler, with the name and a string value
// as new string objects decoded from UTF-8 (a text holding U+0000 as a
// CountedString, so that it arrives whole) and the value as a Variant; for a
// handler of this library's own writers it calls the writer directly with
// the same texts (malformed UTF-8 repaired as the string conversion would).
#ifndef RYXTEXT_JSON_HANDLER_ADAPTER_H_
#define RYXTEXT_JSON_HANDLER_ADAPTER_H_

#include <ryxtext/json.h>
#include <string.h>

#include "core/ref_ptr.h"
#include "core/sticky_failure.h"
#include "json/attribute_handler.h"
#include "json/byte_builder.h"
#include "strings/name_cache.h"
#include "strings/unicode_string.h"

namespace ryx {

// Lives on the stack of one parse. When a string object cannot be made the
// call is not made and failed() becomes true; the reader then stops.
//
// A string object the caller did not keep (the adapter holds its only
// reference after the call) is used again for a later name or value
// instead of being freed and made anew: names come from a NameCache, and
// one value string is kept spare.
// Thread safety: one parse.
class HandlerAdapter final : public AttributeHandler {
 public:
  // `handler` is the caller's, not null; called, not retained.
  explicit HandlerAdapter(IAttributeHandler* handler);
  ~HandlerAdapter() = default;
  HandlerAdapter(const HandlerAdapter&) = delete;
  HandlerAdapter& operator=(const HandlerAdapter&) = delete;

  bool startObject(Utf8View name) override;
  bool endObject(Utf8View name) override;
  bool startArray(Utf8View name) override;
  bool endArray(Utf8View name) override;
  bool setString(Utf8View name, Utf8View value) override;
  bool setBool(Utf8View name, bool value) override;
  bool setFloat(Utf8View name, double value) override;
  bool setInt(Utf8View name, int64_t value) override;
  bool setNull(Utf8View name) override;

  // True once a call could not be made for lack of memory.
  bool failed() const { return failure_.failed(); }
  // True when a text handed to the library's own writer since the last
  // call had malformed bytes repaired; the question clears it.
  bool takeRepaired() {
    bool was = repaired_;
    repaired_ = false;
    return was;
  }
  // Whether a text may hold a zero byte (true unless the reader says
  // otherwise): only then is each text searched for one.
  void setZeroBytesPossible(bool possible) { zeroPossible_ = possible; }

 private:
  enum class Bracket { kStartObject, kEndObject, kStartArray, kEndArray };
  bool bracket(Bracket which, Utf8View name);
  bool value(Utf8View name, const Variant& value);
  // A scalar: `direct`(checked name) for the library's own writer, else
  // setValue with `value`.
  template <class Direct>
  bool scalar(Utf8View name, Direct direct, const Variant& value);
  // The name as a String value for one call; null when memory is refused.
  const String* nameValue(Utf8View name);
  bool holdsZero(Utf8View text) const {
    if (!zeroPossible_) return false;
    if (text.length > 64) return memchr(text.bytes, 0, static_cast<size_t>(text.length)) != nullptr;
    // Short texts (names, most values) eight bytes at a time, without a
    // call: a word holds a zero byte when (w - 0x01..01) & ~w & 0x80..80.
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    int32_t i = 0;
    for (; i + 8 <= text.length; i += 8) {
      uint64_t word;
      memcpy(&word, text.bytes + i, 8);
      if ((word - kOnes) & ~word & kHighs) return true;
    }
    for (; i < text.length; ++i)
      if (text.bytes[i] == 0) return true;
    return false;
  }
  // A string object holding `text` with one reference for the adapter
  // (the spare one when free; a CountedString when `counted`, the text
  // holding a zero byte); null when memory is refused.
  IString* valueString(Utf8View text, bool counted);
  // The text for the direct writer: `text` itself when well-formed, else a
  // repaired copy in `scratch`. False when memory is refused.
  bool wellFormed(Utf8View text, ByteBuilder& scratch, Utf8View* out);

  IAttributeHandler* handler_;
  AttributeHandler* writer_ = nullptr;  // the library's own writer behind handler_, or null
  StickyFailure failure_;
  bool repaired_ = false;  // see takeRepaired
  bool zeroPossible_ = true;
  NameCache names_{NameCache::Sharing::kWhileUnheld};
  String countedName_;                   // a name holding a zero byte, for the call at hand
  RefPtr<PlatformUnicodeString> spare_;  // a value string nobody else holds, or null
  ByteBuilder nameScratch_;
  ByteBuilder valueScratch_;
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_HANDLER_ADAPTER_H_
