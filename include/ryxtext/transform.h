// ryxtext transformation: the transform stream that runs an IDataTransformer
// between a caller's byte stream and whoever reads or writes the result.
#ifndef RYXTEXT_TRANSFORM_H_
#define RYXTEXT_TRANSFORM_H_

#include <ryxtext/core.h>
#include <ryxtext/encoding.h>

// The direction argument of CreateTransformStream (only its low byte counts).
constexpr bool kTransformStreamRead = false;  // read the transformer's output of what `stream` holds
constexpr bool kTransformStreamWrite = true;  // pass what is written through the transformer into `stream`

// Creates a transform stream over `stream` (not null) that runs
// `transformer`. Both are retained for the life of the result.
//
// Reading (kTransformStreamRead): `read` fills the caller's buffer with the
// transformer's output of the bytes read from `stream`, 16384 at a time;
// once `stream` reports its end (0 or less) the transformer sees `finish` on
// every later call, and `read` returns 0 when nothing more comes out.
// `write` and `seek` return -1, `tell` the bytes handed out so far,
// `isSeekable` false. The result answers IStream and IUnknown.
//
// Writing (kTransformStreamWrite): `write` passes the bytes through the
// transformer and writes its output to `stream`. It returns the bytes
// consumed, which is less than `size` when the transformer stops consuming
// or when `stream` takes fewer bytes than offered (the count up to the block
// that failed). The result also answers ITransformStream at the same
// pointer: `flush` drives the transformer to its end and writes what it
// produces, returning kResultOk, or kResultFalse when `stream` did not take
// every byte (or the transformer's failure code); `setTargetStream`
// replaces `stream`. Releasing the last reference flushes, closes the
// transformer and flushes `stream` when it is itself an ITransformStream,
// so chained writing streams complete in order. `read` and `seek` return
// -1, `tell` the bytes consumed so far.
//
// Returns the stream with one reference for the caller, or null when memory
// runs out, when `stream` or `transformer` is null, or when the
// transformer's `open` fails.
RYXTEXT_API IStream* CreateTransformStream(IStream* stream, IDataTransformer* transformer, bool direction);

#endif  // RYXTEXT_TRANSFORM_H_
