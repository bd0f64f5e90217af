// The three formatters: the markup of each element type in each format,
// the types each refuses, the escaping of text and of attribute values, and
// tables read through their interfaces.
#include <gtest/gtest.h>
#include <ryxtext/caller_object.h>
#include <ryxtext/writers.h>

#include <memory>
#include <string>

#include "core/ref_ptr.h"
#include "support/string_values.h"
#include "writers/docbook_formatter.h"
#include "writers/html_formatter.h"
#include "writers/rtf_formatter.h"

namespace ryx {
namespace {

using testing_support::stringValue;
using testing_support::textOf;

// The failure traces print the value as a number: 0 for HTML, 1 for DocBook, 2 for RTF.
enum class Format { kHtml, kDocBook, kRtf };

// The create functions hand over a reference, which the RefPtr adopts and releases. The default
// line format is CRLF, which the expectations in kCases rely on; the table tests pass LF instead.
RefPtr<IDocumentFormatter> makeFormatter(Format format, int32_t lineFormat = kLineFormatCRLF) {
  IDocumentFormatter* formatter = nullptr;
  switch (format) {
    case Format::kHtml:
      formatter = HtmlFormatter::create(lineFormat);
      break;
    case Format::kDocBook:
      formatter = DocBookFormatter::create(lineFormat);
      break;
    case Format::kRtf:
      formatter = RtfFormatter::create(lineFormat);
      break;
  }
  EXPECT_NE(formatter, nullptr);
  return RefPtr<IDocumentFormatter>::adopt(formatter);
}

// The formatter's markup of `element`; the output is poisoned first so the
// test shows that formatElement replaced it.
std::u16string format(IDocumentFormatter* formatter, const DocumentElement& element, tresult expected = kResultOk) {
  String out = stringValue(u"poison");
  EXPECT_EQ(formatter->formatElement(out, &element), expected);
  return textOf(out);
}

// One element and its expected markup in the three formats. A null in any of the three columns
// means that the format refuses the type.
struct Case {
  const char* name;
  int32_t type;
  const char16_t* text;
  bool escape;
  // The heading level, the style bits or the list kind, depending on the type. It goes unused for
  // types that take a string parameter.
  int32_t number;
  // Must be set in each row whose type takes a string parameter, since makeElement then passes it
  // on; the other rows leave it null.
  const char16_t* target;
  const char16_t* html;
  const char16_t* docbook;
  const char16_t* rtf;  // null: refused
};

// An element carries either a string or a number beside its text, so the type decides which
// constructor is used and which field of the row counts.
DocumentElement makeElement(const Case& c) {
  if (DocumentElement::hasStringParameter(c.type))
    return DocumentElement(c.type, stringValue(c.text), c.escape, stringValue(c.target));
  return DocumentElement(c.type, stringValue(c.text), c.escape, c.number);
}

const Case kCases[] = {
    {"text escaped", kElementText, u"a<b & 'c'", true, 0, nullptr, u"a&lt;b &amp; &#39;c&#39;",
     u"a&lt;b &amp; &apos;c&apos;", u"a<b & 'c'"},
    {"text as markup", kElementText, u"<b>x</b>", false, 0, nullptr, u"<b>x</b>", u"<b>x</b>", u"<b>x</b>"},
    {"rtf specials", kElementText, u"{\\}\u00e9\u20ac\uFFFD", true, 0, nullptr, u"{\\}\u00e9&euro;\uFFFD",
     u"{\\}\u00e9&euro;\uFFFD", u"\\{\\\\\\}\\u233?\\u8364?\\u65533?"},
    {"rtf line ends and tab", kElementText, u"a\nb\r\nc\rd\te", true, 0, nullptr, u"a&#10;b&#13;&#10;c&#13;d&#9;e",
     u"a&#10;b&#13;&#10;c&#13;d&#9;e", u"a\\line b\\line c\\line d\\tab e"},
    {"line break", kElementLineBreak, u"", true, 0, nullptr, u"<br>\r\n", u"\r\n", u"\\line\r\n"},
    {"heading", kElementHeading, u"Intro", true, 2, nullptr, u"<h2>Intro</h2>\r\n",
     u"<bridgehead renderas=\"sect2\">Intro</bridgehead>\r\n", u"\\par\\b Intro\\b0\\par\r\n"},
    {"heading level 0", kElementHeading, u"H", true, 0, nullptr, u"<h1>H</h1>\r\n",
     u"<bridgehead renderas=\"sect1\">H</bridgehead>\r\n", u"\\par\\b H\\b0\\par\r\n"},
    {"heading level 3", kElementHeading, u"H", true, 3, nullptr, u"<h3>H</h3>\r\n",
     u"<bridgehead renderas=\"sect3\">H</bridgehead>\r\n", u"\\par\\b H\\b0\\par\r\n"},
    {"heading level 7 clamps", kElementHeading, u"H", true, 7, nullptr, u"<h6>H</h6>\r\n",
     u"<bridgehead renderas=\"sect5\">H</bridgehead>\r\n", u"\\par\\b H\\b0\\par\r\n"},
    {"heading level 242 clamps", kElementHeading, u"H", true, 242, nullptr, u"<h6>H</h6>\r\n",
     u"<bridgehead renderas=\"sect5\">H</bridgehead>\r\n", u"\\par\\b H\\b0\\par\r\n"},
    {"heading level -5 clamps", kElementHeading, u"H", true, -5, nullptr, u"<h1>H</h1>\r\n",
     u"<bridgehead renderas=\"sect1\">H</bridgehead>\r\n", u"\\par\\b H\\b0\\par\r\n"},
    {"styled 7", kElementStyledText, u"x", true, 7, nullptr, u"<b><i><u>x</u></i></b>",
     u"<emphasis role=\"bold\"><emphasis role=\"italic\"><emphasis "
     u"role=\"underline\">x</emphasis></emphasis></emphasis>",
     u"\\b \\i \\ul x\\ulnone \\i0 \\b0 "},
    {"styled 5", kElementStyledText, u"x", true, 5, nullptr, u"<b><u>x</u></b>",
     u"<emphasis role=\"bold\"><emphasis role=\"underline\">x</emphasis></emphasis>", u"\\b \\ul x\\ulnone \\b0 "},
    {"styled 0", kElementStyledText, u"x&", true, 0, nullptr, u"x&amp;", u"x&amp;", u"x&"},
    {"anchor", kElementAnchor, u"", true, 0, u"top", u"<a name=\"top\"></a>\r\n", u"<anchor id=\"top\"/>\r\n", nullptr},
    {"anchor link", kElementAnchorLink, u"Up", true, 0, u"top", u"<a href=\"#top\">Up</a>\r\n",
     u"<link linkend=\"top\">Up</link>", nullptr},
    {"url link", kElementUrlLink, u"t", true, 0, u"u", u"<a href=\"u\">t</a>\r\n", u"<ulink url=\"u\">t</ulink>",
     nullptr},
    {"url cannot leave its attribute", kElementUrlLink, u"t", true, 0, u"x\"><script>a&b'",
     u"<a href=\"x&quot;&gt;&lt;script&gt;a&amp;b&#39;\">t</a>\r\n",
     u"<ulink url=\"x&quot;&gt;&lt;script&gt;a&amp;b&#39;\">t</ulink>", nullptr},
    {"anchor name cannot leave its attribute", kElementAnchor, u"", true, 0, u"a\"<b",
     u"<a name=\"a&quot;&lt;b\"></a>\r\n", u"<anchor id=\"a&quot;&lt;b\"/>\r\n", nullptr},
    {"paragraph", kElementParagraph, u"p", true, 0, nullptr, u"<p>\r\np</p>\r\n", u"<para>\r\np</para>\r\n", nullptr},
    {"list item", kElementListItem, u"i", true, 0, nullptr, u"<li>i</li>\r\n", u"<listitem>i</listitem>\r\n", nullptr},
    {"list begin numbered", kElementListBegin, u"", true, 0, nullptr, u"<ol>\r\n", u"<orderedlist>\r\n", nullptr},
    {"list begin bulleted", kElementListBegin, u"", true, 5, nullptr, u"<ul>\r\n", u"<itemizedlist>\r\n", nullptr},
    {"list end numbered", kElementListEnd, u"", true, 0, nullptr, u"</ol>\r\n", u"</orderedlist>\r\n", nullptr},
    {"list end bulleted", kElementListEnd, u"", true, -1, nullptr, u"</ul>\r\n", u"</itemizedlist>\r\n", nullptr},
    {"rule", kElementRule, u"", true, 0, nullptr, u"<hr>\r\n", nullptr, nullptr},
    {"title", kElementTitle, u"T", true, 0, nullptr, nullptr, u"<title>T</title>\r\n", nullptr},
    {"code listing", kElementCodeListing, u"if (a<b) {}", true, 0, nullptr, nullptr,
     u"<programlisting>\r\nif (a&lt;b) {}</programlisting>\r\n", nullptr},
    {"unknown type", 13, u"x", true, 0, nullptr, nullptr, nullptr, nullptr},
    {"negative type", -1, u"x", true, 0, nullptr, nullptr, nullptr, nullptr},
};

// Runs each row through each format. One formatter serves all the rows of a format, so a refused
// element must not disturb the ones that follow it.
TEST(FormatterTest, ElementsInEachFormat) {
  struct Column {
    Format format;
    // A pointer to member picks the column of expected markup, so the loop below needs no switch
    // on the format. A new format needs a field in Case and an entry here.
    const char16_t* Case::*expected;
  } columns[] = {{Format::kHtml, &Case::html}, {Format::kDocBook, &Case::docbook}, {Format::kRtf, &Case::rtf}};
  for (const Column& column : columns) {
    RefPtr<IDocumentFormatter> formatter = makeFormatter(column.format);
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.name << " in format " << static_cast<int>(column.format));
      // Null here is not an empty result: an element that formats to nothing would be expected as
      // u"" with kResultOk.
      const char16_t* expected = c.*column.expected;
      DocumentElement element = makeElement(c);
      if (expected) {
        EXPECT_EQ(format(formatter.get(), element), expected);
      } else {
        // A refusal must also clear the output: format() fills it with "poison" first, so getting
        // u"" back shows that no old text is left for a caller to write by mistake.
        EXPECT_EQ(format(formatter.get(), element, kInvalidArgument), u"");
      }
    }
  }
}

