#include "transform/transform_stream.h"

#include <string.h>

#include "core/heap.h"

namespace ryx {
namespace {

constexpr int32_t kDefaultBufferSize = 16384;

// A transformer's reported counts, kept within what the record offered, so
// that a faulty transformer cannot move the stream outside its buffers.
void clampCounts(const TransformBuffers& buffers, int32_t* consumed, int32_t* produced) {
  if (*consumed < 0) *consumed = 0;
  if (static_cast<uint32_t>(*consumed) > buffers.inputSize) *consumed = static_cast<int32_t>(buffers.inputSize);
  if (*produced < 0) *produced = 0;
  if (static_cast<uint32_t>(*produced) > buffers.outputSize) *produced = static_cast<int32_t>(buffers.outputSize);
}

}  // namespace

TransformStreamState::~TransformStreamState() { heap::free(buffer_); }

bool TransformStreamState::start(IStream* stream, IDataTransformer* transformer, bool writing) {
  if (!stream || !transformer) return false;
  transformer_ = RefPtr<IDataTransformer>(transformer);
  stream_ = RefPtr<IStream>(stream);
  int32_t inputSize = kDefaultBufferSize;
  int32_t outputSize = kDefaultBufferSize;
  transformer_->getBufferSizes(&inputSize, &outputSize);
  // A size that is not positive would leave the stream without a buffer.
  if (inputSize <= 0) inputSize = kDefaultBufferSize;
  if (outputSize <= 0) outputSize = kDefaultBufferSize;
  capacity_ = writing ? outputSize : inputSize;
  buffer_ = static_cast<uint8_t*>(heap::allocate(static_cast<size_t>(capacity_)));
  bool ready = buffer_ != nullptr && transformer_->open(inputSize, outputSize) == kResultOk;
  if (!ready) {
    // Not started: the destructor must not drive or close the transformer.
    transformer_.reset();
    stream_.reset();
    return false;
  }
  if (writing) {
    buffers_.output = buffer_;
    buffers_.outputSize = static_cast<uint32_t>(capacity_);
  } else {
    buffers_.input = buffer_;
  }
  buffers_.finish = 0;
  return true;
}

// Reading.

ReadingTransformStream* ReadingTransformStream::create(IStream* stream, IDataTransformer* transformer) {
  ReadingTransformStream* result = new (std::nothrow) ReadingTransformStream;
  if (!result) return nullptr;
  if (!result->start(stream, transformer, false)) {
    result->release();
    return nullptr;
  }
  return result;
}

ReadingTransformStream::~ReadingTransformStream() {
  if (transformer_) transformer_->close();
}

bool ReadingTransformStream::refill() {
  if (buffers_.finish) return false;
  // The unconsumed bytes move to the front only once half the buffer lies
  // before them, so each byte is moved at most about once.
  if (start_ >= capacity_ / 2) {
    if (fill_ > 0) memmove(buffer_, buffer_ + start_, static_cast<size_t>(fill_));
    start_ = 0;
  }
  // The source is asked only when there is room: a read of 0 bytes would
  // look like its end. Without room, more than half the buffer is input.
  int32_t room = capacity_ - start_ - fill_;
  if (room <= 0) return false;
  int32_t n = stream_->read(buffer_ + start_ + fill_, room);
  if (n <= 0) {
    buffers_.finish = 1;
    return false;
  }
  fill_ += n < room ? n : room;
  return true;
}

tresult ReadingTransformStream::run(uint8_t* out, uint32_t room, int32_t* consumed, int32_t* produced) {
  buffers_.input = buffer_ + start_;
  buffers_.inputSize = static_cast<uint32_t>(fill_);
  buffers_.output = out;
  buffers_.outputSize = room;
  *consumed = 0;
  *produced = 0;
  tresult result = transformer_->transform(&buffers_, consumed, produced);
  clampCounts(buffers_, consumed, produced);
  fill_ -= *consumed;
  start_ = fill_ > 0 ? start_ + *consumed : 0;
  buffers_.output = nullptr;
  buffers_.outputSize = 0;
  return result;
}

int32_t ReadingTransformStream::read(void* data, int32_t size) {
  if (!data || size <= 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(data);
  uint32_t room = static_cast<uint32_t>(size);
  for (;;) {
    if (spillAt_ < spillCount_) {
      uint32_t n = static_cast<uint32_t>(spillCount_ - spillAt_);
      if (n > room) n = room;
      memcpy(out, spill_ + spillAt_, n);
      spillAt_ += static_cast<int32_t>(n);
      out += n;
      room -= n;
      if (room == 0) break;
    }
    if (failed_) break;
    bool gotInput = refill();
    int32_t consumed = 0;
    int32_t produced = 0;
    tresult result = run(out, room, &consumed, &produced);
    if (consumed == 0 && produced == 0 && room < sizeof spill_) {
      // Too little room for the transformer's smallest output (a decoded
      // character, a Base-N group): it goes to the spill and is handed out
      // from there, so that small reads do not look like the end.
      result = run(spill_, sizeof spill_, &consumed, &produced);
      if (produced > 0) {
        spillAt_ = 0;
        spillCount_ = produced;
        if (result != kResultOk) failed_ = true;
        continue;
      }
    }
    // A failed transform (corrupt or truncated data, invalid text) ends the
    // output after what it produced; the reads after it return -1.
    if (result != kResultOk) failed_ = true;
    out += produced;
    room -= static_cast<uint32_t>(produced);
    if (room == 0 || failed_) break;
    // At the end of the input the transformer is called until it makes no
    // progress: a call that consumes without producing (inflate taking the
    // last bits of a code) may be followed by output or by its failure.
    bool progress = consumed > 0 || produced > 0;
    if (buffers_.finish && !progress) break;
    // Without progress and without new input the transformer is stuck: a
    // further round would spin.
    if (!progress && !gotInput) break;
  }
  int32_t handedOut = size - static_cast<int32_t>(room);
  position_ += handedOut;
  return handedOut == 0 && failed_ ? -1 : handedOut;
}

// Writing.

WritingTransformStream* WritingTransformStream::create(IStream* stream, IDataTransformer* transformer) {
  WritingTransformStream* result = new (std::nothrow) WritingTransformStream;
  if (!result) return nullptr;
  if (!result->start(stream, transformer, true)) {
    result->release();
    return nullptr;
  }
  return result;
}

WritingTransformStream::~WritingTransformStream() {
  if (transformer_) {
    if (stream_) flush();
    transformer_->close();
  }
  // Chained writing streams complete in order: ours first, then theirs.
  if (RefPtr<ITransformStream> chained = queryRef<ITransformStream>(stream_.get())) chained->flush();
}

bool WritingTransformStream::passOn(int32_t size, const uint8_t* bytes) {
  int32_t taken = stream_ ? stream_->write(bytes ? bytes : buffer_, size) : 0;
  if (taken == size) return true;
  writeFailed_ = true;
  return false;
}

int32_t WritingTransformStream::write(const void* data, int32_t size) {
  if (!data || size <= 0) return 0;
  buffers_.input = static_cast<const uint8_t*>(data);
  buffers_.inputSize = static_cast<uint32_t>(size);
  int32_t result = size;
  while (buffers_.inputSize > 0) {
    int32_t before = size - static_cast<int32_t>(buffers_.inputSize);
    int32_t consumed = 0;
    int32_t produced = 0;
    transformer_->transform(&buffers_, &consumed, &produced);
    clampCounts(buffers_, &consumed, &produced);
    buffers_.input += consumed;
    buffers_.inputSize -= static_cast<uint32_t>(consumed);
    position_ += consumed;
    if (produced > 0) {
      // Only bytes whose output reached the target count as written.
      if (!passOn(produced)) {
        result = before;
        break;
      }
    } else if (consumed == 0) {
      result = before;
      break;
    }
  }
  buffers_.input = nullptr;
  buffers_.inputSize = 0;
  return result;
}

bool WritingTransformStream::writeTransformed(const uint8_t* bytes, int32_t size, int32_t consumed) {
  position_ += consumed;
  return size <= 0 || passOn(size, bytes);
}

tresult WritingTransformStream::setTargetStream(IStream* target) {
  stream_ = RefPtr<IStream>(target);
  return kResultOk;
}

tresult WritingTransformStream::flush() {
  buffers_.finish = 1;
  buffers_.input = nullptr;
  buffers_.inputSize = 0;
  tresult last = kResultOk;
  for (;;) {
    int32_t consumed = 0;
    int32_t produced = 0;
    last = transformer_->transform(&buffers_, &consumed, &produced);
    clampCounts(buffers_, &consumed, &produced);
    if (produced <= 0) break;
    passOn(produced);
  }
  buffers_.finish = 0;
  bool failed = writeFailed_;
  writeFailed_ = false;
  return failed ? kResultFalse : last;
}

}  // namespace ryx

RYXTEXT_API IStream* CreateTransformStream(IStream* stream, IDataTransformer* transformer, bool direction) {
  // The ABI passes bool in the low byte of its register; only that counts.
  if (direction) {
    ryx::WritingTransformStream* result = ryx::WritingTransformStream::create(stream, transformer);
    return result ? static_cast<IStream*>(static_cast<ITransformStream*>(result)) : nullptr;
  }
  ryx::ReadingTransformStream* result = ryx::ReadingTransformStream::create(stream, transformer);
  return result ? static_cast<IStream*>(result) : nullptr;
}
