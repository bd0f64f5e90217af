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
// transformer's output of the bytes read from `stream`, which it reads in
// blocks of the transformer's input size (16384 for every transformer of
// the library); it returns fewer bytes than asked only at the end of the
// output or when the transformer fails. A read smaller than the
// transformer's smallest piece of output (a decoded character, a Base-N
// group) still gets its share: the rest is handed out by the next reads.
// Once `stream` reports its end (0 or less) the transformer sees `finish`
// on every later call, and `read` returns 0 when nothing more comes out.
// When a transform call fails (any result but kResultOk: corrupt or
// truncated compressed data, invalid Base-N text), the output made before
// the failure is handed out and every read after it returns -1, so that a
// damaged input is told apart from its clean end (0).
// `write` and `seek` return -1, `tell` the bytes handed out so far,
// `isSeekable` false. The result answers IStream and IUnknown.
//
// Writing (kTransformStreamWrite): `write` passes the bytes through the
// transformer and writes its output to `stream`. It returns the bytes
// consumed, which is less than `size` when the transformer stops consuming
// or when `stream` takes fewer bytes than offered (the count up to the block
// that failed; nothing is counted that did not reach `stream`). The result
// also answers ITransformStream at the same pointer: `flush` drives the
// transformer to its end and writes what it produces, returning kResultFalse
// when `stream` did not take every byte since the last flush, else the
// result of the transformer's last call (kResultOk for the library's
// transformers); `setTargetStream` replaces `stream` (null: later output
// has nowhere to go and counts as not taken). Releasing the last reference
// flushes, closes the transformer and flushes `stream` when it is itself an
// ITransformStream, so chained writing streams complete in order. `read`
// and `seek` return -1, `tell` the bytes consumed so far.
//
// Returns the stream with one reference for the caller, or null when memory
// runs out, when `stream` or `transformer` is null, or when the
// transformer's `open` fails.
RYXTEXT_API IStream* CreateTransformStream(IStream* stream, IDataTransformer* transformer, bool direction);

// --- Data transformers: zlib compression, Base-N coding, CRC-32 ---

// The mode argument of CreateDataTransformer.
constexpr int32_t kTransformDecode = 0;  // inflate, or characters to bytes
constexpr int32_t kTransformEncode = 1;  // deflate, or bytes to characters

// Class identifiers that CreateDataTransformer knows.
// zlib: encode makes a deflater, decode an inflater (zlib format by default,
// see IZlibSettings). Both answer IZlibSettings; the deflater also
// ICompressionLevel.
constexpr UID kZlibTransformerClass = {0x0F677662, 0xCDA7, 0x40B0, {0x95, 0x0A, 0x88, 0xB1, 0xBF, 0xFC, 0xC6, 0xFB}};
// RFC 4648 Base16, Base32 and Base64. Encoders write whole groups (2, 8 or 4
// characters, "=" padding after the last input once `finish` is set, no line
// breaks) and never write past outputSize; decoders skip CR, LF, tab and
// space, fold lower case for Base16 and Base32, decode an unpadded last group
// once `finish` is set, and fail (kResultFalse) on any other character
// outside the alphabet or on a group that carries no whole byte.
constexpr UID kBase16TransformerClass = {0xB460CAC2, 0xC56C, 0x47E7, {0xB4, 0xBD, 0x9C, 0x11, 0x4B, 0xE4, 0xF8, 0x72}};
constexpr UID kBase32TransformerClass = {0x6ED03060, 0xBC9E, 0x4E9D, {0x97, 0x7D, 0xFE, 0xE8, 0x80, 0xB5, 0x05, 0x41}};
constexpr UID kBase64TransformerClass = {0x16A5BE85, 0x5D6B, 0x47D0, {0xB9, 0xB6, 0x18, 0x4C, 0xA2, 0xB5, 0xF4, 0x10}};

// zlib settings of the deflater and inflater; they take effect at the next
// `open` of the transformer.
// Thread safety: as IDataTransformer.
struct IZlibSettings : IUnknown {
  // The largest window size zlib supports: always 15.
  virtual int32_t getMaxWindowBits() = 0;
  // Stores `bits` for the next open, with zlib's meaning: 8 to 15 for the
  // zlib format (header and Adler-32 trailer), -8 to -15 for raw deflate
  // data, 16 added for the gzip format and, when inflating, 32 added for
  // automatic detection of zlib or gzip. Always kResultOk; a value zlib
  // refuses makes that open fail (kResultFalse).
  virtual tresult setWindowBits(int32_t bits) = 0;

  static constexpr UID iid = {0xB64E6B9C, 0xB91B, 0x461F, {0xBE, 0x56, 0xFF, 0x0B, 0x2C, 0x9B, 0x09, 0x57}};
};

// The deflater's compression level.
// Thread safety: as IDataTransformer.
struct ICompressionLevel : IUnknown {
  // Stores `level` clamped to 0..1 (not above 0, or not a number, gives 0);
  // the next open uses zlib level round(level x 9), halves away from zero,
  // so 1.0 (the default) is 9. Always kResultOk.
  virtual tresult setCompressionLevel(float level) = 0;

  static constexpr UID iid = {0x68C45F1A, 0xE8C8, 0x4383, {0xA5, 0x0B, 0x72, 0x50, 0xFF, 0x0D, 0x68, 0x2B}};
};

// Creates the transformer of class `classId` for `mode`
// (kTransformEncode or kTransformDecode). A zlib transformer is created
// closed: `open` starts a run (kResultFalse when zlib refuses the settings
// or memory) and `close` ends it; releasing one that is still open ends the
// run too. A transform stream opens and closes its transformer itself.
// Returns it with one reference for the caller, or null when `classId` is
// null or unknown, `mode` is neither 0 nor 1, or memory runs out.
//
// The zlib transformers' `transform` copies the buffers into zlib's stream;
// the deflater flushes with Z_FINISH while `finish` is set (call it until it
// produces nothing) and returns kResultOk, or kResultFalse when it is not
// open or zlib cannot go on (as for more input after the stream end). The
// inflater returns kResultOk while inflate makes progress or has reached the
// stream end (after which it consumes nothing more), and kResultFalse for
// corrupt data, a missing dictionary, lack of memory, when not open, or
// when no progress is possible (so input that ends before the stream end
// fails once it is exhausted). The deflater's `close` returns deflateEnd's
// code: kResultOk, or zlib's negative Z_DATA_ERROR when the stream was not
// finished; the inflater's returns kResultOk. The Base-N coders add to the
// caller's consumed and produced counts (which also give where in input
// and output the call starts); the zlib transformers overwrite them. A
// Base-N decoder that failed fails every later call and does nothing; the
// Base-N coders' open, close and reset do nothing.
RYXTEXT_API IDataTransformer* CreateDataTransformer(const UID* classId, int32_t mode);

// The CRC-32 of zlib (reflected polynomial 0xEDB88320) of `length` bytes at
// `data`, continuing from `crc`: 0 starts a checksum, and passing one
// result to the next call gives the checksum of the concatenation. Returns
// 0 when `data` is null.
RYXTEXT_API uint32_t Crc32(const uint8_t* data, uint32_t length, uint32_t crc);

#endif  // RYXTEXT_TRANSFORM_H_