// Every type with text that is already markup, in both XML formats with
// line feeds: which types carry the text, and where each puts a line end.
TEST(FormatterTest, EveryTypeWithMarkupTextInTheXmlFormats) {
  static const struct {
    int32_t type;
    int32_t number;
    const char16_t* html;  // null: refused
    const char16_t* docbook;
  } cases[] = {
      {kElementText, 0, u"<i>a</i>", u"<i>a</i>"},
      {kElementLineBreak, 0, u"<br>\n", u"\n"},
      {kElementHeading, 0, u"<h1><i>a</i></h1>\n", u"<bridgehead renderas=\"sect1\"><i>a</i></bridgehead>\n"},
      {kElementHeading, 3, u"<h3><i>a</i></h3>\n", u"<bridgehead renderas=\"sect3\"><i>a</i></bridgehead>\n"},
      {kElementStyledText, 0, u"<i>a</i>", u"<i>a</i>"},
      {kElementStyledText, 3, u"<b><i><i>a</i></i></b>",
       u"<emphasis role=\"bold\"><emphasis role=\"italic\"><i>a</i></emphasis></emphasis>"},
      {kElementAnchor, 0, u"<a name=\"t\"></a>\n", u"<anchor id=\"t\"/>\n"},
      {kElementAnchorLink, 0, u"<a href=\"#t\"><i>a</i></a>\n", u"<link linkend=\"t\"><i>a</i></link>"},
      {kElementUrlLink, 0, u"<a href=\"t\"><i>a</i></a>\n", u"<ulink url=\"t\"><i>a</i></ulink>"},
      {kElementParagraph, 0, u"<p>\n<i>a</i></p>\n", u"<para>\n<i>a</i></para>\n"},
      {kElementListItem, 0, u"<li><i>a</i></li>\n", u"<listitem><i>a</i></listitem>\n"},
      {kElementListBegin, 0, u"<ol>\n", u"<orderedlist>\n"},
      {kElementListBegin, 3, u"<ul>\n", u"<itemizedlist>\n"},
      {kElementListEnd, 0, u"</ol>\n", u"</orderedlist>\n"},
      {kElementListEnd, 3, u"</ul>\n", u"</itemizedlist>\n"},
      {kElementTable, 0, u"", u""},
      {kElementRule, 0, u"<hr>\n", nullptr},
      {kElementTitle, 0, nullptr, u"<title><i>a</i></title>\n"},
      {kElementCodeListing, 0, nullptr, u"<programlisting>\n<i>a</i></programlisting>\n"},
  };
  RefPtr<IDocumentFormatter> html = makeFormatter(Format::kHtml, kLineFormatLF);
  RefPtr<IDocumentFormatter> docbook = makeFormatter(Format::kDocBook, kLineFormatLF);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " number " << c.number);
    DocumentElement element = DocumentElement::hasStringParameter(c.type)
                                  ? DocumentElement(c.type, stringValue(u"<i>a</i>"), false, stringValue(u"t"))
                                  : DocumentElement(c.type, stringValue(u"<i>a</i>"), false, c.number);
    for (auto [formatter, expected] : {std::pair{html.get(), c.html}, std::pair{docbook.get(), c.docbook}}) {
      if (expected) {
        EXPECT_EQ(format(formatter, element), expected);
      } else {
        EXPECT_EQ(format(formatter, element, kInvalidArgument), u"");
      }
    }
  }
}

