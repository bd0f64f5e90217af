// The encoding table: for each TextEncoding its code page, XML name and
// byte-order mark, and the factories that choose its encoder and decoder.
#ifndef RYXTEXT_CODECS_TEXT_ENCODING_H_
#define RYXTEXT_CODECS_TEXT_ENCODING_H_

#include <ryxtext/encoding.h>

namespace ryx {

// The byte order of the UTF-16 codecs.
constexpr int32_t kByteOrderLittleEndian = 0;  // 'U16L'
constexpr int32_t kByteOrderBigEndian = 1;     // 'U16B'

// The code page of a table row; 0 for 'Syst' (the system's own code page)
// and for any value that is not in the table.
uint32_t codePageOf(TextEncoding encoding);

// The name an XML declaration gives the encoding ("US-ASCII", "ISO-8859-1",
// "UTF-8", "UTF-16"); null for every encoding without one.
const char* xmlEncodingNameOf(TextEncoding encoding);

// Whether the string object's 8-bit conversions accept the encoding: every
// table row but 'U16L' and 'U16B', plus 'Syst'.
bool isEightBitEncoding(TextEncoding encoding);

// The byte-order mark written before text in the encoding: sets `*size` to
// its length (0, 2 or 3) and returns its bytes (null when there is none).
const uint8_t* byteOrderMarkOf(TextEncoding encoding, int32_t* size);

// A new encoder (code points in, bytes out) for the encoding, with one
// reference for the caller; encodings other than 'Lat1', 'UTF8', 'U16L' and
// 'U16B' encode as ASCII. Null when memory runs out.
IDataTransformer* createTextEncoder(TextEncoding encoding);

// A new decoder (bytes in, code points out), with one reference for the
// caller; encodings other than 'UTF8', 'U16L' and 'U16B' decode byte by
// byte. Null when memory runs out.
IDataTransformer* createTextDecoder(TextEncoding encoding);

}  // namespace ryx

#endif  // RYXTEXT_CODECS_TEXT_ENCODING_H_
