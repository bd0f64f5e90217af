// HtmlFormatter: document elements as HTML 4.01 Transitional markup.
#ifndef RYXTEXT_WRITERS_HTML_FORMATTER_H_
#define RYXTEXT_WRITERS_HTML_FORMATTER_H_

#include "writers/document_formatter.h"

namespace ryx {

// Renders every type but the title and the code listing. Text is escaped
// by an XmlEscaper that writes the apostrophe as a numeric reference (HTML
// 4.01 has no apos entity); heading levels are clamped to 1-6, the levels
// HTML has.
// Thread safety: one thread at a time; only the reference count is atomic.
class HtmlFormatter final : public DocumentFormatter {
 public:
  static constexpr int32_t kHighestHeading = 6;

  // A new formatter with one reference; null when out of memory.
  static HtmlFormatter* create(int32_t lineFormat);

 private:
  friend struct EscaperOwners;
  HtmlFormatter(int32_t lineFormat, TextEscaper* escaper) : DocumentFormatter(lineFormat, escaper) {}
  ~HtmlFormatter() override = default;

  tresult build(LineBuilder& out, const DocumentElement& element) override;
  void appendEscaped(LineBuilder& out, const String& text) override;
  void buildTable(LineBuilder& out, ITextTable* table);
};

}  // namespace ryx

#endif  // RYXTEXT_WRITERS_HTML_FORMATTER_H_
