#include "writers/rtf_writer.h"

#include "writers/document_output.h"
#include "writers/rtf_escaper.h"
#include "writers/rtf_formatter.h"

namespace ryx {

RtfWriter* RtfWriter::create() { return EscaperOwners::create<RtfWriter>(RtfEscaper::create()); }

tresult RtfWriter::open(IStream* stream, TextEncoding) {
  tresult opened = openOutput(stream, kEncodingAscii);
  if (opened != kResultOk) return opened;
  LineBuilder header;
  header.ascii("{\\rtf1\\ansi\\ansicpg1252");
  // A control word ends at the first character that is not a letter or a
  // digit: without a line end, a space keeps the text's first digits out
  // of the code page number.
  bool lineEnd = lineFormat() == kLineFormatCRLF || lineFormat() == kLineFormatCR || lineFormat() == kLineFormatLF;
  if (!lineEnd) header.unit(u' ');
  return emit(header, lineEnd);
}

tresult RtfWriter::close() {
  if (!isOpen()) return kResultOk;
  LineBuilder brace;
  brace.unit(u'}');
  FirstFailure result;
  result.keep(emit(brace, false));
  result.keep(closeOutput());
  return result.result();
}

IDocumentFormatter* RtfWriter::createFormatter() { return RtfFormatter::create(lineFormat()); }

}  // namespace ryx
