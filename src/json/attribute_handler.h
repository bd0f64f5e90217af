// AttributeHandler: the library's internal callback interface for
// structured data. The readers call it; the writers implement it. Names and
// string values are UTF-8 with their byte counts (a text may hold a zero
// byte), always followed by a NUL as well.
#ifndef RYXTEXT_JSON_ATTRIBUTE_HANDLER_H_
#define RYXTEXT_JSON_ATTRIBUTE_HANDLER_H_

#include <stdint.h>

namespace ryx {

// A view of UTF-8 bytes the caller owns, and their count: the names and
// string values the readers hand on and the writers take. Invariant:
// bytes[length] == 0, and the bytes stay valid for the call they are
// passed to only.
// Thread safety: a plain value.
struct Utf8View {
  const char* bytes;
  int32_t length;

  bool isEmpty() const { return length == 0; }
};

// The empty text, which is what "no name" means (the root container and
// array elements).
inline constexpr Utf8View kNoName = {"", 0};

// A plain abstract class in the order of its slots: no reference count, no
// identifier. Every operation returns whether the item was taken; the
// readers ignore it, the writers answer false once their stream has refused
// a write or the item cannot be written.
// Thread safety: one thread drives a handler at a time.
class AttributeHandler {
 public:
  virtual bool startObject(Utf8View name) = 0;
  virtual bool endObject(Utf8View name) = 0;
  virtual bool startArray(Utf8View name) = 0;
  virtual bool endArray(Utf8View name) = 0;
  virtual bool setString(Utf8View name, Utf8View value) = 0;
  virtual bool setBool(Utf8View name, bool value) = 0;
  virtual bool setFloat(Utf8View name, double value) = 0;
  virtual bool setInt(Utf8View name, int64_t value) = 0;
  virtual bool setNull(Utf8View name) = 0;

 protected:
  AttributeHandler() = default;
  ~AttributeHandler() = default;
  AttributeHandler(const AttributeHandler&) = delete;
  AttributeHandler& operator=(const AttributeHandler&) = delete;
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_ATTRIBUTE_HANDLER_H_
