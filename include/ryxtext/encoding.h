// ryxtext encodings: the four-character encoding identifiers, the byte
// transformer contract shared by the text codecs, compressors and Base-N
// coders, and the text streamer that reads and writes a byte stream as text.
#ifndef RYXTEXT_ENCODING_H_
#define RYXTEXT_ENCODING_H_

#include <ryxtext/core.h>

// Four ASCII characters, the first in the most significant byte
// ('UTF8' is 0x55544638).
typedef uint32_t TextEncoding;

constexpr TextEncoding kEncodingUnknown = 0;            // no encoding given
constexpr TextEncoding kEncodingAscii = 0x41534349;     // 'ASCI', code page 20127
constexpr TextEncoding kEncodingLatin1 = 0x4C617431;    // 'Lat1', code page 28591
constexpr TextEncoding kEncodingAnsi = 0x414E5349;      // 'ANSI', code page 1252
constexpr TextEncoding kEncodingCp437 = 0x43343337;     // 'C437', code page 437
constexpr TextEncoding kEncodingMacRoman = 0x4D616352;  // 'MacR', code page 10000
constexpr TextEncoding kEncodingShiftJis = 0x534A4953;  // 'SJIS', code page 932
constexpr TextEncoding kEncodingUtf8 = 0x55544638;      // 'UTF8', code page 65001
constexpr TextEncoding kEncodingUtf16LE = 0x5531364C;   // 'U16L', code page 1200
constexpr TextEncoding kEncodingUtf16BE = 0x55313642;   // 'U16B', code page 1201
constexpr TextEncoding kEncodingSystem = 0x53797374;    // 'Syst', the system's own code page

// The record a transformer is handed for one transform call. The
// transformer reads it and never changes it.
// Thread safety: a plain record of one caller.
struct TransformBuffers {
  const uint8_t* input;  // bytes to consume
  uint8_t* output;       // space to fill
  uint32_t inputSize;    // bytes at input
  uint32_t outputSize;   // bytes of space at output
  uint8_t finish;        // nonzero when no further input will come
};

// A byte transformer: text codec, compressor or Base-N coder.
// Thread safety: one thread at a time; only the reference count is atomic.
struct IDataTransformer : IUnknown {
  // The caller presets both to 16384; the library's transformers set both to
  // 16384 and return kResultOk.
  virtual tresult getBufferSizes(int32_t* inputSize, int32_t* outputSize) = 0;
  // Begins a run. kResultOk means ready; anything else means the
  // transformer cannot be used.
  virtual tresult open(int32_t inputSize, int32_t outputSize) = 0;
  // Consumes bytes from buffers->input and writes bytes to buffers->output,
  // reporting both counts. The caller sets both counts to 0 first.
  virtual tresult transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) = 0;
  // Ends a run.
  virtual tresult close() = 0;
  // Restarts a run without releasing it.
  virtual void reset() = 0;

  static constexpr UID iid = {0xC4AE3CD7, 0x4343, 0x4A67, {0xAE, 0xEB, 0xDF, 0xC9, 0x75, 0x57, 0xF5, 0xC3}};
};

// ---- Text streamer ----

class String;  // ryxtext/strings.h

// The line-ending convention of a text streamer.
typedef int32_t LineFormat;
constexpr LineFormat kLineFormatNone = 0;  // no line end is written
constexpr LineFormat kLineFormatCRLF = 1;  // CR LF
constexpr LineFormat kLineFormatCR = 2;    // CR
constexpr LineFormat kLineFormatLF = 3;    // LF; any other value writes no line end

// Flags of CreateTextStreamer.
constexpr int32_t kSuppressByteOrderMark = 1;  // write no byte-order mark before the text

// Reads or writes a byte stream as text in one encoding. Reading and writing
// start lazily and independently, each once. Reading first looks at up to 3
// bytes for a byte-order mark (EF BB BF, FF FE or FE FF), which overrides
// the encoding given; with no mark and no encoding, text is read as
// Latin-1. Writing first writes the byte-order mark of the encoding ('UTF8',
// 'U16L', 'U16B'; none for the others) unless suppressed. Encodings other
// than 'Lat1', 'UTF8', 'U16L' and 'U16B' are written as ASCII ("?" for
// U+0080 and above) and read byte by byte. Malformed input reads as U+FFFD
// and reading goes on; characters above U+FFFF are read as surrogate pairs.
// Text written is complete at the stream once the streamer is released.
// When memory runs out for the codec at the start of reading, reading finds
// no input; at the start of writing, nothing is written and every write
// reports false. Raw code points never reach the stream.
// Thread safety: one thread at a time; only the reference count is atomic.
struct ITextStreamer : IUnknown {
  // The encoding given at creation, or the one named by a byte-order mark
  // met on reading ('Lat1' once reading started without either).
  virtual TextEncoding getEncoding() = 0;
  // The line format given at creation, or the line end that the last
  // readLine met.
  virtual LineFormat getLineFormat() = 0;
  // True once a read for the next character found no more input.
  virtual bool isEndOfStream() = 0;
  // Hands out the next UTF-16 unit in `*out`. False (and `*out` untouched)
  // when there is none: end of input, a null stream, or `out` null.
  virtual bool readChar(char16_t* out) = 0;
  // Reads up to and including the next line end (CR LF, CR or LF, which
  // sets getLineFormat) and puts the text before it into `*line` (emptied
  // first). True when at least one character, line end included, was
  // taken; false, with `*line` empty, when nothing was left. A last line
  // without a line end leaves the line format unchanged. A line whose text
  // could not be stored for lack of memory is taken but comes back empty.
  virtual bool readLine(String* line) = 0;
  // Writes one UTF-16 unit as a character (a surrogate unit alone is not
  // paired). False only when a full block went to the stream and the stream
  // took less (or there is no stream), or when writing could not start for
  // lack of memory.
  virtual bool writeChar(char16_t unit) = 0;
  // Writes the text of `*text` (null: none), a surrogate pair as one
  // character, then the line end of the line format if `appendLineEnd`.
  // False when the text ends in a high surrogate (nothing more is written),
  // when a block write of the text fell short or when writing could not
  // start for lack of memory; true otherwise. An empty
  // text without line end starts nothing.
  virtual bool writeLine(const String* text, bool appendLineEnd) = 0;
  // Writes the line end of the line format. Always true.
  virtual bool writeNewline() = 0;

  static constexpr UID iid = {0x30B1BA60, 0x08AB, 0x47D8, {0xAB, 0x93, 0x88, 0x85, 0x3F, 0x35, 0x8F, 0x90}};
};

// Creates a text streamer over `stream` (retained when not null; may be
// null, then nothing is read and writes have nowhere to go) in `encoding`
// (0: detect on reading, Latin-1 without a mark) with `lineFormat`; `flags`
// bit 0 is kSuppressByteOrderMark, other bits are ignored. Nothing is read
// or written at creation. Returns the streamer with one reference for the
// caller, or null when memory runs out.
RYXTEXT_API ITextStreamer* CreateTextStreamer(IStream* stream, TextEncoding encoding, LineFormat lineFormat,
                                              int32_t flags);

#endif  // RYXTEXT_ENCODING_H_
