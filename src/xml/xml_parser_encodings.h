// The encodings the XML parser reads beyond Expat's own (UTF-8, UTF-16,
// ISO-8859-1, US-ASCII): the 8-bit code pages the library converts
// (windows-1252, IBM437, macintosh, Shift_JIS), fed to Expat's
// unknown-encoding handler from platform/code_page, and the usual aliases of
// every one of them, Expat's own included ("UTF8", "latin1", "cp1252").
#ifndef RYXTEXT_XML_XML_PARSER_ENCODINGS_H_
#define RYXTEXT_XML_XML_PARSER_ENCODINGS_H_

#include <expat.h>
#include <stdint.h>

namespace ryx {

// Expat's unknown-encoding handler: fills `info` for the encoding `name`
// (ASCII, compared without case) and returns XML_STATUS_OK, or
// XML_STATUS_ERROR for a name the library cannot read (Expat then fails
// with "unknown encoding"). Bytes the code page leaves undefined (0x81 in
// windows-1252) are invalid in the document. The tables are built from
// the code pages on every call (once per document); nothing is kept.
int fillXmlEncoding(void* unused, const XML_Char* name, XML_Encoding* info);

// When `block`, the first bytes of a document, starts with an XML
// declaration whose encoding is an alias of one Expat reads itself by
// another name ("UTF8", "latin1", "ascii"), the name Expat knows ("UTF-8",
// "ISO-8859-1", "US-ASCII"); null otherwise. Set before the first byte is
// parsed, it lets Expat's own decoder read the document (the
// unknown-encoding handler could not give it characters beyond U+FFFF).
const char* expatNameForDeclaredAlias(const char* block, int32_t size);

// How the bytes of a document declared in `name` make characters, for
// reading a tag in the input's own bytes: UTF-8, one byte a character, or
// Shift_JIS; kOther for UTF-16 and for names the parser does not read.
enum class XmlByteForm : uint8_t { kUtf8, kSingleByte, kShiftJis, kOther };
XmlByteForm byteFormOfEncoding(const char* name);

}  // namespace ryx

#endif  // RYXTEXT_XML_XML_PARSER_ENCODINGS_H_
