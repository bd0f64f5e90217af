// The entity tables that the XML escaper writes and the XML parser declares,
// and the entity declaration text built from the extended table.
#ifndef RYXTEXT_ESCAPING_XML_ENTITIES_H_
#define RYXTEXT_ESCAPING_XML_ENTITIES_H_

#include <ryxtext/encoding.h>
#include <ryxtext/strings.h>
#include <stdint.h>

namespace ryx {

// One reference: "&" name ";" stands for the code point.
struct XmlEntity {
  uint16_t codePoint;
  const char* name;  // ASCII, without "&" and ";"
};

// Searched in list order (16 entries in all, so linear search is enough).
inline constexpr XmlEntity kXmlStandardEntities[] = {
    {34, "quot"}, {38, "amp"}, {39, "apos"}, {60, "lt"}, {62, "gt"},
};
inline constexpr XmlEntity kXmlControlReferences[] = {
    {10, "#10"},
    {13, "#13"},
    {9, "#9"},
};
// The names the parser defines in every document besides XML's own.
inline constexpr XmlEntity kXmlExtendedEntities[] = {
    {9, "tab"}, {10, "nl"}, {13, "cr"}, {160, "nbsp"}, {169, "copy"}, {174, "reg"}, {8364, "euro"}, {8482, "trade"},
};

// Bytes of the declaration text with the longest line end (CR LF), and its
// terminating NUL: 8 lines of at most 31 bytes.
inline constexpr int32_t kXmlEntityDeclarationsCapacity = 8 * 32 + 1;

// Writes the declaration of every extended entity, one line each in table
// order: <!ENTITY name "&#code;"> and the line end of `lineFormat` (1 CR LF,
// 2 CR, anything else LF), NUL-terminated. `out` holds at least
// kXmlEntityDeclarationsCapacity bytes. Returns the bytes before the NUL.
int32_t formatXmlEntityDeclarations(LineFormat lineFormat, char* out);

// The declaration text with line format 1, built once per process on first
// use (thread-safe) and then only read; NUL-terminated ASCII.
const char* xmlEntityDeclarations();
// Its length in bytes.
int32_t xmlEntityDeclarationsLength();

// Appends the declaration text with `lineFormat` to `out` (for a document
// type's internal subset). kResultOk or kOutOfMemory (out unchanged).
tresult appendXmlEntityDeclarations(String& out, LineFormat lineFormat);

}  // namespace ryx

#endif  // RYXTEXT_ESCAPING_XML_ENTITIES_H_