// Link targets and anchor names as attribute values: a caller's escaped URL
// passes unchanged, a raw one comes out valid, and nothing can leave the
// attribute or put into it what XML cannot hold.
TEST(FormatterTest, LinkTargetsBecomeValidAttributeValues) {
  static const struct {
    const char16_t* target;
    const char16_t* value;
  } cases[] = {
      {u"?a=1&b=2", u"?a=1&amp;b=2"},
      {u"?a=1&amp;b=2", u"?a=1&amp;b=2"},
      {u"&#38;&#x26;&lt;&nbsp;", u"&#38;&#x26;&lt;&nbsp;"},
      {u"&#0;&#xD800;&#x110000;&#;&#x;&#12a;", u"&amp;#0;&amp;#xD800;&amp;#x110000;&amp;#;&amp;#x;&amp;#12a;"},
      {u"&;&1a;&a b;&a&b;&", u"&amp;;&amp;1a;&amp;a b;&amp;a&b;&amp;"},
      {u"&\u00e9t\u00e9;", u"&\u00e9t\u00e9;"},
      {u"a\tb\nc\rd", u"a&#9;b&#10;c&#13;d"},
      {u"a\u0001b\u001fc\u007f", u"abc\u007f"},
      {u"x\xD800y\xDC00z\U0001F600", u"x\uFFFDy\uFFFDz\U0001F600"},
      {u"\xD800", u"\uFFFD"},
      {u"\uFFFE\uFFFFok", u"ok"},
      {u"\"<>'", u"&quot;&lt;&gt;&#39;"},
  };
  for (Format kind : {Format::kHtml, Format::kDocBook}) {
    RefPtr<IDocumentFormatter> formatter = makeFormatter(kind);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(kind) << " "
                                      << testing::PrintToString(std::u16string(c.target)));
      std::u16string value = c.value;
      std::u16string link =
          format(formatter.get(), DocumentElement(kElementUrlLink, stringValue(u"t"), true, stringValue(c.target)));
      std::u16string anchor =
          format(formatter.get(), DocumentElement(kElementAnchor, String(), true, stringValue(c.target)));
      if (kind == Format::kHtml) {
        EXPECT_EQ(link, u"<a href=\"" + value + u"\">t</a>\r\n");
        EXPECT_EQ(anchor, u"<a name=\"" + value + u"\"></a>\r\n");
      } else {
        EXPECT_EQ(link, u"<ulink url=\"" + value + u"\">t</ulink>");
        EXPECT_EQ(anchor, u"<anchor id=\"" + value + u"\"/>\r\n");
      }
    }
  }
}

