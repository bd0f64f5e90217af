#include "streamer/text_streamer.h"

#include <ryxtext/transform.h>
#include <string.h>

#include <bit>

#include "codecs/text_encoding.h"
#include "codecs/utf16.h"
#include "transform/transform_stream.h"

namespace ryx {
namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// The caller's stream with the bytes that the byte-order probe read but
// that belong to the text put back in front. Reads hand out those bytes
// first, then whatever the stream gives.
// Thread safety: one thread at a time; only the reference count is atomic.
class PrefixedStream final : public ObjectImpl<IStream> {
 public:
  static PrefixedStream* create(const uint8_t* prefix, int32_t size, IStream* stream) {
    PrefixedStream* result = new (std::nothrow) PrefixedStream(stream);
    if (!result) return nullptr;
    memcpy(result->prefix_, prefix, static_cast<size_t>(size));
    result->size_ = size;
    return result;
  }

  int32_t read(void* buffer, int32_t size) override {
    if (!buffer || size <= 0) return 0;
    int32_t copied = 0;
    if (at_ < size_) {
      copied = size_ - at_ < size ? size_ - at_ : size;
      memcpy(buffer, prefix_ + at_, static_cast<size_t>(copied));
      at_ += copied;
      if (copied == size) return copied;
    }
    int32_t n = stream_->read(static_cast<uint8_t*>(buffer) + copied, size - copied);
    return n > 0 ? copied + n : (copied > 0 ? copied : n);
  }
  int32_t write(const void*, int32_t) override { return -1; }
  int64_t tell() override { return -1; }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }

 private:
  explicit PrefixedStream(IStream* stream) : stream_(stream) {}
  ~PrefixedStream() override = default;

  RefPtr<IStream> stream_;
  uint8_t prefix_[3];
  int32_t size_ = 0;  // bytes in prefix_
  int32_t at_ = 0;    // bytes of prefix_ handed out
};
static_assert(kSealedObject<PrefixedStream>);

}  // namespace

TextStreamer* TextStreamer::create(IStream* stream, TextEncoding encoding, LineFormat lineFormat, int32_t flags,
                                   WritePath path) {
  return new (std::nothrow) TextStreamer(stream, encoding, lineFormat, flags, path);
}

TextStreamer::TextStreamer(IStream* stream, TextEncoding encoding, LineFormat lineFormat, int32_t flags, WritePath path)
    : encoding_(encoding),
      lineFormat_(lineFormat),
      writeByteOrderMark_((flags & kSuppressByteOrderMark) == 0),
      stream_(stream),
      directAllowed_(path == WritePath::kDirect) {}

TextStreamer::~TextStreamer() {
  flushBuffer();
  // Then the members: releasing the writing stream (first) flushes what its
  // encoder still holds into the caller's stream, which it keeps its own
  // reference to.
}

// Reading.

void TextStreamer::startReading() {
  if (readStarted_) return;
  readStarted_ = true;
  if (!stream_) {
    endOfStream_ = true;
    return;
  }
  // Up to 3 bytes for the byte-order mark; a stream that hands out fewer
  // than asked is asked again, so that a mark is never split.
  uint8_t probe[3];
  int32_t got = 0;
  while (got < 3) {
    int32_t n = stream_->read(probe + got, 3 - got);
    if (n <= 0) break;
    got += n < 3 - got ? n : 3 - got;
  }
  int32_t skip = 0;
  if (got >= 2 && probe[0] == 0xFE && probe[1] == 0xFF) {
    encoding_ = kEncodingUtf16BE;
    skip = 2;
  } else if (got >= 2 && probe[0] == 0xFF && probe[1] == 0xFE) {
    encoding_ = kEncodingUtf16LE;
    skip = 2;
  } else if (got == 3 && probe[0] == 0xEF && probe[1] == 0xBB && probe[2] == 0xBF) {
    encoding_ = kEncodingUtf8;
    skip = 3;
  }
  if (encoding_ == kEncodingUnknown) encoding_ = kEncodingLatin1;

  if (RefPtr<IDataTransformer> decoder = RefPtr<IDataTransformer>::adopt(createTextDecoder(encoding_))) {
    RefPtr<IStream> source = stream_;
    if (got > skip) source = RefPtr<IStream>::adopt(PrefixedStream::create(probe + skip, got - skip, stream_.get()));
    if (source)
      readStream_ = RefPtr<IStream>::adopt(CreateTransformStream(source.get(), decoder.get(), kTransformStreamRead));
  }
  // Without the decoder's stream the bytes have no character form: reading
  // ends rather than hand out raw bytes as characters.
  if (!readStream_) {
    endOfStream_ = true;
    return;
  }
  fetchLookahead();
}

