// ryxtext encodings: the four-character encoding identifiers and the byte
// transformer contract shared by the text codecs, compressors and Base-N
// coders.
#ifndef RYXTEXT_ENCODING_H_
#define RYXTEXT_ENCODING_H_

#include <ryxtext/core.h>

// Four ASCII characters, the first in the most significant byte
// ('UTF8' is 0x55544638).
typedef uint32_t TextEncoding;

constexpr TextEncoding kEncodingUnknown = 0;             // no encoding given
constexpr TextEncoding kEncodingAscii = 0x41534349;      // 'ASCI', code page 20127
constexpr TextEncoding kEncodingLatin1 = 0x4C617431;     // 'Lat1', code page 28591
constexpr TextEncoding kEncodingAnsi = 0x414E5349;       // 'ANSI', code page 1252
constexpr TextEncoding kEncodingCp437 = 0x43343337;      // 'C437', code page 437
constexpr TextEncoding kEncodingMacRoman = 0x4D616352;   // 'MacR', code page 10000
constexpr TextEncoding kEncodingShiftJis = 0x534A4953;   // 'SJIS', code page 932
constexpr TextEncoding kEncodingUtf8 = 0x55544638;       // 'UTF8', code page 65001
constexpr TextEncoding kEncodingUtf16LE = 0x5531364C;    // 'U16L', code page 1200
constexpr TextEncoding kEncodingUtf16BE = 0x55313642;    // 'U16B', code page 1201
constexpr TextEncoding kEncodingSystem = 0x53797374;     // 'Syst', the system's own code page

// The record a transformer is handed for one transform call. The
// transformer reads it and never changes it.
struct TransformBuffers {
  const uint8_t* input;  // bytes to consume
  uint8_t* output;       // space to fill
  uint32_t inputSize;    // bytes at input
  uint32_t outputSize;   // bytes of space at output
  uint8_t finish;        // nonzero when no further input will come
};

// A byte transformer: text codec, compressor or Base-N coder.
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

#endif  // RYXTEXT_ENCODING_H_
