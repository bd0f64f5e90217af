#include "writers/html_formatter.h"

#include "escaping/xml_escaper.h"

namespace ryx {

HtmlFormatter* HtmlFormatter::create(int32_t lineFormat) {
  return EscaperOwners::create<HtmlFormatter>(XmlEscaper::create(kXmlEscapeNumericApostrophe), lineFormat);
}

void HtmlFormatter::appendEscaped(LineBuilder& out, const String& text) {
  // The private constructor is reached only through create, which supplies an XmlEscaper, so the
  // cast is valid. No encoding limit is applied here; the writer's emitTextWithin handles that
  // when the markup is written.
  static_cast<XmlEscaper*>(escaper())->appendEscaped(out, text, kHighestUnicode);
}

namespace {

// An anchor is written with its end tag: an open one would take in the
// text after it.
constexpr ElementMarkup kHtmlMarkup[] = {
    // type, open, openOther, afterTarget, close, parts
    {kElementText, "", nullptr, nullptr, "", kWithText},
    {kElementLineBreak, "<br>", nullptr, nullptr, "", kBreakAfterClose},
    {kElementAnchor, "<a name=\"", nullptr, "\"></a>", "", kBreakAfterClose},
    {kElementAnchorLink, "<a href=\"#", nullptr, "\">", "</a>", kWithText | kBreakAfterClose},
    {kElementUrlLink, "<a href=\"", nullptr, "\">", "</a>", kWithText | kBreakAfterClose},
    {kElementParagraph, "<p>", nullptr, nullptr, "</p>", kBreakAfterOpen | kWithText | kBreakAfterClose},
    {kElementListItem, "<li>", nullptr, nullptr, "</li>", kWithText | kBreakAfterClose},
    {kElementListBegin, "<ol>", "<ul>", nullptr, "", kBreakAfterClose},
    {kElementListEnd, "</ol>", "</ul>", nullptr, "", kBreakAfterClose},
    {kElementRule, "<hr>", nullptr, nullptr, "", kBreakAfterClose},
};

}  // namespace

tresult HtmlFormatter::build(LineBuilder& out, const DocumentElement& element) {
  switch (element.type) {
    case kElementHeading: {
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
      if (element.number & kStyleUnderline) out.ascii("</u>");
      if (element.number & kStyleItalic) out.ascii("</i>");
      if (element.number & kStyleBold) out.ascii("</b>");
      return kResultOk;
    case kElementTable:
      buildTable(out, element.table);
      return kResultOk;
    default:
      return appendMarkup(out, element, kHtmlMarkup);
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
