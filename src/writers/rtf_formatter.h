// RtfFormatter: document elements as RTF control words and text.
#ifndef RYXTEXT_WRITERS_RTF_FORMATTER_H_
#define RYXTEXT_WRITERS_RTF_FORMATTER_H_

#include "writers/document_formatter.h"
#include "writers/rtf_escaper.h"

namespace ryx {

// Renders text, line breaks, headings (bold paragraphs, whatever the
// level), styled text and tables, with an RtfEscaper.
//
// A table is a paragraph of its own: the paragraph before it is ended with
// "\par", the caption (when there is one) is a paragraph of its own, so no
// text is lost, and "\pard" after the last row resets the paragraph, so
// that the text after the table does not stay inside it. The cell boundaries divide the page's
// text width (kTextWidth twips) evenly and add up from the left margin.
// Thread safety: one thread at a time; only the reference count is atomic.
class RtfFormatter final : public DocumentFormatter {
 public:
  // The text width of a US Letter page with RTF's default margins of
  // 1800 twips: 12240 - 2 * 1800.
  static constexpr int32_t kTextWidth = 8640;

  // A new formatter with one reference; null when out of memory.
  static RtfFormatter* create(int32_t lineFormat);

 private:
  friend struct EscaperOwners;
  RtfFormatter(int32_t lineFormat, TextEscaper* escaper) : DocumentFormatter(lineFormat, escaper) {}
  ~RtfFormatter() override = default;

  tresult build(LineBuilder& out, const DocumentElement& element) override;
  void appendEscaped(LineBuilder& out, const String& text) override { RtfEscaper::appendEscaped(out, text); }
  void buildTable(LineBuilder& out, ITextTable* table);
  void buildRowDefinition(LineBuilder& out, int32_t columns);
};

}  // namespace ryx

#endif  // RYXTEXT_WRITERS_RTF_FORMATTER_H_
