#include "escaping/xml_entities.h"

#include <stdio.h>
#include <string.h>

#include "core/process_wide.h"

namespace ryx {
namespace {

// The text with line format 1: plain bytes, process-wide.
struct EntityDeclarations {
  EntityDeclarations() { length = formatXmlEntityDeclarations(kLineFormatCRLF, text); }
  char text[kXmlEntityDeclarationsCapacity];
  int32_t length;
};

const EntityDeclarations& declarations() {
  static ProcessWide<EntityDeclarations> instance;
  return *instance;
}

}  // namespace

int32_t formatXmlEntityDeclarations(LineFormat lineFormat, char* out) {
  const char* lineEnd = lineFormat == kLineFormatCRLF ? "\r\n" : lineFormat == kLineFormatCR ? "\r" : "\n";
  int32_t length = 0;
  for (const XmlEntity& entity : kXmlExtendedEntities) {
    // The code points are at most 4 digits, the names at most 5 letters:
    // every line fits its 32 bytes.
    length += snprintf(out + length, static_cast<size_t>(kXmlEntityDeclarationsCapacity - length),
                       "<!ENTITY %s \"&#%u;\">%s", entity.name, static_cast<unsigned>(entity.codePoint), lineEnd);
  }
  return length;
}

const char* xmlEntityDeclarations() { return declarations().text; }
int32_t xmlEntityDeclarationsLength() { return declarations().length; }

tresult appendXmlEntityDeclarations(String& out, LineFormat lineFormat) {
  char text[kXmlEntityDeclarationsCapacity];
  int32_t length = formatXmlEntityDeclarations(lineFormat, text);
  return out.appendCString(kEncodingAscii, text, length);
}

}  // namespace ryx