TEST(FormatterTest, NullElementIsRefused) {
  for (Format f : {Format::kHtml, Format::kDocBook, Format::kRtf}) {
    RefPtr<IDocumentFormatter> formatter = makeFormatter(f);
    String out = stringValue(u"poison");
    // A null element is reported as an error and not dereferenced, and the output is emptied just
    // as for a refused type.
    EXPECT_EQ(formatter->formatElement(out, nullptr), kInvalidArgument);
    EXPECT_EQ(textOf(out), u"");
  }
}

// Only CRLF and CR have line ends of their own. LF, None and an unknown value such as 7 all give
// \n, so a formatter set to None still ends its lines.
TEST(FormatterTest, LineEndsFollowTheLineFormat) {
  static const struct {
    int32_t lineFormat;
    const char16_t* expected;
  } cases[] = {{kLineFormatCRLF, u"<br>\r\n"},
               {kLineFormatCR, u"<br>\r"},
               {kLineFormatLF, u"<br>\n"},
               {kLineFormatNone, u"<br>\n"},
               {7, u"<br>\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lineFormat);
    RefPtr<IDocumentFormatter> formatter = makeFormatter(Format::kHtml, c.lineFormat);
    EXPECT_EQ(format(formatter.get(), DocumentElement(kElementLineBreak)), c.expected);
  }
}

// The element's own text may be the output value: the markup is built apart.
TEST(FormatterTest, OutputMayBeTheElementsText) {
  RefPtr<IDocumentFormatter> formatter = makeFormatter(Format::kHtml);
  DocumentElement element(kElementParagraph, stringValue(u"a&b"));
  // The output and the element's text are the same object here. If formatElement cleared its
  // output before reading the text, the paragraph would come out empty instead of holding a&amp;b.
  EXPECT_EQ(formatter->formatElement(element.text, &element), kResultOk);
  EXPECT_EQ(textOf(element.text), u"<p>\r\na&amp;b</p>\r\n");
}

// Formatting into a value whose string is held elsewhere too leaves the
// other holder's text alone; formatting into a value held alone, again and
// again, gives each markup whole, longer or shorter than the last.
TEST(FormatterTest, OutputSharedOrReused) {
  RefPtr<IDocumentFormatter> formatter = makeFormatter(Format::kHtml);
  String kept = stringValue(u"a long text that the block of the string holds");
  // From here two values hold the same text, so writing into `out` in place could change `kept` as
  // well.
  String out = kept;
  // The temporary element lives until the end of this statement, long enough for the call. It is
  // gone when `out` is read below, so the result can't lean on the element's memory.
  EXPECT_EQ(formatter->formatElement(out, &*std::make_unique<DocumentElement>(kElementText, stringValue(u"x"))),
            kResultOk);
  EXPECT_EQ(textOf(out), u"x");
  EXPECT_EQ(textOf(kept), u"a long text that the block of the string holds");
  // The lengths go from long to one character, to none, and up again. A reused buffer that kept
  // its old length would show the tail of an earlier text, and the empty text would leave "b"
  // behind.
  static const char16_t* const texts[] = {u"a much longer text than the first one, with <markup>", u"b", u"", u"c&d"};
  static const char16_t* const expected[] = {u"a much longer text than the first one, with &lt;markup&gt;", u"b", u"",
                                             u"c&amp;d"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    DocumentElement element(kElementText, stringValue(texts[i]));
    EXPECT_EQ(formatter->formatElement(out, &element), kResultOk);
    EXPECT_EQ(textOf(out), expected[i]);
  }
}

// A table of 2 rows by 2 columns with caption T and the cells a, b, c, d.
RefPtr<ITextTable> makeTable(IDocumentFormatter* formatter, const char16_t* caption) {
  RefPtr<ITextTable> table = RefPtr<ITextTable>::adopt(formatter->createTable());
  EXPECT_TRUE(table);
  EXPECT_EQ(table->setSize(2, 2), kResultOk);
  // The caption element is local and dies when this function returns, while the table lives on, so
  // the table must have taken what it needs by then.
  DocumentElement captionElement(kElementText, stringValue(caption));
  EXPECT_EQ(table->setCaption(&captionElement), kResultOk);
  const char16_t* texts[2][2] = {{u"a", u"b"}, {u"c", u"d"}};
  for (int32_t row = 0; row < 2; ++row) {
    for (int32_t column = 0; column < 2; ++column) {
      DocumentElement cell(kElementText, stringValue(texts[row][column]));
      // The row and cell pointers are borrowed from the table; adopting them would release
      // references that this code doesn't own.
      EXPECT_EQ(table->getRow(row)->getCell(column)->setContent(&cell), kResultOk);
    }
  }
  return table;
}

// Compares whole tables, line ends included, so the formatters are made with LF. In RTF the row
// definition is written twice, before the cells and again in the group that ends with \row. With
// two columns the right edges are 8640 * 1 / 2 = 4320 and 8640 * 2 / 2 = 8640.
TEST(FormatterTest, Tables) {
  static const struct {
    Format format;
    const char16_t* caption;
    const char16_t* expected;
  } cases[] = {
      {Format::kHtml, u"T",
       u"<table>\n<caption>T</caption>\n<tr>\n<td>a</td>\n<td>b</td>\n</tr>\n<tr>\n<td>c</td>\n<td>d</td>\n</tr>\n"
       u"</table>\n"},
      {Format::kHtml, u"",
       u"<table>\n<tr>\n<td>a</td>\n<td>b</td>\n</tr>\n<tr>\n<td>c</td>\n<td>d</td>\n</tr>\n</table>\n"},
      {Format::kDocBook, u"T",
       u"<table>\n<title>T</title>\n<tgroup cols=\"2\">\n<tbody>\n<row>\n<entry>a</entry>\n<entry>b</entry>\n</row>\n"
       u"<row>\n<entry>c</entry>\n<entry>d</entry>\n</row>\n</tbody>\n</tgroup>\n</table>\n"},
      // DocBook's table needs a title; without a caption it is an informaltable.
      {Format::kDocBook, u"",
       u"<informaltable>\n<tgroup cols=\"2\">\n<tbody>\n<row>\n<entry>a</entry>\n<entry>b</entry>\n</row>\n"
       u"<row>\n<entry>c</entry>\n<entry>d</entry>\n</row>\n</tbody>\n</tgroup>\n</informaltable>\n"},
      // The caption ends the paragraph before the table, whose boundaries
      // split the 8640 twips of text width; \pard ends the table.
      {Format::kRtf, u"T",
       u"\\par\nT\\par\n"
       u"\\trowd\\trautofit1\n\\intbl\n\\cellx4320\n\\cellx8640\n{a\\cell b\\cell }\n"
       u"{\\trowd\\trautofit1\n\\intbl\n\\cellx4320\n\\cellx8640\n\\row }\n"
       u"\\trowd\\trautofit1\n\\intbl\n\\cellx4320\n\\cellx8640\n{c\\cell d\\cell }\n"
       u"{\\trowd\\trautofit1\n\\intbl\n\\cellx4320\n\\cellx8640\n\\row }\n"
       u"\\pard\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.format) << " caption " << (c.caption[0] ? "T" : "none"));
    RefPtr<IDocumentFormatter> formatter = makeFormatter(c.format, kLineFormatLF);
    // The formatter that creates the table also formats it, so the cells already hold markup of
    // the right format.
    RefPtr<ITextTable> table = makeTable(formatter.get(), c.caption);
    EXPECT_EQ(format(formatter.get(), DocumentElement(table.get())), c.expected);
  }
}

// A table without rows or without columns is valid input: formatting succeeds and gives no markup
// at all, not even an empty table element.
TEST(FormatterTest, EmptyTablesWriteNothing) {
  // setSize accepts these sizes, the negative one included, and the table then counts as empty.
  // The pairs 0 x 3 and 3 x 0 show that one missing dimension is enough.
  static const struct { int32_t rows, columns; } sizes[] = {{0, 0}, {0, 3}, {3, 0}, {-1, 2}};
  for (Format f : {Format::kHtml, Format::kDocBook, Format::kRtf}) {
    RefPtr<IDocumentFormatter> formatter = makeFormatter(f);
    // The cast picks the constructor that takes a table; a null table formats like an empty one
    // and is not an error, unlike a null element.
    EXPECT_EQ(format(formatter.get(), DocumentElement(static_cast<ITextTable*>(nullptr))), u"");
    for (const auto& size : sizes) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(f) << ": " << size.rows << " x " << size.columns);
      RefPtr<ITextTable> table = RefPtr<ITextTable>::adopt(formatter->createTable());
      ASSERT_TRUE(table);
      EXPECT_EQ(table->setSize(size.rows, size.columns), kResultOk);
      EXPECT_EQ(format(formatter.get(), DocumentElement(table.get())), u"");
    }
  }
}

