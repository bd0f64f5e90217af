#include "writers/docbook_formatter.h"

#include "escaping/xml_escaper.h"

namespace ryx {

DocBookFormatter* DocBookFormatter::create(int32_t lineFormat) {
  return EscaperOwners::create<DocBookFormatter>(XmlEscaper::create(), lineFormat);
}

void DocBookFormatter::appendEscaped(LineBuilder& out, const String& text) {
  // The cast holds because create, which alone constructs a formatter, passes an XmlEscaper. The
  // limit is all of Unicode since the formatter does not know the output encoding;
  // DocumentOutput::emitTextWithin later replaces what that encoding cannot hold.
  static_cast<XmlEscaper*>(escaper())->appendEscaped(out, text, kHighestUnicode);
}

namespace {

// Links are inline: no line end after them.
constexpr ElementMarkup kDocBookMarkup[] = {
    // type, open, openOther, afterTarget, close, parts
    {kElementText, "", nullptr, nullptr, "", kWithText},
    {kElementLineBreak, "", nullptr, nullptr, "", kBreakAfterClose},
    {kElementAnchor, "<anchor id=\"", nullptr, "\"/>", "", kBreakAfterClose},
    {kElementAnchorLink, "<link linkend=\"", nullptr, "\">", "</link>", kWithText},
    {kElementUrlLink, "<ulink url=\"", nullptr, "\">", "</ulink>", kWithText},
    {kElementParagraph, "<para>", nullptr, nullptr, "</para>", kBreakAfterOpen | kWithText | kBreakAfterClose},
    {kElementListItem, "<listitem>", nullptr, nullptr, "</listitem>", kWithText | kBreakAfterClose},
    {kElementListBegin, "<orderedlist>", "<itemizedlist>", nullptr, "", kBreakAfterClose},
    {kElementListEnd, "</orderedlist>", "</itemizedlist>", nullptr, "", kBreakAfterClose},
    {kElementTitle, "<title>", nullptr, nullptr, "</title>", kWithText | kBreakAfterClose},
    {kElementCodeListing, "<programlisting>", nullptr, nullptr, "</programlisting>",
     kBreakAfterOpen | kWithText | kBreakAfterClose},
};

}  // namespace

tresult DocBookFormatter::build(LineBuilder& out, const DocumentElement& element) {
  switch (element.type) {
    case kElementHeading: {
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
      for (int32_t flag : {kStyleBold, kStyleItalic, kStyleUnderline}) {
        if (flags & flag) out.ascii("</emphasis>");
      }
      return kResultOk;
    }
    case kElementTable:
      buildTable(out, element.table);
      return kResultOk;
    default:
      return appendMarkup(out, element, kDocBookMarkup);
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
