// TextStreamer: reads and writes a caller's byte stream as text, through a
// reading and a writing transform stream that run the codecs of its
// encoding.
#ifndef RYXTEXT_ENCODING_TEXT_STREAMER_H_
#define RYXTEXT_ENCODING_TEXT_STREAMER_H_

#include <ryxtext/encoding.h>
#include <ryxtext/strings.h>
#include <string.h>

#include "codecs/text_encoder.h"
#include "core/object.h"

namespace ryx {

class WritingTransformStream;

// Every character between the streamer and its transform streams is a
// 4-byte UTF-32 code point in native byte order. Where the encoder is the
// library's UTF-8 or UTF-16 one, the streamer makes the encoder's bytes of
// each block itself, straight from UTF-16, and hands them to the transform
// stream as the encoder's output of the block: the same bytes, in the same
// writes, with the same results.
// Invariants: 0 <= writeCount_ < 512 between calls; readAt_ <= readCount_;
// writeSize_ <= 4 * writeCount_ (at most 4 bytes a code point), and
// writeSize_ == 0 unless direct_.
// Thread safety: one thread at a time; only the reference count is atomic.
class TextStreamer final : public ObjectImpl<ITextStreamer> {
 public:
  static constexpr int32_t kBufferEntries = 512;

  // How blocks reach the encoder: kDirect makes the UTF-8 and UTF-16
  // encoders' bytes straight from UTF-16 (other encodings always take
  // code points); kThroughEncoder hands every block to the encoder as code
  // points, the path that kDirect is checked against.
  enum class WritePath { kDirect, kThroughEncoder };

  // A streamer with one reference, or null when memory runs out.
  static TextStreamer* create(IStream* stream, TextEncoding encoding, LineFormat lineFormat, int32_t flags,
                              WritePath path = WritePath::kDirect);

  TextEncoding getEncoding() override { return encoding_; }
  LineFormat getLineFormat() override { return lineFormat_; }
  bool isEndOfStream() override { return endOfStream_; }
  bool readChar(char16_t* out) override;
  bool readLine(String* line) override;
  bool writeChar(char16_t unit) override;
  bool writeLine(const String* text, bool appendLineEnd) override;
  bool writeNewline() override;

  // Writes out the code points waiting in the buffer and flushes the
  // writing stream when it is a transform stream. Nothing when the buffer
  // is empty. For the document writers. False when the stream took less or
  // the transform stream's flush reported a short write.
  bool flushBuffer();
  // As writeLine, for `count` units (no NUL among them) that are not held
  // by a string: the writers build their lines in buffers of their own.
  bool writeUnits(const char16_t* units, int32_t count, bool appendLineEnd);
  // Whether writeUtf8 may be called: blocks are encoded straight to UTF-8
  // (encodesDirectly() with the UTF-8 encoder).
  bool takesUtf8() const { return direct_ != nullptr && directEncoding_ == DirectEncoding::kUtf8; }
  // As writeUnits, for a line its writer built in UTF-8 itself: `size`
  // bytes holding `codePoints` whole code points, well-formed UTF-8 of no
  // NUL and no surrogate (the bytes writeUnits would make of the units
  // they stand for). The same blocks, in the same writes, with the same
  // results as writeUnits. Only while takesUtf8().
  // Inline where the line and its line end complete no block, which is
  // nearly always.
  bool writeUtf8(const uint8_t* bytes, int32_t size, int32_t codePoints, bool appendLineEnd) {
    const int32_t ends = !appendLineEnd                                                 ? 0
                         : lineFormat_ == kLineFormatCRLF                               ? 2
                         : lineFormat_ == kLineFormatCR || lineFormat_ == kLineFormatLF ? 1
                                                                                        : 0;
    if (writeCount_ + codePoints + ends >= kBufferEntries)
      return writeUtf8Slowly(bytes, size, codePoints, appendLineEnd);
    uint8_t* at = reinterpret_cast<uint8_t*>(writeBuffer_) + writeSize_;
    memcpy(at, bytes, static_cast<size_t>(size));
    at += size;
    if (ends == 2) {
      at[0] = '\r';
      at[1] = '\n';
    } else if (ends == 1) {
      at[0] = lineFormat_ == kLineFormatLF ? '\n' : '\r';
    }
    writeSize_ += size + ends;
    writeCount_ += codePoints + ends;
    return true;
  }
  // The caller's stream (borrowed; may be null) and the encoding in force.
  IStream* stream() const { return stream_.get(); }
  TextEncoding encoding() const { return encoding_; }
  // Whether blocks are encoded straight from UTF-16 (WritePath::kDirect
  // with a UTF-8 or UTF-16 encoder, once writing has started).
  bool encodesDirectly() const { return direct_ != nullptr; }

