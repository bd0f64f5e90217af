#include "writers/html_formatter.h"

#include "xml/xml_escaper.h"

namespace ryx {

HtmlFormatter* HtmlFormatter::create(int32_t lineFormat) {
  XmlEscaper* escaper = XmlEscaper::create(kXmlEscapeNumericApostrophe);
  if (!escaper) return nullptr;
  HtmlFormatter* formatter = new (std::nothrow) HtmlFormatter(lineFormat, escaper);
  if (!formatter) escaper->release();
  return formatter;
}

tresult HtmlFormatter::build(MarkupBuilder& out, const DocumentElement& element) {
  switch (element.type) {
    case kElementText:
      appendElementText(out, element);
      return kResultOk;
    case kElementLineBreak:
      out.append("<br>");
      appendLineEnd(out);
      return kResultOk;
    case kElementHeading: {
      int32_t level = element.number < 1 ? 1 : element.number > kHighestHeading ? kHighestHeading : element.number;
      out.append("<h");
      out.appendNumber(level);
      out.append(u'>');
      appendElementText(out, element);
      out.append("</h");
      out.appendNumber(level);
      out.append(u'>');
      appendLineEnd(out);
      return kResultOk;
    }
    case kElementStyledText:
      if (element.number & kStyleBold) out.append("<b>");
      if (element.number & kStyleItalic) out.append("<i>");
      if (element.number & kStyleUnderline) out.append("<u>");
      appendElementText(out, element);
      if (element.number & kStyleUnderline) out.append("</u>");
      if (element.number & kStyleItalic) out.append("</i>");
      if (element.number & kStyleBold) out.append("</b>");
      return kResultOk;
    case kElementAnchor:
      // With its end tag: an open anchor would take in the text after it.
      out.append("<a name=\"");
      out.appendAttributeValue(element.target);
      out.append("\"></a>");
      appendLineEnd(out);
      return kResultOk;
    case kElementAnchorLink:
    case kElementUrlLink:
      out.append(element.type == kElementAnchorLink ? "<a href=\"#" : "<a href=\"");
      out.appendAttributeValue(element.target);
      out.append("\">");
      appendElementText(out, element);
      out.append("</a>");
      appendLineEnd(out);
      return kResultOk;
    case kElementParagraph:
      out.append("<p>");
      appendLineEnd(out);
      appendElementText(out, element);
      out.append("</p>");
      appendLineEnd(out);
      return kResultOk;
    case kElementListItem:
      out.append("<li>");
      appendElementText(out, element);
      out.append("</li>");
      appendLineEnd(out);
      return kResultOk;
    case kElementListBegin:
      out.append(element.number == 0 ? "<ol>" : "<ul>");
      appendLineEnd(out);
      return kResultOk;
    case kElementListEnd:
      out.append(element.number == 0 ? "</ol>" : "</ul>");
      appendLineEnd(out);
      return kResultOk;
    case kElementTable:
      buildTable(out, element.table);
      return kResultOk;
    case kElementRule:
      out.append("<hr>");
      appendLineEnd(out);
      return kResultOk;
    default:
      return kInvalidArgument;
  }
}

void HtmlFormatter::buildTable(MarkupBuilder& out, ITextTable* table) {
  int32_t rows, columns;
  if (!tableSize(table, &rows, &columns)) return;
  out.append("<table>");
  appendLineEnd(out);
  const String& caption = table->getCaption();
  if (!caption.isEmpty()) {
    out.append("<caption>");
    out.append(caption);
    out.append("</caption>");
    appendLineEnd(out);
  }
  for (int32_t row = 0; row < rows; ++row) {
    out.append("<tr>");
    appendLineEnd(out);
    for (int32_t column = 0; column < columns; ++column) {
      out.append("<td>");
      out.append(cellContent(table, row, column));
      out.append("</td>");
      appendLineEnd(out);
    }
    out.append("</tr>");
    appendLineEnd(out);
  }
  out.append("</table>");
  appendLineEnd(out);
}

}  // namespace ryx
