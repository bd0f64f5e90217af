#include "writers/rtf_formatter.h"

#include "writers/rtf_escaper.h"

namespace ryx {

RtfFormatter* RtfFormatter::create(int32_t lineFormat) {
  RtfEscaper* escaper = RtfEscaper::create();
  if (!escaper) return nullptr;
  RtfFormatter* formatter = new (std::nothrow) RtfFormatter(lineFormat, escaper);
  if (!formatter) escaper->release();
  return formatter;
}

tresult RtfFormatter::build(MarkupBuilder& out, const DocumentElement& element) {
  switch (element.type) {
    case kElementText:
      appendElementText(out, element);
      return kResultOk;
    case kElementLineBreak:
      out.append("\\line");
      appendLineEnd(out);
      return kResultOk;
    case kElementHeading:
      out.append("\\par\\b ");
      appendElementText(out, element);
      out.append("\\b0\\par");
      appendLineEnd(out);
      return kResultOk;
    case kElementStyledText: {
      int32_t flags = element.number;
      if (flags & kStyleBold) out.append("\\b ");
      if (flags & kStyleItalic) out.append("\\i ");
      if (flags & kStyleUnderline) out.append("\\ul ");
      appendElementText(out, element);
      if (flags & kStyleUnderline) out.append("\\ulnone ");
      if (flags & kStyleItalic) out.append("\\i0 ");
      if (flags & kStyleBold) out.append("\\b0 ");
      return kResultOk;
    }
    case kElementTable:
      buildTable(out, element.table);
      return kResultOk;
    default:
      return kInvalidArgument;
  }
}

void RtfFormatter::buildRowDefinition(MarkupBuilder& out, int32_t columns) {
  out.append("\\trowd\\trautofit1");
  appendLineEnd(out);
  out.append("\\intbl");
  appendLineEnd(out);
  int64_t boundary = 0;
  for (int32_t column = 0; column < columns; ++column) {
    // Each boundary lies right of the one before, even when the columns
    // outnumber the twips.
    int64_t even = static_cast<int64_t>(kTextWidth) * (column + 1) / columns;
    boundary = even > boundary ? even : boundary + 1;
    out.append("\\cellx");
    out.appendNumber(boundary);
    appendLineEnd(out);
  }
}

void RtfFormatter::buildTable(MarkupBuilder& out, ITextTable* table) {
  int32_t rows, columns;
  if (!tableSize(table, &rows, &columns)) return;
  out.append(table->getCaption());
  out.append("\\par");
  appendLineEnd(out);
  for (int32_t row = 0; row < rows; ++row) {
    buildRowDefinition(out, columns);
    out.append(u'{');
    for (int32_t column = 0; column < columns; ++column) {
      out.append(cellContent(table, row, column));
      out.append("\\cell ");
    }
    out.append(u'}');
    appendLineEnd(out);
    out.append(u'{');
    buildRowDefinition(out, columns);
    out.append("\\row }");
    appendLineEnd(out);
  }
  out.append("\\pard");
  appendLineEnd(out);
}

}  // namespace ryx
