// DocumentOutput: the output state of the HTML and DocBook writers, the XML
// family's with one addition: raw text (writeText, where a formatter's
// markup arrives) keeps every character in an encoding that cannot hold it,
// as a numeric character reference, as the tags and escaped text already
// do.
#ifndef RYXTEXT_WRITERS_DOCUMENT_OUTPUT_H_
#define RYXTEXT_WRITERS_DOCUMENT_OUTPUT_H_

#include "xml/writer_output.h"

namespace ryx {

// The result of an operation made of several writes, each of which is
// tried: the first failure, else kResultOk.
// Thread safety: a local of one call.
class FirstFailure {
 public:
  void keep(tresult result) {
    if (result_ == kResultOk && result != kResultOk) result_ = result;
  }
  tresult result() const { return result_; }

 private:
  tresult result_ = kResultOk;
};

// Thread safety: one thread at a time, as the writer that holds it.
class DocumentOutput : public XmlOutput {
 public:
  // The text unchanged but for the characters above the open encoding's
  // highest code point, each written as "&#" decimal ";" (a lone surrogate
  // as U+FFFD's), then a line end when asked. Results as emitText;
  // kOutOfMemory when the converted line could not be built.
  tresult emitTextWithin(const String& text, bool appendLineEnd);

 protected:
  explicit DocumentOutput(XmlEscaper* escaper) : XmlOutput(escaper) {}
  ~DocumentOutput() = default;
};

}  // namespace ryx

#endif  // RYXTEXT_WRITERS_DOCUMENT_OUTPUT_H_