// RTF gives each cell by its right edge, and the edges in a row have to increase. This covers an
// even split and a row with more columns than there are twips to share.
TEST(FormatterTest, RtfBoundariesKeepRisingWithManyColumns) {
  RefPtr<IDocumentFormatter> formatter = makeFormatter(Format::kRtf, kLineFormatLF);
  RefPtr<ITextTable> table = RefPtr<ITextTable>::adopt(formatter->createTable());
  ASSERT_EQ(table->setSize(1, 3), kResultOk);
  // No cell was given content, yet the row is written in full: only the size decides whether a
  // table is empty. The edges are 8640 * 1 / 3 = 2880, then 5760 and 8640.
  std::u16string rtf = format(formatter.get(), DocumentElement(table.get()));
  EXPECT_NE(rtf.find(u"\\cellx2880\n\\cellx5760\n\\cellx8640\n"), std::u16string::npos)
      << std::string(rtf.begin(), rtf.end());
  // More columns than twips: each boundary still lies right of the last.
  ASSERT_EQ(table->setSize(1, 9000), kResultOk);
  rtf = format(formatter.get(), DocumentElement(table.get()));
  // Each edge must lie at least one twip past the one before, so the edges run 1, 2, 3 and so on,
  // and go past 8640 instead of stopping there.
  EXPECT_NE(rtf.find(u"\\cellx8640\n\\cellx8641\n"), std::u16string::npos);
  // The last of the 9000 edges is therefore 9000, and the group with the cells starts right after
  // it.
  EXPECT_NE(rtf.find(u"\n\\cellx9000\n{"), std::u16string::npos);
}

