// RtfWriter: Rich Text Format, one group opened with the RTF header by open
// and closed by close, with RTF escaping and RTF formatters.
#ifndef RYXTEXT_WRITERS_RTF_WRITER_H_
#define RYXTEXT_WRITERS_RTF_WRITER_H_

#include <ryxtext/writers.h>

#include "xml/writer_family.h"

namespace ryx {

// Writes 7-bit ASCII whatever the encoding asked for: its escaper turns
// every character above 127 into a control word. Its depth never changes.
// Thread safety: one thread at a time; only the reference count is atomic.
class RtfWriter final : public MarkupWriter<IRtfWriter, MarkupOutput> {
 public:
  // A new closed writer with one reference; null when out of memory.
  static RtfWriter* create();

  tresult open(IStream* stream, TextEncoding encoding) override;
  tresult close() override;
  IDocumentFormatter* createFormatter() override;

 private:
  friend struct EscaperOwners;
  explicit RtfWriter(TextEscaper* escaper) : MarkupWriter(escaper) {}
  ~RtfWriter() override = default;
};

}  // namespace ryx

#endif  // RYXTEXT_WRITERS_RTF_WRITER_H_
