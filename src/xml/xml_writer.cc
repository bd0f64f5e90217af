// The creating functions of the plain text and XML writers, and the
// CreateXmlWriter export.
#include "xml/writer_family.h"

namespace ryx {

PlainTextWriter* PlainTextWriter::create() { return new (std::nothrow) PlainTextWriter; }

XmlWriter* XmlWriter::create(bool utf8Lines) {
  XmlWriter* writer = EscaperOwners::create<XmlWriter>(XmlEscaper::create(kXmlEscapeNumericExtended));
  if (writer) writer->allowUtf8Lines(utf8Lines);
  return writer;
}

}  // namespace ryx

RYXTEXT_API IXmlWriter* CreateXmlWriter() {
  ryx::XmlWriter* writer = ryx::XmlWriter::create();
  return writer ? static_cast<IXmlWriter*>(writer) : nullptr;
}