// Styled cells carry the table's own format.
TEST(FormatterTest, CellContentIsMadeByTheTablesFormatter) {
  static const struct {
    Format format;
    const char16_t* expected;
  } cases[] = {{Format::kHtml, u"<b><i>x</i></b>"},
               {Format::kDocBook, u"<emphasis role=\"bold\"><emphasis role=\"italic\">x</emphasis></emphasis>"},
               {Format::kRtf, u"\\b \\i x\\i0 \\b0 "}};
  for (const auto& c : cases) {
    RefPtr<IDocumentFormatter> formatter = makeFormatter(c.format);
    RefPtr<ITextTable> table = RefPtr<ITextTable>::adopt(formatter->createTable());
    ASSERT_EQ(table->setSize(1, 1), kResultOk);
    // A borrowed pointer, good while the table holds the cell; the RefPtr above keeps the table
    // alive through the whole pass.
    ITextTableCell* cell = table->getRow(0)->getCell(0);
    // Fills the cell once beforehand, so the check below shows that setContent replaces the old
    // content and doesn't append to it.
    DocumentElement first(kElementStyledText, stringValue(u"first"), true, 1);
    ASSERT_EQ(cell->setContent(&first), kResultOk);
    DocumentElement styled(kElementStyledText, stringValue(u"x"), true, kStyleBold | kStyleItalic);
    EXPECT_EQ(cell->setContent(&styled), kResultOk);
    // The cell returns finished markup and not the plain text: the element was formatted when it
    // was set, by the formatter that made the table.
    EXPECT_EQ(textOf(cell->getContent()), c.expected);
    // A type the format refuses leaves the cell empty and says so.
    DocumentElement refused(kElementTitle + 5, stringValue(u"x"));
    // The cell held the bold italic "x" until now. A refused type must not leave that in place, so
    // a failed call still changes the cell.
    EXPECT_EQ(cell->setContent(&refused), kInvalidArgument);
    EXPECT_EQ(textOf(cell->getContent()), u"");
  }
}

