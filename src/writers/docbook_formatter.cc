/*
 * Turns one document element at a time into DocBook markup. The base class's formatElement hands
 * build a fresh LineBuilder, build picks the tags by element type, and the base then stores the
 * result in the caller's string. Element text goes through appendElementText, which calls
 * appendEscaped here when the element asks for escaping. Nothing is remembered between elements,
 * so the caller has to pair the begin and end of a list.
 */
#include "writers/docbook_formatter.h"

#include "xml/xml_escaper.h"

namespace ryx {

DocBookFormatter* DocBookFormatter::create(int32_t lineFormat) {
  XmlEscaper* escaper = XmlEscaper::create();
  if (!escaper) return nullptr;
  DocBookFormatter* formatter = new (std::nothrow) DocBookFormatter(lineFormat, escaper);
  // The constructor would have taken over the escaper's reference; it did not run, so the
  // reference is given back here.
  if (!formatter) escaper->release();
  return formatter;
}

void DocBookFormatter::appendEscaped(LineBuilder& out, const String& text) {
  // The cast holds because create, which alone constructs a formatter, passes an XmlEscaper. The
  // limit is all of Unicode since the formatter does not know the output encoding;
  // DocumentOutput::emitTextWithin later replaces what that encoding cannot hold.
  static_cast<XmlEscaper*>(escaper())->appendEscaped(out, text, kHighestUnicode);
}

tresult DocBookFormatter::build(LineBuilder& out, const DocumentElement& element) {
  switch (element.type) {
    case kElementText:
      appendElementText(out, element);
      return kResultOk;
    case kElementLineBreak:
      appendLineEnd(out);
      return kResultOk;
    case kElementHeading: {
      // A level outside 1 to 5 takes the nearest end: 0 gives sect1, 9 gives sect5.
      int32_t level = element.number < 1 ? 1 : element.number > kHighestSection ? kHighestSection : element.number;
      out.ascii("<bridgehead renderas=\"sect");
      appendDecimal(out, level);
      out.ascii("\">");
      appendElementText(out, element);
      out.ascii("</bridgehead>");
      appendLineEnd(out);
      return kResultOk;
    }
    case kElementStyledText: {
      int32_t flags = element.number;
      if (flags & kStyleBold) out.ascii("<emphasis role=\"bold\">");
      if (flags & kStyleItalic) out.ascii("<emphasis role=\"italic\">");
      if (flags & kStyleUnderline) out.ascii("<emphasis role=\"underline\">");
      appendElementText(out, element);
      // The end tags are identical, so only their number matters, not their order: bold with
      // underline opens two emphasis elements and closes two.
      for (int32_t flag : {kStyleBold, kStyleItalic, kStyleUnderline}) {
        if (flags & flag) out.ascii("</emphasis>");
      }
      return kResultOk;
    }
    case kElementAnchor:
      out.ascii("<anchor id=\"");
      appendAttributeValue(out, element.target);
      out.ascii("\"/>");
      appendLineEnd(out);
      return kResultOk;
    case kElementAnchorLink:
    case kElementUrlLink: {
      bool anchor = element.type == kElementAnchorLink;
      out.ascii(anchor ? "<link linkend=\"" : "<ulink url=\"");
      appendAttributeValue(out, element.target);
      out.ascii("\">");
      appendElementText(out, element);
      out.ascii(anchor ? "</link>" : "</ulink>");
      return kResultOk;
    }
    case kElementParagraph:
      out.ascii("<para>");
      appendLineEnd(out);
      appendElementText(out, element);
      out.ascii("</para>");
      appendLineEnd(out);
      return kResultOk;
    case kElementListItem:
      out.ascii("<listitem>");
      appendElementText(out, element);
      out.ascii("</listitem>");
      appendLineEnd(out);
      return kResultOk;
    case kElementListBegin:
      // 0 is an ordered list, any other number an itemized one. The matching kElementListEnd must
      // carry the same kind of number, or the tags do not pair.
      out.ascii(element.number == 0 ? "<orderedlist>" : "<itemizedlist>");
      appendLineEnd(out);
      return kResultOk;
    case kElementListEnd:
      out.ascii(element.number == 0 ? "</orderedlist>" : "</itemizedlist>");
      appendLineEnd(out);
      return kResultOk;
    case kElementTable:
      buildTable(out, element.table);
      return kResultOk;
    case kElementTitle:
      out.ascii("<title>");
      appendElementText(out, element);
      out.ascii("</title>");
      appendLineEnd(out);
      return kResultOk;
    case kElementCodeListing:
      out.ascii("<programlisting>");
      appendLineEnd(out);
      appendElementText(out, element);
      out.ascii("</programlisting>");
      appendLineEnd(out);
      return kResultOk;
    default:
      // Nothing has been appended at this point; DocBookWriter::startSection counts on this result
      // to leave a heading out.
      return kInvalidArgument;
  }
}

void DocBookFormatter::buildTable(LineBuilder& out, ITextTable* table) {
  int32_t rows, columns;
  // Comes before getCaption because the table may be null. An empty table adds no markup, yet
  // build reports success.
  if (!tableSize(table, &rows, &columns)) return;
  const String& caption = table->getCaption();
  // Chosen once and used for both the start and the end tag, so the two agree.
  const char* element = caption.isEmpty() ? "informaltable" : "table";
  out.unit(u'<');
  out.ascii(element);
  out.unit(u'>');
  appendLineEnd(out);
  if (!caption.isEmpty()) {
    out.ascii("<title>");
    out.append(caption);
    out.ascii("</title>");
    appendLineEnd(out);
  }
  out.ascii("<tgroup cols=\"");
  appendDecimal(out, columns);
  out.ascii("\">");
  appendLineEnd(out);
  out.ascii("<tbody>");
  appendLineEnd(out);
  appendRows(out, table, rows, columns, {"<row>", "</row>", "<entry>", "</entry>"});
  out.ascii("</tbody>");
  appendLineEnd(out);
  out.ascii("</tgroup>");
  appendLineEnd(out);
  out.ascii("</");
  out.ascii(element);
  out.unit(u'>');
  appendLineEnd(out);
}

}  // namespace ryx
