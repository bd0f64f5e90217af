/*
 * Turns one document element at a time into HTML markup. The base class's formatElement calls
 * build, which writes the tags for the element type and passes the text through appendElementText,
 * and from there to appendEscaped here when escaping is wanted. Elements are independent of each
 * other, so list begin and end tags match only if the caller sends both with the same kind of
 * number.
 */
#include "writers/html_formatter.h"

#include "xml/xml_escaper.h"

namespace ryx {

HtmlFormatter* HtmlFormatter::create(int32_t lineFormat) {
  XmlEscaper* escaper = XmlEscaper::create(kXmlEscapeNumericApostrophe);
  if (!escaper) return nullptr;
  HtmlFormatter* formatter = new (std::nothrow) HtmlFormatter(lineFormat, escaper);
  // Without a formatter nobody owns the escaper, so its one reference is released here.
  if (!formatter) escaper->release();
  return formatter;
}

void HtmlFormatter::appendEscaped(LineBuilder& out, const String& text) {
  // The private constructor is reached only through create, which supplies an XmlEscaper, so the
  // cast is valid. No encoding limit is applied here; the writer's emitTextWithin handles that
  // when the markup is written.
  static_cast<XmlEscaper*>(escaper())->appendEscaped(out, text, kHighestUnicode);
}

tresult HtmlFormatter::build(LineBuilder& out, const DocumentElement& element) {
  switch (element.type) {
    case kElementText:
      appendElementText(out, element);
      return kResultOk;
    case kElementLineBreak:
      out.ascii("<br>");
      appendLineEnd(out);
      return kResultOk;
    case kElementHeading: {
      // Clamped once and used in both tags, so they agree: -2 gives h1 and 8 gives h6.
      int32_t level = element.number < 1 ? 1 : element.number > kHighestHeading ? kHighestHeading : element.number;
      out.ascii("<h");
      appendDecimal(out, level);
      out.unit(u'>');
      appendElementText(out, element);
      out.ascii("</h");
      appendDecimal(out, level);
      out.unit(u'>');
      appendLineEnd(out);
      return kResultOk;
    }
    case kElementStyledText:
      if (element.number & kStyleBold) out.ascii("<b>");
      if (element.number & kStyleItalic) out.ascii("<i>");
      if (element.number & kStyleUnderline) out.ascii("<u>");
      appendElementText(out, element);
      // The end tags run in the reverse order of the start tags to keep the nesting proper: bold
      // with underline gives <b><u>text</u></b>.
      if (element.number & kStyleUnderline) out.ascii("</u>");
      if (element.number & kStyleItalic) out.ascii("</i>");
      if (element.number & kStyleBold) out.ascii("</b>");
      return kResultOk;
    case kElementAnchor:
      // With its end tag: an open anchor would take in the text after it.
      out.ascii("<a name=\"");
      appendAttributeValue(out, element.target);
      out.ascii("\"></a>");
      appendLineEnd(out);
      return kResultOk;
    case kElementAnchorLink:
    case kElementUrlLink:
      // An anchor link refers to a place in the same document, hence the "#": target "top" gives
      // href="#top", which finds the anchor written as name="top". A URL is used without it.
      out.ascii(element.type == kElementAnchorLink ? "<a href=\"#" : "<a href=\"");
      appendAttributeValue(out, element.target);
      out.ascii("\">");
      appendElementText(out, element);
      out.ascii("</a>");
      appendLineEnd(out);
      return kResultOk;
    case kElementParagraph:
      out.ascii("<p>");
      appendLineEnd(out);
      appendElementText(out, element);
      out.ascii("</p>");
      appendLineEnd(out);
      return kResultOk;
    case kElementListItem:
      out.ascii("<li>");
      appendElementText(out, element);
      out.ascii("</li>");
      appendLineEnd(out);
      return kResultOk;
    case kElementListBegin:
      // 0 is a numbered list, any other number a bulleted one.
      out.ascii(element.number == 0 ? "<ol>" : "<ul>");
      appendLineEnd(out);
      return kResultOk;
    case kElementListEnd:
      out.ascii(element.number == 0 ? "</ol>" : "</ul>");
      appendLineEnd(out);
      return kResultOk;
    case kElementTable:
      buildTable(out, element.table);
      return kResultOk;
    case kElementRule:
      out.ascii("<hr>");
      appendLineEnd(out);
      return kResultOk;
    default:
      // Reached before anything is appended, so a refused type leaves no partial markup.
      return kInvalidArgument;
  }
}

void HtmlFormatter::buildTable(LineBuilder& out, ITextTable* table) {
  int32_t rows, columns;
  // A null table ends here, before getCaption is called on it; build still returns kResultOk.
  if (!tableSize(table, &rows, &columns)) return;
  out.ascii("<table>");
  appendLineEnd(out);
  const String& caption = table->getCaption();
  // HTML allows a caption only directly after the table's start tag, so it precedes the rows.
  if (!caption.isEmpty()) {
    out.ascii("<caption>");
    out.append(caption);
    out.ascii("</caption>");
    appendLineEnd(out);
  }
  appendRows(out, table, rows, columns, {"<tr>", "</tr>", "<td>", "</td>"});
  out.ascii("</table>");
  appendLineEnd(out);
}

}  // namespace ryx
