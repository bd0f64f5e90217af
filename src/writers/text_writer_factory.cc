// The CreateTextWriter export: a writer of every kind, chosen by the
// identifier of the interface the caller wants.
#include <ryxtext/writers.h>

#include "writers/docbook_writer.h"
#include "writers/html_writer.h"
#include "writers/rtf_writer.h"
#include "xml/writer_family.h"

namespace ryx {
namespace {

// A new Writer as the ITextWriter of its Interface; null when out of memory.
template <class Writer, class Interface>
ITextWriter* createAs() {
  Writer* writer = Writer::create();
  return writer ? static_cast<Interface*>(writer) : nullptr;
}

// Compared in this order.
constexpr struct {
  const UID* iid;
  ITextWriter* (*create)();
} kWriterKinds[] = {
    {&ITextWriter::iid, createAs<PlainTextWriter, ITextWriter>},
    {&IXmlWriter::iid, createAs<XmlWriter, IXmlWriter>},
    {&IHtmlWriter::iid, createAs<HtmlWriter, IHtmlWriter>},
    {&IRtfWriter::iid, createAs<RtfWriter, IRtfWriter>},
    {&IDocBookWriter::iid, createAs<DocBookWriter, IDocBookWriter>},
};

}  // namespace
}  // namespace ryx

RYXTEXT_API ITextWriter* CreateTextWriter(const UID* iid) {
  if (!iid) return nullptr;
  for (const auto& kind : ryx::kWriterKinds) {
    if (*iid == *kind.iid) return kind.create();
  }
  return nullptr;
}
