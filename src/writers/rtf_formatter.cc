#include "writers/rtf_formatter.h"

#include "writers/rtf_escaper.h"

namespace ryx {

RtfFormatter* RtfFormatter::create(int32_t lineFormat) {
  return EscaperOwners::create<RtfFormatter>(RtfEscaper::create(), lineFormat);
}

namespace {

constexpr ElementMarkup kRtfMarkup[] = {
    // type, open, openOther, afterTarget, close, parts
    {kElementText, "", nullptr, nullptr, "", kWithText},
    {kElementLineBreak, "\\line", nullptr, nullptr, "", kBreakAfterClose},
    {kElementHeading, "\\par\\b ", nullptr, nullptr, "\\b0\\par", kWithText | kBreakAfterClose},
};

}  // namespace

tresult RtfFormatter::build(LineBuilder& out, const DocumentElement& element) {
  switch (element.type) {
    case kElementStyledText: {
      int32_t flags = element.number;
      if (flags & kStyleBold) out.ascii("\\b ");
      if (flags & kStyleItalic) out.ascii("\\i ");
      if (flags & kStyleUnderline) out.ascii("\\ul ");
      appendElementText(out, element);
      if (flags & kStyleUnderline) out.ascii("\\ulnone ");
      if (flags & kStyleItalic) out.ascii("\\i0 ");
      if (flags & kStyleBold) out.ascii("\\b0 ");
      return kResultOk;
    }
    case kElementTable:
      buildTable(out, element.table);
      return kResultOk;
    default:
      return appendMarkup(out, element, kRtfMarkup);
  }
}

void RtfFormatter::buildRowDefinition(LineBuilder& out, int32_t columns) {
  out.ascii("\\trowd\\trautofit1");
  appendLineEnd(out);
  out.ascii("\\intbl");
  appendLineEnd(out);
  int64_t boundary = 0;
  for (int32_t column = 0; column < columns; ++column) {
    // Each boundary lies right of the one before, even when the columns
    // outnumber the twips.
    int64_t even = static_cast<int64_t>(kTextWidth) * (column + 1) / columns;
    // Three columns give 2880, 5760 and 8640. With 10000 columns the first two even shares are 0
    // and 1, so the boundaries become 1 and 2 instead.
    boundary = even > boundary ? even : boundary + 1;
    out.ascii("\\cellx");
    appendDecimal(out, static_cast<uint32_t>(boundary));
    appendLineEnd(out);
  }
}

void RtfFormatter::buildTable(LineBuilder& out, ITextTable* table) {
  int32_t rows, columns;
  if (!tableSize(table, &rows, &columns)) return;
  // The paragraph before ends here, and the caption is one of its own.
  out.ascii("\\par");
  appendLineEnd(out);
  const String& caption = table->getCaption();
  if (!caption.isEmpty()) {
    out.append(caption);
    out.ascii("\\par");
    appendLineEnd(out);
  }
  for (int32_t row = 0; row < rows; ++row) {
    buildRowDefinition(out, columns);
    out.unit(u'{');
    for (int32_t column = 0; column < columns; ++column) {
      // Cells hold finished markup, so it goes in unescaped; escaping again would double its
      // backslashes.
      out.append(cellContent(table, row, column));
      out.ascii("\\cell ");
    }
    out.unit(u'}');
    appendLineEnd(out);
    out.unit(u'{');
    // The same definition is repeated in the group that ends the row with "\row".
    buildRowDefinition(out, columns);
    out.ascii("\\row }");
    appendLineEnd(out);
  }
  out.ascii("\\pard");
  appendLineEnd(out);
}

}  // namespace ryx