void TextStreamer::fetchLookaheadSlowly() {
  if (hasPendingLow_) {
    lookahead_ = pendingLow_;
    hasPendingLow_ = false;
    return;
  }
  if (readAt_ == readCount_) {
    // A short read is the end of the text: the reading transform stream
    // fills every request while its source has bytes.
    int32_t n = readStream_->read(readBuffer_, static_cast<int32_t>(sizeof readBuffer_));
    readAt_ = 0;
    readCount_ = n > 0 ? n / 4 : 0;
    if (readCount_ == 0) {
      endOfStream_ = true;
      return;
    }
  }
  uint32_t codePoint = readBuffer_[readAt_++];
  if (codePoint <= 0xFFFF) {
    lookahead_ = static_cast<char16_t>(codePoint);
  } else if (codePoint <= 0x10FFFF) {
    // Above U+FFFF: a surrogate pair, handed out unit by unit.
    lookahead_ = static_cast<char16_t>(utf16::highSurrogate(codePoint));
    pendingLow_ = static_cast<char16_t>(utf16::lowSurrogate(codePoint));
    hasPendingLow_ = true;
  } else {
    // Beyond Unicode (5- and 6-byte UTF-8 forms): no UTF-16 form.
    lookahead_ = static_cast<char16_t>(kReplacementCharacter);
  }
}

bool TextStreamer::takeChar(char16_t* out) {
  if (endOfStream_ || !readStream_) return false;
  *out = lookahead_;
  fetchLookahead();
  return true;
}

bool TextStreamer::readChar(char16_t* out) {
  if (!out || endOfStream_) return false;
  if (!readStarted_) startReading();
  return takeChar(out);
}

bool TextStreamer::readLine(String* line) {
  if (!line) return false;
  if (!endOfStream_ && !readStarted_) startReading();
  // The text goes in 512-unit blocks: the first replaces the line's text
  // (reusing its block when the value holds it alone), the rest append.
  // A line whose text could not be stored for lack of memory comes back
  // empty, never with the old text or a part of its own.
  char16_t block[kBufferEntries];
  int32_t count = 0;
  bool assigned = false;
  bool lost = false;
  auto flushBlock = [&] {
    if (!lost && (assigned ? line->append(block, count) : line->assign(block, count)) != kResultOk) {
      line->clear();
      lost = true;
    }
    assigned = true;
    count = 0;
  };
  bool took = false;
  while (!endOfStream_ && readStream_) {
    char16_t unit = lookahead_;
    took = true;
    if (unit == u'\r') {
      fetchLookahead();
      if (!endOfStream_ && lookahead_ == u'\n') {
        fetchLookahead();
        lineFormat_ = kLineFormatCRLF;
      } else {
        lineFormat_ = kLineFormatCR;
      }
      break;
    }
    if (unit == u'\n') {
      fetchLookahead();
      lineFormat_ = kLineFormatLF;
      break;
    }
    block[count++] = unit;
    if (count == kBufferEntries) flushBlock();
    // Plain BMP characters go straight from the read buffer into the block,
    // without a lookahead step each.
    if (!hasPendingLow_) {
      const uint32_t* from = readBuffer_ + readAt_;
      int32_t limit = readCount_ - readAt_;
      if (limit > kBufferEntries - count) limit = kBufferEntries - count;
      int32_t k = 0;
      for (; k < limit; ++k) {
        uint32_t codePoint = from[k];
        if (codePoint >= 0xD800 || codePoint == u'\r' || codePoint == u'\n') break;
        block[count + k] = static_cast<char16_t>(codePoint);
      }
      count += k;
      readAt_ += k;
      if (count == kBufferEntries) flushBlock();
    }
    fetchLookahead();
  }
  if (count > 0) {
    flushBlock();
  } else if (!assigned && !line->isEmpty()) {
    line->clear();
  }
  return took;
}

// Writing.

void TextStreamer::startWriting() {
  if (writeStarted_) return;
  writeStarted_ = true;
  RefPtr<IDataTransformer> encoder = RefPtr<IDataTransformer>::adopt(createTextEncoder(encoding_));
  if (encoder && stream_) {
    WritingTransformStream* transform = WritingTransformStream::create(stream_.get(), encoder.get());
    writeStream_ = RefPtr<IStream>::adopt(transform);
    // The encoder made here is the library's own, so its rules are known:
    // for UTF-8 and UTF-16 the blocks skip the code points.
    if (transform && directAllowed_ && directEncodingOf(encoding_, &directEncoding_)) direct_ = transform;
  }
  // Without the encoder's stream the code points have no byte form: nothing
  // goes to the stream (not even the mark) and every write reports false.
  if (!writeStream_) return;
  if (writeByteOrderMark_ && stream_) {
    int32_t size = 0;
    const uint8_t* mark = byteOrderMarkOf(encoding_, &size);
    if (size > 0) stream_->write(mark, size);
  }
}

