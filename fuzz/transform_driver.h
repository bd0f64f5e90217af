// Three ways of running a byte transformer over an input, for the fuzz
// targets of the Base-N decoders and the zlib inflater: direct transform
// calls with input and output in generator-chosen chunks, a reading
// transform stream over a MemoryStream that hands out small chunks, and a
// writing transform stream fed in small writes. Each checks the contract of
// the calls it makes; a target compares their outputs with a reference.
#ifndef RYXTEXT_FUZZ_TRANSFORM_DRIVER_H_
#define RYXTEXT_FUZZ_TRANSFORM_DRIVER_H_

#include <ryxtext/transform.h>

#include "fuzz_support.h"
#include "support/memory_stream.h"

namespace fuzz {

struct TransformRun {
  std::string output;
  bool failed = false;  // a call failed with nothing left to feed
};

// Direct calls. The counts start at 0 each call (the Base-N coders add to
// them); output space is never 0. A call that makes no progress gets more
// input, or once everything has been fed, one more call with room for any
// waiting group; without progress then the run ends.
inline TransformRun transformDirect(IDataTransformer* transformer, const std::string& input, Generator& generator,
                                    size_t outputLimit) {
  TransformRun run;
  FUZZ_CHECK(transformer->open(16384, 16384) == kResultOk);
  std::string pending;
  size_t fed = 0;
  std::vector<uint8_t> room;
  bool stalled = false;
  for (int calls = 0;; ++calls) {
    FUZZ_CHECK(calls < 100000);
    bool finish = fed == input.size();
    uint32_t space = chunkLength(generator);
    if (stalled && space < 64) space = 64;  // room for any group or character that waits
    room.assign(space + 16, 0xA5);
    TransformBuffers buffers = {reinterpret_cast<const uint8_t*>(pending.data()), room.data(),
                                static_cast<uint32_t>(pending.size()), space, static_cast<uint8_t>(finish)};
    int32_t consumed = 0, produced = 0;
    tresult result = transformer->transform(&buffers, &consumed, &produced);
    FUZZ_CHECK(result == kResultOk || result == kResultFalse);
    FUZZ_CHECK(consumed >= 0 && static_cast<size_t>(consumed) <= pending.size());
    FUZZ_CHECK(produced >= 0 && static_cast<uint32_t>(produced) <= space);
    for (uint32_t k = space; k < space + 16; ++k) FUZZ_CHECK(room[k] == 0xA5);
    run.output.append(reinterpret_cast<const char*>(room.data()), static_cast<size_t>(produced));
    pending.erase(0, static_cast<size_t>(consumed));
    if (run.output.size() > outputLimit) break;
    if (consumed > 0 || produced > 0) {
      stalled = false;
      continue;
    }
    if (!finish) {
      size_t n = chunkLength(generator);
      if (n > input.size() - fed) n = input.size() - fed;
      pending.append(input, fed, n);
      fed += n;
      continue;
    }
    if (!stalled && space < 64) {
      stalled = true;
      continue;
    }
    run.failed = result != kResultOk;
    break;
  }
  transformer->close();
  return run;
}

// A reading transform stream over `input`, read in generator-chosen sizes
// until a read returns 0 (the clean end) or -1 (the transformer failed).
// Every read stays within its size, a read that returns fewer bytes than
// asked is followed only by reads of 0 or -1, and after -1 every read
// returns -1. `*failed` (when given) tells whether the reads ended with -1.
// With `failAfter` >= 0 the source fails (-1) once it has handed out that
// many bytes, which the stream takes as the end of its input.
inline std::string readThrough(IDataTransformer* transformer, const std::string& input, Generator& generator,
                               size_t outputLimit, int64_t failAfter = -1, bool* failed = nullptr) {
  testing_support::MemoryStream* source = testing_support::MemoryStream::create(input);
  source->setMaxChunk(static_cast<int32_t>(generator.below(2) ? chunkLength(generator) : 0));
  source->setFailAfter(failAfter);
  IStream* stream = CreateTransformStream(source, transformer, kTransformStreamRead);
  FUZZ_CHECK(stream);
  FUZZ_CHECK(stream->write("x", 1) == -1);
  std::string output;
  std::vector<uint8_t> room;
  bool ended = false;  // a read returned fewer bytes than asked
  bool gotFailure = false;
  for (;;) {
    uint32_t size = chunkLength(generator);
    room.assign(size + 16, 0xA5);
    int32_t n = stream->read(room.data(), static_cast<int32_t>(size));
    FUZZ_CHECK(n >= -1 && n <= static_cast<int32_t>(size));
    for (uint32_t k = size; k < size + 16; ++k) FUZZ_CHECK(room[k] == 0xA5);
    if (n < 0) {
      gotFailure = true;
      FUZZ_CHECK(stream->read(room.data(), static_cast<int32_t>(size)) == -1);
      break;
    }
    // Fewer than asked only at the end (or failure): nothing comes after.
    if (ended) FUZZ_CHECK(n == 0);
    output.append(reinterpret_cast<const char*>(room.data()), static_cast<size_t>(n));
    FUZZ_CHECK(stream->tell() == static_cast<int64_t>(output.size()));
    if (n == 0 || output.size() > outputLimit) break;
    ended = static_cast<uint32_t>(n) < size;
  }
  stream->release();
  FUZZ_CHECK(source->references() == 1);
  source->release();
  if (failed) *failed = gotFailure;
  return output;
}

// A writing transform stream into a MemoryStream, fed in generator-chosen
// writes until one takes less than offered, then flushed and released.
// `*shortWrite` tells whether a write fell short, `*flushed` what flush
// returned.
inline std::string writeThrough(IDataTransformer* transformer, const std::string& input, Generator& generator,
                                bool* shortWrite, tresult* flushed) {
  testing_support::MemoryStream* target = testing_support::MemoryStream::create();
  IStream* stream = CreateTransformStream(target, transformer, kTransformStreamWrite);
  FUZZ_CHECK(stream);
  FUZZ_CHECK(stream->read(nullptr, 0) == -1);
  *shortWrite = false;
  for (size_t at = 0; at < input.size();) {
    size_t n = chunkLength(generator);
    if (n > input.size() - at) n = input.size() - at;
    int32_t taken = stream->write(input.data() + at, static_cast<int32_t>(n));
    FUZZ_CHECK(taken >= 0 && static_cast<size_t>(taken) <= n);
    if (static_cast<size_t>(taken) < n) {
      *shortWrite = true;
      break;
    }
    at += n;
  }
  void* flushable = nullptr;
  FUZZ_CHECK(stream->queryInterface(ITransformStream::iid, &flushable) == kResultOk && flushable == stream);
  *flushed = static_cast<ITransformStream*>(flushable)->flush();
  static_cast<ITransformStream*>(flushable)->release();
  stream->release();
  FUZZ_CHECK(target->references() == 1);
  std::string output = target->bytes();
  target->release();
  return output;
}

}  // namespace fuzz

#endif  // RYXTEXT_FUZZ_TRANSFORM_DRIVER_H_