 private:
  TextStreamer(IStream* stream, TextEncoding encoding, LineFormat lineFormat, int32_t flags, WritePath path);
  ~TextStreamer() override;

  void startReading();
  void startWriting();
  // Moves the next UTF-16 unit into lookahead_, or sets endOfStream_. The
  // common case (a BMP code point waiting in readBuffer_) is inline.
  void fetchLookahead() {
    if (!hasPendingLow_ && readAt_ < readCount_ && readBuffer_[readAt_] <= 0xFFFF) {
      lookahead_ = static_cast<char16_t>(readBuffer_[readAt_++]);
      return;
    }
    fetchLookaheadSlowly();
  }
  void fetchLookaheadSlowly();
  // Takes one unit as readChar does, after reading has started.
  bool takeChar(char16_t* out);
  // Puts a code point into the buffer; false when this call wrote a block
  // and the stream took less, or when the encoder's stream could not be made.
  bool store(uint32_t codePoint);
  // Writes the full buffer and empties it; false when the stream took less.
  bool writeBlock();
  // writeUnits when direct_ (writing has started): the encoder's bytes
  // straight into the buffer.
  bool writeUnitsDirectly(const char16_t* units, int32_t length, bool appendLineEnd);
  // False when a block write it caused fell short.
  bool storeLineEnd();
  // writeUtf8 of a line that completes a block, or whose line end does.
  bool writeUtf8Slowly(const uint8_t* bytes, int32_t size, int32_t codePoints, bool appendLineEnd);
  // The line end of writeUnitsDirectly and writeUtf8 after their text, the
  // buffer's counts in `count` and `size`.
  bool endDirectLine(int32_t count, int32_t size, bool appendLineEnd);

  TextEncoding encoding_;        // replaced by a byte-order mark met on reading
  LineFormat lineFormat_;        // replaced by the line end the last readLine met
  bool writeByteOrderMark_;      // false with kSuppressByteOrderMark
  RefPtr<IStream> stream_;       // the caller's stream; may be null
  RefPtr<IStream> readStream_;   // the decoder's transform stream over stream_; null until reading starts or if none
  RefPtr<IStream> writeStream_;  // the encoder's transform stream into stream_; null until writing starts or if none
  bool readStarted_ = false;
  bool writeStarted_ = false;
  bool directAllowed_;  // WritePath::kDirect
  // writeStream_ itself (borrowed) when blocks are encoded straight from
  // UTF-16 into directEncoding_; else null.
  WritingTransformStream* direct_ = nullptr;
  DirectEncoding directEncoding_ = DirectEncoding::kUtf8;
  // Code points waiting to be written; when direct_, the bytes of the
  // encoder's output of them, writeSize_ of them.
  uint32_t writeBuffer_[kBufferEntries];
  int32_t writeCount_ = 0;  // code points in writeBuffer_
  int32_t writeSize_ = 0;   // bytes in writeBuffer_ when direct_
  // Code points read ahead from readStream_, so that a character costs no
  // stream call; handed out from readAt_.
  uint32_t readBuffer_[kBufferEntries];
  int32_t readCount_ = 0;
  int32_t readAt_ = 0;
  char16_t lookahead_ = 0;   // the next unit to hand out
  char16_t pendingLow_ = 0;  // second unit of a pair whose first is in lookahead_
  bool hasPendingLow_ = false;
  bool endOfStream_ = false;  // a read for the next character found nothing
};

}  // namespace ryx

#endif  // RYXTEXT_ENCODING_TEXT_STREAMER_H_