bool TextStreamer::writeBlock() {
  writeCount_ = 0;
  int32_t size = static_cast<int32_t>(sizeof writeBuffer_);
  if (direct_) {
    // What the encoder would have made of the block's 2048 bytes.
    size = writeSize_;
    writeSize_ = 0;
    return direct_->writeTransformed(reinterpret_cast<const uint8_t*>(writeBuffer_), size,
                                     static_cast<int32_t>(sizeof writeBuffer_));
  }
  return writeStream_ && writeStream_->write(writeBuffer_, size) == size;
}

bool TextStreamer::store(uint32_t codePoint) {
  startWriting();
  if (!writeStream_ && stream_) return false;  // the encoder's stream could not be made
  if (direct_) {
    writeSize_ += encodeCodePoint(directEncoding_, codePoint, reinterpret_cast<uint8_t*>(writeBuffer_) + writeSize_);
    ++writeCount_;
  } else {
    writeBuffer_[writeCount_++] = codePoint;
  }
  return writeCount_ < kBufferEntries || writeBlock();
}

bool TextStreamer::storeLineEnd() {
  switch (lineFormat_) {
    case kLineFormatCRLF: {
      // Both halves are stored, CR first, even when the first is refused.
      bool stored = store(u'\r');
      return store(u'\n') && stored;
    }
    case kLineFormatCR:
      return store(u'\r');
    case kLineFormatLF:
      return store(u'\n');
    default:
      return true;
  }
}

bool TextStreamer::writeChar(char16_t unit) { return store(unit); }

bool TextStreamer::writeLine(const String* text, bool appendLineEnd) {
  const char16_t* units = text ? text->text() : nullptr;
  return writeUnits(units, units ? text->length() : 0, appendLineEnd);
}

bool TextStreamer::writeUnits(const char16_t* units, int32_t length, bool appendLineEnd) {
  // The units are walked once, with the buffer count in a local between
  // block writes. A unit that is no high surrogate is a code point of its
  // own, so runs of them are widened straight into the buffer, four at a
  // time where the units can be read as one little-endian word.
  if (direct_) return writeUnitsDirectly(units, length, appendLineEnd);
  if (units && length > 0) {
    startWriting();
    if (!writeStream_ && stream_) return false;  // the encoder's stream could not be made
    if (direct_) return writeUnitsDirectly(units, length, appendLineEnd);
    int32_t count = writeCount_;
    const char16_t* end = units + length;
    for (const char16_t* at = units; at < end;) {
      int32_t run = static_cast<int32_t>(end - at) < kBufferEntries - count ? static_cast<int32_t>(end - at)
                                                                            : kBufferEntries - count;
      uint32_t* out = writeBuffer_ + count;
      int32_t i = 0;
      if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= run; i += 4) {
          uint64_t four;
          memcpy(&four, at + i, sizeof four);
          // A lane is 0 here exactly where its unit is a high surrogate.
          uint64_t lanes = (four & 0xFC00FC00FC00FC00ull) ^ 0xD800D800D800D800ull;
          if (((lanes - 0x0001000100010001ull) & ~lanes & 0x8000800080008000ull) != 0) break;
          out[i] = static_cast<uint32_t>(four & 0xFFFF);
          out[i + 1] = static_cast<uint32_t>((four >> 16) & 0xFFFF);
          out[i + 2] = static_cast<uint32_t>((four >> 32) & 0xFFFF);
          out[i + 3] = static_cast<uint32_t>(four >> 48);
        }
      }
      for (; i < run && !utf16::isHighSurrogate(at[i]); ++i) out[i] = at[i];
      at += i;
      count += i;
      if (i < run) {
        uint32_t codePoint = *at++;
        if (at == end) {
          writeCount_ = count;
          return false;
        }
        // A high surrogate pairs only with a low one; before anything else
        // it is stored alone and the next unit keeps its own meaning.
        uint32_t next = *at;
        if (utf16::isLowSurrogate(next)) {
          codePoint = utf16::combineSurrogates(codePoint, next);
          ++at;
        }
        writeBuffer_[count++] = codePoint;
      }
      if (count == kBufferEntries) {
        count = 0;
        if (!writeBlock()) return false;
      }
    }
    writeCount_ = count;
  }
  return !appendLineEnd || storeLineEnd();
}

