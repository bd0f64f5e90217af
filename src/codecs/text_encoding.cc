/*
 * Answers questions about an encoding from one constant table and creates the codec objects for
 * it. The code page, the XML name and the eight-bit test all go through findRow, so a new row
 * reaches all three. The byte-order marks and the two factories have switches of their own, whose
 * default cases take the encodings not named there.
 */
#include "codecs/text_encoding.h"

#include "codecs/text_decoder.h"
#include "codecs/text_encoder.h"

namespace ryx {
namespace {

struct EncodingRow {
  TextEncoding encoding;
  uint32_t codePage;
  const char* xmlName;  // null when the encoding has none
};

// In the table's stored order; codePageOf searches it linearly.
constexpr EncodingRow kEncodingTable[] = {
    {kEncodingAscii, 20127, "US-ASCII"}, {kEncodingLatin1, 28591, "ISO-8859-1"}, {kEncodingAnsi, 1252, nullptr},
    {kEncodingCp437, 437, nullptr},      {kEncodingMacRoman, 10000, nullptr},    {kEncodingShiftJis, 932, nullptr},
    {kEncodingUtf8, 65001, "UTF-8"},     {kEncodingUtf16LE, 1200, "UTF-16"},     {kEncodingUtf16BE, 1201, "UTF-16"},
};

// The row belongs to the constant table, so the pointer stays valid; null means that the encoding
// has no row.
const EncodingRow* findRow(TextEncoding encoding) {
  for (const EncodingRow& row : kEncodingTable) {
    if (row.encoding == encoding) return &row;
  }
  return nullptr;
}

// The three marks are U+FEFF written in each encoding.
constexpr uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr uint8_t kUtf16LEMark[] = {0xFF, 0xFE};
constexpr uint8_t kUtf16BEMark[] = {0xFE, 0xFF};

}  // namespace

uint32_t codePageOf(TextEncoding encoding) {
  const EncodingRow* row = findRow(encoding);
  return row ? row->codePage : 0;
}

const char* xmlEncodingNameOf(TextEncoding encoding) {
  const EncodingRow* row = findRow(encoding);
  return row ? row->xmlName : nullptr;
}

// kEncodingSystem has no row, so it must be accepted before the lookup; the UTF-16 encodings have
// rows and must be refused before it.
bool isEightBitEncoding(TextEncoding encoding) {
  if (encoding == kEncodingSystem) return true;
  if (encoding == kEncodingUtf16LE || encoding == kEncodingUtf16BE) return false;
  return findRow(encoding) != nullptr;
}

// Every case writes *size, so it must not be null. The bytes returned are constants that the
// caller does not free.
const uint8_t* byteOrderMarkOf(TextEncoding encoding, int32_t* size) {
  switch (encoding) {
    case kEncodingUtf8:
      *size = 3;
      return kUtf8Mark;
    case kEncodingUtf16LE:
      *size = 2;
      return kUtf16LEMark;
    case kEncodingUtf16BE:
      *size = 2;
      return kUtf16BEMark;
    default:
      *size = 0;
      return nullptr;
  }
}

// The codec factories. Every encoding without a codec of its own ('ANSI',
// 'C437', 'MacR', 'SJIS', 'Syst', 0 and unknown values) encodes as ASCII and
// decodes byte by byte.

IDataTransformer* createTextEncoder(TextEncoding encoding) {
  TextEncoder* encoder;
  switch (encoding) {
    case kEncodingLatin1:
      encoder = Latin1Encoder::create();
      break;
    case kEncodingUtf8:
      encoder = Utf8Encoder::create();
      break;
    case kEncodingUtf16LE:
      encoder = Utf16Encoder::create(kByteOrderLittleEndian);
      break;
    case kEncodingUtf16BE:
      encoder = Utf16Encoder::create(kByteOrderBigEndian);
      break;
    // The create functions use the non-throwing new, so a failed allocation reaches the caller as
    // null from either factory.
    default:
      encoder = AsciiEncoder::create();
      break;
  }
  return encoder;
}

IDataTransformer* createTextDecoder(TextEncoding encoding) {
  TextDecoder* decoder;
  switch (encoding) {
    case kEncodingUtf8:
      decoder = Utf8Decoder::create();
      break;
    case kEncodingUtf16LE:
      decoder = Utf16Decoder::create(kByteOrderLittleEndian);
      break;
    case kEncodingUtf16BE:
      decoder = Utf16Decoder::create(kByteOrderBigEndian);
      break;
    // Latin-1 needs no case here, unlike in the encoder factory, because its byte values already
    // equal its code points.
    default:
      decoder = ByteDecoder::create();
      break;
  }
  return decoder;
}

}  // namespace ryx