// A caller's own table: two rows of two cells, whose first row and second
// cell of the second row the table cannot hand out (null).
class CallerTable final : public CallerObject<ITextTable> {
 public:
  class Cell final : public CallerObject<ITextTableCell> {
   public:
    explicit Cell(const char16_t* text) : content_(stringValue(text)) {}
    // The setters refuse because the caller fills this table itself; to format it, only the
    // getters are needed.
    tresult setContent(const DocumentElement*) override { return kNotImplemented; }
    // Returns a reference, so the text has to be a member that lives as long as the cell; a
    // temporary would dangle.
    const String& getContent() override { return content_; }

   private:
    String content_;
  };
  class Row final : public CallerObject<ITextTableRow> {
   public:
    // The formatter asks for index 1 too, since getSize reports two columns, and gets null for it.
    ITextTableCell* getCell(int32_t index) override { return index == 0 ? &cell_ : nullptr; }

   private:
    // The only cell with text, at row 1 and column 0; "kept" in the output shows that the nulls
    // around it don't stop the walk.
    Cell cell_{u"kept"};
  };

  tresult setSize(int32_t, int32_t) override { return kNotImplemented; }
  // Reports the full 2 x 2 grid although only one cell exists, so the formatter must check each
  // pointer and can't trust the size alone.
  void getSize(int32_t* rows, int32_t* columns) override {
    *rows = 2;
    *columns = 2;
  }
  tresult setCaption(const DocumentElement*) override { return kNotImplemented; }
  const String& getCaption() override { return caption_; }
  // Row 0 is null, so there is no row object to ask for its two cells.
  ITextTableRow* getRow(int32_t index) override { return index == 1 ? &row_ : nullptr; }