bool TextStreamer::writeUnitsDirectly(const char16_t* units, int32_t length, bool appendLineEnd) {
  // As the walk below, block for block; the units between surrogates go
  // through the encoder's own UTF-16 run, each a code point of its own.
  uint8_t* const bytes = reinterpret_cast<uint8_t*>(writeBuffer_);
  int32_t count = writeCount_;
  int32_t size = writeSize_;
  const char16_t* end = units && length > 0 ? units + length : units;
  for (const char16_t* at = units; at < end;) {
    int32_t run = static_cast<int32_t>(end - at) < kBufferEntries - count ? static_cast<int32_t>(end - at)
                                                                          : kBufferEntries - count;
    int32_t taken = encodeUnitsBeforeSurrogate(directEncoding_, at, run, bytes + size, &size);
    at += taken;
    count += taken;
    if (taken < run) {
      uint32_t codePoint = *at++;
      if (utf16::isHighSurrogate(codePoint)) {
        if (at == end) {
          writeCount_ = count;
          writeSize_ = size;
          return false;
        }
        if (utf16::isLowSurrogate(*at)) codePoint = utf16::combineSurrogates(codePoint, *at++);
      }
      size += encodeCodePoint(directEncoding_, codePoint, bytes + size);
      ++count;
    }
    if (count == kBufferEntries) {
      count = 0;
      writeSize_ = size;
      size = 0;
      if (!writeBlock()) return false;
    }
  }
  return endDirectLine(count, size, appendLineEnd);
}

bool TextStreamer::writeUtf8Slowly(const uint8_t* bytes, int32_t size, int32_t codePoints, bool appendLineEnd) {
  uint8_t* const buffer = reinterpret_cast<uint8_t*>(writeBuffer_);
  int32_t count = writeCount_;
  int32_t used = writeSize_;
  // A line that fills the block goes out to its last code point in it,
  // as writeUnitsDirectly cuts it.
  while (codePoints > 0 && count + codePoints >= kBufferEntries) {
    const int32_t take = kBufferEntries - count;
    int32_t takeBytes = take;
    if (size != codePoints) {
      // Not all ASCII: the bytes of the first `take` code points.
      takeBytes = 0;
      for (int32_t n = 0; n < take; ++n) {
        const uint8_t lead = bytes[takeBytes];
        takeBytes += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      }
    }
    memcpy(buffer + used, bytes, static_cast<size_t>(takeBytes));
    writeSize_ = used + takeBytes;
    bytes += takeBytes;
    size -= takeBytes;
    codePoints -= take;
    count = 0;
    used = 0;
    if (!writeBlock()) return false;
  }
  if (size > 0) {
    memcpy(buffer + used, bytes, static_cast<size_t>(size));
    used += size;
    count += codePoints;
  }
  return endDirectLine(count, used, appendLineEnd);
}

bool TextStreamer::endDirectLine(int32_t count, int32_t size, bool appendLineEnd) {
  // A line end that completes no block goes in here (CR and LF are one
  // byte in UTF-8, two in UTF-16); one that does is stored as ever.
  uint8_t* const bytes = reinterpret_cast<uint8_t*>(writeBuffer_);
  const int32_t ends = !appendLineEnd                                                 ? 0
                       : lineFormat_ == kLineFormatCRLF                               ? 2
                       : lineFormat_ == kLineFormatCR || lineFormat_ == kLineFormatLF ? 1
                                                                                      : 0;
  if (ends > 0 && count + ends < kBufferEntries) {
    const char16_t first = lineFormat_ == kLineFormatLF ? u'\n' : u'\r';
    size += encodeCodePoint(directEncoding_, first, bytes + size);
    if (ends == 2) size += encodeCodePoint(directEncoding_, u'\n', bytes + size);
    writeCount_ = count + ends;
    writeSize_ = size;
    return true;
  }
  writeCount_ = count;
  writeSize_ = size;
  return ends == 0 || storeLineEnd();
}

bool TextStreamer::writeNewline() {
  storeLineEnd();
  return true;
}

bool TextStreamer::flushBuffer() {
  if (writeCount_ == 0) return true;
  bool written = false;
  if (direct_) {
    written = direct_->writeTransformed(reinterpret_cast<const uint8_t*>(writeBuffer_), writeSize_, writeCount_ * 4);
    if (direct_->flush() != kResultOk) written = false;
    writeSize_ = 0;
  } else if (writeStream_) {
    int32_t size = writeCount_ * 4;
    written = writeStream_->write(writeBuffer_, size) == size;
    if (RefPtr<ITransformStream> transform = queryRef<ITransformStream>(writeStream_.get())) {
      if (transform->flush() != kResultOk) written = false;
    }
  }
  writeCount_ = 0;
  return written;
}

}  // namespace ryx

RYXTEXT_API ITextStreamer* CreateTextStreamer(IStream* stream, TextEncoding encoding, LineFormat lineFormat,
                                              int32_t flags) {
  ryx::TextStreamer* streamer = ryx::TextStreamer::create(stream, encoding, lineFormat, flags);
  return streamer ? static_cast<ITextStreamer*>(streamer) : nullptr;
}
