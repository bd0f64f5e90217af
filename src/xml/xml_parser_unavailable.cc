// CreateXmlParser in a build without Expat (the Windows build when the
// target has none): there is no XML parser, and the export says so with
// null, as for any parser that cannot be made.
#include <ryxtext/xml.h>

RYXTEXT_API IXmlParser* CreateXmlParser(bool) { return nullptr; }
