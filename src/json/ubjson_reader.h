// UBJsonReader: the reader behind UBJsonParse. It takes from the caller's
// stream the bytes of each item and never one past the document: a payload
// or a string together with the marker after it (a container's closing
// marker always follows a value) and, inside a nested container, the byte
// after that (the outer closing marker is still owed); a string of 4096
// bytes or more in 4096-byte reads. It reports the document to a HandlerAdapter, keeping
// the open containers on heap stacks of its own rather than recursing.
#ifndef RYXTEXT_JSON_UBJSON_READER_H_
#define RYXTEXT_JSON_UBJSON_READER_H_

#include <ryxtext/core.h>

#include "json/binary_accessor.h"
#include "json/byte_builder.h"
#include "json/handler_adapter.h"
#include "json/open_containers.h"

namespace ryx {

// One per parse, on the caller's stack.
// Thread safety: one parse.
class UBJsonReader {
 public:
  static constexpr int32_t kBlockBytes = 4096;

  // `stream` is held by the caller for the parse.
  UBJsonReader(IStream* stream, HandlerAdapter& handler) : accessor_(stream, 1), handler_(handler) {}
  UBJsonReader(const UBJsonReader&) = delete;
  UBJsonReader& operator=(const UBJsonReader&) = delete;

  // Reads one object or array; true when it was complete and every call
  // could be made. Nothing after its closing marker is read.
  bool parse();

 private:
  // Up to `count` bytes of the document, the byte read ahead first, like
  // IStream::read: fewer at the end of input.
  int32_t take(void* out, int32_t count);
  // Keeps the byte read ahead (count is 0 or 1).
  void keepAhead(const unsigned char* byte, int32_t count) {
    if (count > 0) {
      pending_ = *byte;
      hasPending_ = true;
    }
  }
  // Reads the next marker, skipping no-op (N) markers; 0 when a read does
  // not return one byte.
  void advance();
  bool open(bool object);
  bool close();
  bool readValue(Utf8Text name);
  // Reads `count` bytes of payload and the next marker in one read (a
  // marker of 0 when it does not come); false when the payload is short.
  bool readThenAdvance(void* payload, int32_t count);
  template <class T>
  bool readNumberThenAdvance(T* value);
  // The length item of a name (its marker is the current one) or of a
  // string value (after the S marker).
  bool readLength(int64_t* length);
  // A length item and that many bytes, appended to `out`; the S marker
  // first when `marker` allows it.
  bool readString(ByteBuilder& out);

  io::BinaryStreamAccessor accessor_;
  HandlerAdapter& handler_;
  int marker_ = 0;             // the current marker byte; 0 after the end of input
  unsigned char pending_ = 0;  // the next byte of the document, read ahead, when hasPending_
  bool hasPending_ = false;
  OpenContainers open_{handler_};
  ByteBuilder text_;  // the string value being read
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_UBJSON_READER_H_
