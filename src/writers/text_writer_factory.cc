// The CreateTextWriter export: a writer of every kind, chosen by the
// identifier of the interface the caller wants.
#include <ryxtext/writers.h>

#include "writers/docbook_writer.h"
#include "writers/html_writer.h"
#include "writers/rtf_writer.h"
#include "xml/writer_family.h"

// The identifier has to equal one of the five exactly. A null or unknown one gives null, and so
// does a writer that could not be made, so the caller cannot tell these apart. The result is typed
// ITextWriter whatever was asked for; a caller that wants the richer interface converts the
// pointer itself.
RYXTEXT_API ITextWriter* CreateTextWriter(const UID* iid) {
  using namespace ryx;
  if (!iid) return nullptr;
  if (*iid == ITextWriter::iid) {
    PlainTextWriter* writer = PlainTextWriter::create();
    return writer ? static_cast<ITextWriter*>(writer) : nullptr;
  }
  if (*iid == IXmlWriter::iid) {
    XmlWriter* writer = XmlWriter::create();
    return writer ? static_cast<IXmlWriter*>(writer) : nullptr;
  }
  if (*iid == IHtmlWriter::iid) {
    HtmlWriter* writer = HtmlWriter::create();
    return writer ? static_cast<IHtmlWriter*>(writer) : nullptr;
  }
  if (*iid == IRtfWriter::iid) {
    RtfWriter* writer = RtfWriter::create();
    return writer ? static_cast<IRtfWriter*>(writer) : nullptr;
  }
  if (*iid == IDocBookWriter::iid) {
    DocBookWriter* writer = DocBookWriter::create();
    return writer ? static_cast<IDocBookWriter*>(writer) : nullptr;
  }
  return nullptr;
}