 private:
  // Never set, so the caption is empty: HTML writes no caption, and DocBook uses informaltable.
  String caption_;
  Row row_;
};

// A null row still gives a row with one empty cell for each column, and a null cell gives an empty
// cell. The grid keeps its shape, and "kept" stays in the first column of the second row.
TEST(FormatterTest, NullRowsAndCellsOfACallersTableReadAsEmpty) {
  static const struct {
    Format format;
    const char16_t* expected;
  } cases[] = {
      {Format::kHtml, u"<table>\n<tr>\n<td></td>\n<td></td>\n</tr>\n<tr>\n<td>kept</td>\n<td></td>\n</tr>\n</table>\n"},
      {Format::kDocBook,
       u"<informaltable>\n<tgroup cols=\"2\">\n<tbody>\n<row>\n<entry></entry>\n<entry></entry>\n</row>\n"
       u"<row>\n<entry>kept</entry>\n<entry></entry>\n</row>\n</tbody>\n</tgroup>\n</informaltable>\n"},
  };
  CallerTable table;  // outlives every use; its own reference is never released
  for (const auto& c : cases) {
    RefPtr<IDocumentFormatter> formatter = makeFormatter(c.format, kLineFormatLF);
    // Both formats read the same table object through its interface, though neither formatter
    // created it.
    EXPECT_EQ(format(formatter.get(), DocumentElement(&table)), c.expected);
  }
}

}  // namespace
}  // namespace ryx
