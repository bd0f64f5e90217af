#include "writers/docbook_formatter.h"

#include "xml/xml_escaper.h"

namespace ryx {

DocBookFormatter* DocBookFormatter::create(int32_t lineFormat) {
  XmlEscaper* escaper = XmlEscaper::create();
  if (!escaper) return nullptr;
  DocBookFormatter* formatter = new (std::nothrow) DocBookFormatter(lineFormat, escaper);
  if (!formatter) escaper->release();
  return formatter;
}

tresult DocBookFormatter::build(MarkupBuilder& out, const DocumentElement& element) {
  switch (element.type) {
    case kElementText:
      appendElementText(out, element);
      return kResultOk;
    case kElementLineBreak:
      appendLineEnd(out);
      return kResultOk;
    case kElementHeading: {
      int32_t level = element.number < 1 ? 1 : element.number > kHighestSection ? kHighestSection : element.number;
      out.append("<bridgehead renderas=\"sect");
      out.appendNumber(level);
      out.append("\">");
      appendElementText(out, element);
      out.append("</bridgehead>");
      appendLineEnd(out);
      return kResultOk;
    }
    case kElementStyledText: {
      int32_t flags = element.number;
      if (flags & kStyleBold) out.append("<emphasis role=\"bold\">");
      if (flags & kStyleItalic) out.append("<emphasis role=\"italic\">");
      if (flags & kStyleUnderline) out.append("<emphasis role=\"underline\">");
      appendElementText(out, element);
      for (int32_t flag : {kStyleBold, kStyleItalic, kStyleUnderline}) {
        if (flags & flag) out.append("</emphasis>");
      }
      return kResultOk;
    }
    case kElementAnchor:
      out.append("<anchor id=\"");
      out.appendAttributeValue(element.target);
      out.append("\"/>");
      appendLineEnd(out);
      return kResultOk;
    case kElementAnchorLink:
      out.append("<link linkend=\"");
      out.appendAttributeValue(element.target);
      out.append("\">");
      appendElementText(out, element);
      out.append("</link>");
      return kResultOk;
    case kElementUrlLink:
      out.append("<ulink url=\"");
      out.appendAttributeValue(element.target);
      out.append("\">");
      appendElementText(out, element);
      out.append("</ulink>");
      return kResultOk;
    case kElementParagraph:
      out.append("<para>");
      appendLineEnd(out);
      appendElementText(out, element);
      out.append("</para>");
      appendLineEnd(out);
      return kResultOk;
    case kElementListItem:
      out.append("<listitem>");
      appendElementText(out, element);
      out.append("</listitem>");
      appendLineEnd(out);
      return kResultOk;
    case kElementListBegin:
      out.append(element.number == 0 ? "<orderedlist>" : "<itemizedlist>");
      appendLineEnd(out);
      return kResultOk;
    case kElementListEnd:
      out.append(element.number == 0 ? "</orderedlist>" : "</itemizedlist>");
      appendLineEnd(out);
      return kResultOk;
    case kElementTable:
      buildTable(out, element.table);
      return kResultOk;
    case kElementTitle:
      out.append("<title>");
      appendElementText(out, element);
      out.append("</title>");
      appendLineEnd(out);
      return kResultOk;
    case kElementCodeListing:
      out.append("<programlisting>");
      appendLineEnd(out);
      appendElementText(out, element);
      out.append("</programlisting>");
      appendLineEnd(out);
      return kResultOk;
    default:
      return kInvalidArgument;
  }
}

void DocBookFormatter::buildTable(MarkupBuilder& out, ITextTable* table) {
  int32_t rows, columns;
  if (!tableSize(table, &rows, &columns)) return;
  const String& caption = table->getCaption();
  const char* element = caption.isEmpty() ? "informaltable" : "table";
  out.append(u'<');
  out.append(element);
  out.append(u'>');
  appendLineEnd(out);
  if (!caption.isEmpty()) {
    out.append("<title>");
    out.append(caption);
    out.append("</title>");
    appendLineEnd(out);
  }
  out.append("<tgroup cols=\"");
  out.appendNumber(columns);
  out.append("\">");
  appendLineEnd(out);
  out.append("<tbody>");
  appendLineEnd(out);
  for (int32_t row = 0; row < rows; ++row) {
    out.append("<row>");
    appendLineEnd(out);
    for (int32_t column = 0; column < columns; ++column) {
      out.append("<entry>");
      out.append(cellContent(table, row, column));
      out.append("</entry>");
      appendLineEnd(out);
    }
    out.append("</row>");
    appendLineEnd(out);
  }
  out.append("</tbody>");
  appendLineEnd(out);
  out.append("</tgroup>");
  appendLineEnd(out);
  out.append("</");
  out.append(element);
  out.append(u'>');
  appendLineEnd(out);
}

}  // namespace ryx
