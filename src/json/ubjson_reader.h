// UBJsonReader: the reader behind UBJsonParse. It takes from the caller's
// stream the bytes of each item and never one past the document. Inside
// containers that end with a closing marker it takes a payload or a string
// together with the marker after it (a closing marker always follows a
// value) and, inside a nested one, the byte after that (the outer closing
// marker is still owed); while an optimized (counted) container is open it
// takes each item's bytes alone, since nothing has to follow them. A string
// of 4096 bytes or more goes in 4096-byte reads. It reports the document to
// a HandlerAdapter, keeping the open containers on stacks of its own rather
// than recursing.
//
// Beyond the classic marker set it reads the optimized containers ("#" and
// a count, "$" and a type with "#" and a count: no closing marker, and with
// a type no marker before each element) and high-precision numbers (H: a
// length and the number's text, read as the JSON reader reads it).
#ifndef RYXTEXT_JSON_UBJSON_READER_H_
#define RYXTEXT_JSON_UBJSON_READER_H_

#include <ryxtext/core.h>

#include "json/binary_accessor.h"
#include "json/byte_builder.h"
#include "json/handler_adapter.h"
#include "json/open_containers.h"
#include "json/read_result.h"

namespace ryx {

// One per parse, on the caller's stack (about 28 KiB besides the adapter).
// Invariant: with d = open_.depth() > 0, the innermost open container is
// described by parse()'s own Frame and the outer ones by frames_[0 .. d-1),
// innermost last; counted_ is the number of them with remaining >= 0.
// Thread safety: one parse.
class UBJsonReader {
 public:
  static constexpr int32_t kBlockBytes = 4096;

  // `stream` is held by the caller for the parse.
  UBJsonReader(IStream* stream, HandlerAdapter& handler) : accessor_(stream, 1), handler_(handler) {}
  UBJsonReader(const UBJsonReader&) = delete;
  UBJsonReader& operator=(const UBJsonReader&) = delete;

  // Reads one object or array; true when it was complete and every call
  // could be made. Nothing after its end is read.
  bool parse();
  // What the parse found (the reason of a failure and where).
  const ReadResult& result() const { return result_; }

 private:
  // marker_ when the input has ended, and before the next marker is read.
  static constexpr int kEnd = 256;
  static constexpr int kUnread = 257;

  // An open container: its element count still to come (-1: it ends with
  // a closing marker), the marker of every element (0: each has its own)
  // and its closing marker ('}' for an object, ']' for an array).
  struct Frame {
    int64_t remaining;
    int32_t type;
    int32_t closer;
  };
  static_assert(sizeof(Frame) == 16);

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
  // Reads the next marker, skipping no-op (N) markers; kEnd when a read
  // does not return one byte.
  void advance() {
    unsigned char byte = 'N';
    while (byte == 'N') {
      if (take(&byte, 1) != 1) {
        marker_ = kEnd;
        markerOffset_ = position_;
        return;
      }
    }
    marker_ = byte;
    markerOffset_ = position_ - 1;
  }
  // Reads the next marker unless it was read already.
  void needMarker() {
    if (marker_ == kUnread) advance();
  }
  // Whether the bytes after an item may be read with it: only while every
  // open container ends with a closing marker.
  bool readAhead() const { return counted_ == 0; }

  bool fail(int32_t reason, int64_t where) { return result_.fail(reason, where); }
  // The stream offset of the next byte take() hands out.
  int64_t offset() const { return position_ - (hasPending_ ? 1 : 0); }
  bool outOfMemory() { return fail(kJsonReadOutOfMemory, offset()); }
  bool endOfInput() { return fail(kJsonReadUnexpectedEnd, offset()); }
  // The marker read last is not what the document needs there.
  bool badMarker() { return marker_ == kEnd ? endOfInput() : fail(kJsonReadUnknownMarker, markerOffset_); }
  bool delivered() { return !handler_.failed() || outOfMemory(); }

  // The steps of an item are inlined into parse(), the rare ones kept out
  // of line: a call or two per item had made the reader a quarter slower.

  // Opens a container whose marker (at `where`) was taken: the start call,
  // then its optimized header if one follows; `top` (the innermost open
  // container, if any) goes to frames_ and describes the new one.
  [[gnu::always_inline]] inline bool open(bool object, int64_t where, Frame& top);
  // The optimized header ("$" and a type, "#" and a count) that begins at
  // marker_, into `top`.
  [[gnu::noinline]] bool readOptimizedHeader(Frame& top);
  // Closes the innermost container (`top`), which then describes the one
  // around it, if any.
  [[gnu::always_inline]] inline bool close(Frame& top);
  // A value with `marker`; `typed` when the marker is its container's type
  // (not in the stream).
  [[gnu::always_inline]] inline bool readValue(Utf8View name, int marker, bool typed);
  // Reads `count` bytes of payload and, when reading ahead, the next
  // marker in the same read; false when the payload is short.
  template <int32_t count>
  [[gnu::always_inline]] inline bool readPayload(void* payload);
  template <class T>
  bool readNumber(T* value);
  // A length item: after an S marker (`afterS`: its marker is the next
  // byte) or with the current marker as its marker.
  [[gnu::always_inline]] inline bool readLength(int64_t* length, bool afterS);
  // The rest of a length item whose marker (item[0]) is not U or i, and
  // its first payload byte (item[1]) are taken: item has room for 9 bytes.
  [[gnu::noinline]] bool readWideLength(unsigned char* item, int64_t where, int64_t* length);
  // A length item and that many bytes, appended to `out`.
  [[gnu::always_inline]] inline bool readString(ByteBuilder& out, bool afterS);
  // The text in text_ as a number (H): an integer that fits in 64 bits, else a float.
  bool deliverNumberText(Utf8View name, int64_t where);

  io::BinaryStreamAccessor accessor_;
  HandlerAdapter& handler_;
  int marker_ = kUnread;       // the current marker byte, kEnd or kUnread
  int64_t markerOffset_ = 0;   // the stream offset of marker_
  int64_t position_ = 0;       // bytes taken from the stream, the byte read ahead too
  unsigned char pending_ = 0;  // the next byte of the document, read ahead, when hasPending_
  bool hasPending_ = false;
  int32_t counted_ = 0;
  // Items of optimized arrays of Z, T or F so far: they take no input, so
  // at most kFreeItemsBase + kFreeItemsPerByte * position_ in all.
  static constexpr int64_t kFreeItemsBase = 1 << 20;
  static constexpr int64_t kFreeItemsPerByte = 1024;
  int64_t freeItems_ = 0;
  OpenContainers open_{handler_};
  ByteBuilder text_;  // the string value or number text being read
  ReadResult result_;
  Frame frames_[kJsonMaxDepth - 1];
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_UBJSON_READER_H_
