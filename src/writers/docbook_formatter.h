// DocBookFormatter: document elements as DocBook XML 4.2 markup.
#ifndef RYXTEXT_WRITERS_DOCBOOK_FORMATTER_H_
#define RYXTEXT_WRITERS_DOCBOOK_FORMATTER_H_

#include "writers/document_formatter.h"

namespace ryx {

// Renders every type but the rule, with an XmlEscaper (whose extended
// entity names the DocBook writer declares). A heading is a bridgehead
// rendered as sect1 to sect5, the values the DTD allows, its level clamped
// to them; a table without a caption is an informaltable, which needs no
// title.
// Thread safety: one thread at a time; only the reference count is atomic.
class DocBookFormatter final : public DocumentFormatter {
 public:
  static constexpr int32_t kHighestSection = 5;

  // A new formatter with one reference; null when out of memory.
  static DocBookFormatter* create(int32_t lineFormat);

 private:
  friend struct EscaperOwners;
  DocBookFormatter(int32_t lineFormat, TextEscaper* escaper) : DocumentFormatter(lineFormat, escaper) {}
  ~DocBookFormatter() override = default;

  tresult build(LineBuilder& out, const DocumentElement& element) override;
  void appendEscaped(LineBuilder& out, const String& text) override;
  void buildTable(LineBuilder& out, ITextTable* table);
};

}  // namespace ryx

#endif  // RYXTEXT_WRITERS_DOCBOOK_FORMATTER_H_
