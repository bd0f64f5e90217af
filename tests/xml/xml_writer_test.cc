#include <gtest/gtest.h>
#include <ryxtext/caller_object.h>

#include <random>
#include <string>
#include <vector>

#include "collections/string_dictionary.h"
#include "core/ref_ptr.h"
#include "support/memory_stream.h"
#include "support/nul_string.h"
#include "support/string_values.h"
#include "xml/writer_family.h"
#include "xmllint.h"

namespace ryx {
namespace {

using testing_support::MemoryStream;
using testing_support::stringValue;

constexpr const char* kBom = "\xEF\xBB\xBF";
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// adopt takes over the reference that create hands out instead of adding one, so the caller holds
// the only reference. The tests that later expect references() to be 1 rely on this.
RefPtr<MemoryStream> newStream(std::string_view content = {}) {
  return RefPtr<MemoryStream>::adopt(MemoryStream::create(content));
}

RefPtr<IXmlWriter> newWriter() {
  IXmlWriter* writer = CreateXmlWriter();
  // This is EXPECT and not ASSERT because an ASSERT can only return from a void function; a null
  // writer is recorded as a failure here and handed on.
  EXPECT_NE(writer, nullptr);
  return RefPtr<IXmlWriter>::adopt(writer);
}

// A dictionary with the (key, value) pairs, in order.
RefPtr<IStringDictionary> attributes(std::vector<std::pair<const char16_t*, const char16_t*>> pairs) {
  RefPtr<IStringDictionary> dictionary = RefPtr<IStringDictionary>::adopt(CreateStringDictionary());
  // Entries are appended, not replaced, so a repeated key stays in the dictionary twice. The
  // duplicate attribute tests need that.
  for (const auto& [key, value] : pairs) dictionary->appendEntry(stringValue(key), stringValue(value));
  return dictionary;
}

// The text after the UTF-8 byte-order mark and declaration.
std::string bodyOf(const std::string& bytes) {
  std::string prefix = std::string(kBom) + kDeclaration;
  EXPECT_EQ(bytes.substr(0, prefix.size()), prefix);
  // Needs at least the 43 bytes of mark and declaration: with fewer, the start lies past the end
  // and substr throws out_of_range.
  return bytes.substr(prefix.size());
}

// A writer open in UTF-8 over a fresh stream.
struct Open {
  // The stream is declared before the writer, so the writer is destroyed first, while the stream
  // it may still hold is alive.
  RefPtr<MemoryStream> stream = newStream();
  RefPtr<IXmlWriter> writer = newWriter();
  explicit Open(TextEncoding encoding = kEncodingUtf8, int32_t lineFormat = kLineFormatCRLF) {
    // The format must be set before open, since a change counts only from the next open and the
    // declaration already ends with it.
    writer->setLineFormat(lineFormat);
    EXPECT_EQ(writer->open(stream.get(), encoding), kResultOk);
  }
  // The bytes are read after close because text still in the writer's buffer reaches the stream
  // only then.
  std::string close() {
    EXPECT_EQ(writer->close(), kResultOk);
    return stream->bytes();
  }
};

TEST(XmlWriterTest, AnswersTheWriterInterfacesAtOnePointer) {
  RefPtr<IXmlWriter> writer = newWriter();
  static const UID* const answered[] = {&IXmlWriter::iid, &ITagWriter::iid, &IMarkupWriter::iid, &ITextWriter::iid};
  for (const UID* iid : answered) {
    void* out = nullptr;
    ASSERT_EQ(writer->queryInterface(*iid, &out), kResultOk);
    // One address answers for all four interfaces, so a caller can move between them by a plain
    // cast.
    EXPECT_EQ(out, static_cast<void*>(writer.get()));
    // A successful query adds a reference that the test has to give back, or the writer would
    // outlive its RefPtr.
    static_cast<IUnknown*>(out)->release();
  }
  void* unknown = nullptr;
  ASSERT_EQ(writer->queryInterface(IUnknown::iid, &unknown), kResultOk);
  // IUnknown is answered at another address than the writer interfaces, so identity has to be
  // compared through a query and not by the writer pointer.
  EXPECT_NE(unknown, static_cast<void*>(writer.get()));
  static_cast<IUnknown*>(unknown)->release();
  // Starts as its own address, which is not null, so the check below proves that the refused query
  // cleared it.
  void* other = &other;
  EXPECT_EQ(writer->queryInterface(IStringDictionary::iid, &other), kNoInterface);
  EXPECT_EQ(other, nullptr);
}

TEST(XmlWriterTest, OpenWritesTheDeclarationInEachEncoding) {
  // The byte strings carry explicit lengths because UTF-16 text is full of zero bytes that would
  // end a plain literal. The UTF-16 rows hold only the mark and the six characters up to the space
  // after xml, and encoding 0 gives the same bytes as UTF-16LE.
  static const struct {
    TextEncoding encoding;
    std::string bytes;
  } cases[] = {
      {0, std::string("\xFF\xFE", 2) + std::string("<\0?\0x\0m\0l\0 \0", 12)},
      {kEncodingUtf16LE, std::string("\xFF\xFE", 2) + std::string("<\0?\0x\0m\0l\0 \0", 12)},
      {kEncodingUtf16BE, std::string("\xFE\xFF", 2) + std::string("\0<\0?\0x\0m\0l\0 ", 12)},
      {kEncodingUtf8, std::string(kBom) + kDeclaration},
      {kEncodingLatin1, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"},
      {kEncodingAscii, "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    RefPtr<MemoryStream> stream = newStream();
    RefPtr<IXmlWriter> writer = newWriter();
    ASSERT_EQ(writer->open(stream.get(), c.encoding), kResultOk);
    ASSERT_EQ(writer->close(), kResultOk);
    // Only the row's own length is compared, since the UTF-16 rows stop short of the whole
    // declaration.
    EXPECT_EQ(stream->bytes().substr(0, c.bytes.size()), c.bytes);
    // A declaration alone is no document, so an empty element is appended as the root, in the byte
    // order of the case.
    testing_support::expectXmllintAccepts(
        stream->bytes() + (c.encoding == kEncodingUtf16BE                      ? std::string("\0<\0a\0/\0>", 8)
                           : c.encoding == kEncodingUtf16LE || c.encoding == 0 ? std::string("<\0a\0/\0>\0", 8)
                                                                               : std::string("<a/>")));
  }
  // Both byte orders declare UTF-16; the whole declaration of encoding 0.
  RefPtr<MemoryStream> stream = newStream();
  RefPtr<IXmlWriter> writer = newWriter();
  ASSERT_EQ(writer->open(stream.get(), 0), kResultOk);
  ASSERT_EQ(writer->close(), kResultOk);
  // The mark is written as U+FEFF in the text, so its bytes FF FE come out of the same copy as the
  // rest on a little-endian host.
  std::u16string expected = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n";
  EXPECT_EQ(stream->bytes(), std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 2));
}

TEST(XmlWriterTest, OpenRefusals) {
  RefPtr<MemoryStream> stream = newStream();
  RefPtr<IXmlWriter> writer = newWriter();
  EXPECT_EQ(writer->open(stream.get(), kEncodingAnsi), kInvalidArgument);
  EXPECT_EQ(writer->open(stream.get(), kEncodingShiftJis), kInvalidArgument);
  EXPECT_EQ(writer->open(nullptr, kEncodingUtf8), kInvalidArgument);
  // A refused open must leave the stream untouched, with neither mark nor declaration in it.
  EXPECT_EQ(stream->bytes(), "");
  EXPECT_EQ(writer->writeLine(stringValue(u"x")), kUnexpected);  // still closed
  ASSERT_EQ(writer->open(stream.get(), kEncodingUtf8), kResultOk);
  // A second open on an open writer is refused and does not disturb the first, which still closes
  // normally with one declaration.
  EXPECT_EQ(writer->open(stream.get(), kEncodingUtf8), kUnexpected);
  EXPECT_EQ(writer->close(), kResultOk);
  EXPECT_EQ(stream->bytes(), std::string(kBom) + kDeclaration);  // declared once
  EXPECT_EQ(writer->close(), kResultOk);                         // closed again: nothing more
  EXPECT_EQ(stream->references(), 1);                            // the writer let the stream go
}

TEST(XmlWriterTest, EveryWritingOperationIsRefusedWhileClosed) {
  RefPtr<IXmlWriter> writer = newWriter();
  RefPtr<MemoryStream> content = newStream("x");
  String a = stringValue(u"a");
  EXPECT_EQ(writer->writeLine(a), kUnexpected);
  EXPECT_EQ(writer->writeText(a, true), kUnexpected);
  EXPECT_EQ(writer->writeDocType(a, a, a, a), kUnexpected);
  EXPECT_EQ(writer->startElement(a, nullptr, false), kUnexpected);
  EXPECT_EQ(writer->endElement(a), kUnexpected);
  EXPECT_EQ(writer->writeElement(a, a), kUnexpected);
  EXPECT_EQ(writer->writeComment(a), kUnexpected);
  EXPECT_EQ(writer->writeCData(content.get(), 0), kUnexpected);
  // The refused startElement and endElement above must not have moved the depth.
  EXPECT_EQ(writer->getDepth(), 0);
  // The escaping slots work closed.
  String out;
  EXPECT_EQ(writer->escape(out, stringValue(u"<\u00a0")), kResultOk);
  EXPECT_EQ(testing_support::textOf(out), u"&lt;&#160;");
  // Unescaping knows the HTML name nbsp as well as numeric references: hexadecimal 41 is 65, the
  // letter A.
  EXPECT_EQ(writer->unescape(out, stringValue(u"&nbsp;&#x41;")), kResultOk);
  EXPECT_EQ(testing_support::textOf(out), u"\u00a0A");
  CString key;
  // The é, U+00E9, becomes decimal 233, although a UTF-8 writer puts the same character out as its
  // own two bytes.
  EXPECT_EQ(writer->escapeToCString(key, stringValue(u"\u00e9")), kResultOk);
  EXPECT_STREQ(key.text(), "&#233;");
}

TEST(XmlWriterTest, WritesIndentedTagsAndEscapedText) {
  Open w;
  ASSERT_EQ(w.writer->startElement(stringValue(u"a"), nullptr, false), kResultOk);
  EXPECT_EQ(w.writer->getDepth(), 1);
  ASSERT_EQ(w.writer->writeElement(stringValue(u"b"), stringValue(u"x<y")), kResultOk);
  // The dictionary is a temporary that lives to the end of this statement, long enough for the
  // call. The last argument true writes a self-closing tag, so the depth stays at 1.
  ASSERT_EQ(w.writer->startElement(stringValue(u"c"), attributes({{u"k", u"v"}}).get(), true), kResultOk);
  EXPECT_EQ(w.writer->getDepth(), 1);
  ASSERT_EQ(w.writer->writeLine(stringValue(u"5 > 3 & \u00a0\u20ac")), kResultOk);
  ASSERT_EQ(w.writer->endElement(stringValue(u"a")), kResultOk);
  EXPECT_EQ(w.writer->getDepth(), 0);
  std::string bytes = w.close();
  // Indentation is one tab for each level: b, c and the line sit at depth 1. The end tag lowers
  // the depth before it is written, so it lines up with its start tag.
  EXPECT_EQ(bodyOf(bytes), "<a>\r\n\t<b>x&lt;y</b>\r\n\t<c k=\"v\"/>\r\n\t5 &gt; 3 &amp; &#160;&#8364;\r\n</a>\r\n");
  testing_support::expectXmllintAccepts(bytes);
}

TEST(XmlWriterTest, AttributeValuesAreEscaped) {
  Open w;
  ASSERT_EQ(
      w.writer->startElement(stringValue(u"e"),
                             attributes({{u"a", u"\t\n\"<&'>"}, {u"b", u"x\u0001y"}, {u"c", u"\u00a9"}}).get(), true),
      kResultOk);
  std::string bytes = w.close();
  // Tab and line feed must be references, because a parser turns literal ones in an attribute
  // value into spaces. U+0001 is not allowed in XML 1.0 even as a reference, so it is dropped and
  // x and y close up. The © becomes a reference although UTF-8 could hold it.
  EXPECT_EQ(bodyOf(bytes), "<e a=\"&#9;&#10;&quot;&lt;&amp;&apos;&gt;\" b=\"xy\" c=\"&#169;\"/>\r\n");
  testing_support::expectXmllintAccepts(bytes);
}

TEST(XmlWriterTest, LongStartTagsWrapUnderTheFirstAttribute) {
  Open w;
  ASSERT_EQ(w.writer->startElement(stringValue(u"root"), nullptr, false), kResultOk);
  // Length 45 puts the limit between a and b: counting the tab as one, the line is 56 characters
  // long after a and 106 after b, so the break comes before c.
  std::u16string v(45, u'v');
  ASSERT_EQ(w.writer->startElement(stringValue(u"item"),
                                   attributes({{u"a", v.c_str()}, {u"b", v.c_str()}, {u"c", u"1"}, {u"d", u"2"}}).get(),
                                   true),
            kResultOk);
  ASSERT_EQ(w.writer->endElement(stringValue(u"root")), kResultOk);
  std::string bytes = w.close();
  std::string vs(45, 'v');
  // The line reaches 100 units after b; c and d follow on the next line,
  // indented by one tab and "item" plus one spaces. The last attribute
  // never wraps.
  EXPECT_EQ(bodyOf(bytes),
            "<root>\r\n\t<item a=\"" + vs + "\" b=\"" + vs + "\"\r\n\t      c=\"1\" d=\"2\"/>\r\n</root>\r\n");
  testing_support::expectXmllintAccepts(bytes);
}

TEST(XmlWriterTest, DocumentTypeDeclarations) {
  static const struct {
    const char16_t* name;
    const char16_t* publicId;
    const char16_t* systemId;
    const char16_t* subset;
    int32_t lineFormat;
    const char* written;
  } cases[] = {
      {u"html", u"", u"", u"", 1, "<!DOCTYPE html >\r\n"},
      {u"d", u"", u"d.dtd", u"", 1, "<!DOCTYPE d SYSTEM \"d.dtd\">\r\n"},
      {u"d", u"-//X//Y//EN", u"d.dtd", u"", 1, "<!DOCTYPE d PUBLIC \"-//X//Y//EN\"\r\n  \"d.dtd\">\r\n"},
      {u"d", u"", u"", u"<!ENTITY e \"x\">", 1, "<!DOCTYPE d  [\r\n<!ENTITY e \"x\">]>\r\n"},
      // The writer's own line end is "\n" for format 0, the streamer's none.
      {u"d", u"p", u"s", u"", 0, "<!DOCTYPE d PUBLIC \"p\"\n  \"s\">"},
      // Every PubidChar; a system identifier with '"' goes between apostrophes.
      {u"d", u"-'()+,./:=?;!*#@$_% aZ09\r\n", u"s", u"", 1,
       "<!DOCTYPE d PUBLIC \"-'()+,./:=?;!*#@$_% aZ09\r\n\"\r\n  \"s\">\r\n"},
      {u"d", u"", u"say \"x\".dtd", u"", 1, "<!DOCTYPE d SYSTEM 'say \"x\".dtd'>\r\n"},
      {u"d", u"p", u"it's.dtd", u"", 1, "<!DOCTYPE d PUBLIC \"p\"\r\n  \"it's.dtd\">\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.written);
    Open w(kEncodingUtf8, c.lineFormat);
    ASSERT_EQ(w.writer->writeDocType(stringValue(c.name), stringValue(c.publicId), stringValue(c.systemId),
                                     stringValue(c.subset)),
              kResultOk);
    // A root element, so that xmllint can judge the declaration too.
    const char* root = c.lineFormat == 0 ? "" : c.name[0] == 'h' ? "<html></html>\r\n" : "<d></d>\r\n";
    if (c.lineFormat != 0) {
      ASSERT_EQ(w.writer->writeElement(stringValue(c.name), String()), kResultOk);
    }
    std::string bytes = w.close();
    std::string declaration = c.lineFormat == 0 ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" : kDeclaration;
    EXPECT_EQ(bytes, std::string(kBom) + declaration + c.written + root);
    if (c.lineFormat != 0 && c.subset[0] == 0) testing_support::expectXmllintAccepts(bytes);
  }
}

// A name, a comment or a document type part that the open encoding cannot
// hold has no other form (references are read only in text and attribute
// values): the call fails as a failed write does and writes nothing of it.
TEST(XmlWriterTest, NamesAndCommentsTheEncodingCannotHoldAreRefused) {
  enum Call { kStart, kKey, kEnd, kElement, kDocTypeName, kSystemId, kSubset, kComment };
  static const struct {
    TextEncoding encoding;
    const char16_t* text;
  } encodings[] = {{kEncodingAscii, u"\u00e9t\u00e9"}, {kEncodingLatin1, u"\u65e5"}, {kEncodingLatin1, u"x\U00010000"}};
  for (const auto& e : encodings) {
    for (Call call : {kStart, kKey, kEnd, kElement, kDocTypeName, kSystemId, kSubset, kComment}) {
      SCOPED_TRACE(testing::Message() << e.encoding << " call " << call);
      Open w(e.encoding);
      String text = stringValue(e.text);
      tresult result = kResultOk;
      switch (call) {
        case kStart:
          result = w.writer->startElement(text, nullptr, false);
          break;
        case kKey:
          result = w.writer->startElement(stringValue(u"e"), attributes({{u"k", u"1"}, {e.text, u"2"}}).get(), false);
          break;
        case kEnd:
          result = w.writer->endElement(text);
          break;
        case kElement:
          result = w.writer->writeElement(text, stringValue(u"t"));
          break;
        case kDocTypeName:
          result = w.writer->writeDocType(text, String(), String(), String());
          break;
        case kSystemId:
          result = w.writer->writeDocType(stringValue(u"d"), String(), text, String());
          break;
        case kSubset:
          result = w.writer->writeDocType(stringValue(u"d"), String(), String(), text);
          break;
        case kComment:
          result = w.writer->writeComment(stringValue((std::u16string(u"a ") + e.text).c_str()));
          break;
      }
      EXPECT_EQ(result, kResultFalse);
      EXPECT_EQ(w.writer->getDepth(), 0);
      // The writer goes on; text keeps the character as a reference.
      ASSERT_EQ(w.writer->writeElement(stringValue(u"r"), text), kResultOk);
      std::string bytes = w.close();
      std::string body = bytes.substr(bytes.find('\n') + 1);
      EXPECT_EQ(body.substr(0, 3), "<r>");
      EXPECT_EQ(body.find('?'), std::string::npos) << body;
      testing_support::expectXmllintAccepts(bytes);
    }
  }
  // The same names in UTF-8 are written.
  Open u;
  const String name = stringValue(u"\u00e9t\u00e9\u65e5");
  EXPECT_EQ(u.writer->writeDocType(name, String(), name, String()), kResultOk);
  EXPECT_EQ(u.writer->startElement(name, attributes({{u"\u00e9", u"1"}}).get(), false), kResultOk);
  EXPECT_EQ(u.writer->writeComment(name), kResultOk);
  EXPECT_EQ(u.writer->writeElement(name, name), kResultOk);
  EXPECT_EQ(u.writer->endElement(name), kResultOk);
  EXPECT_EQ(bodyOf(u.close()),
            "<!DOCTYPE \u00e9t\u00e9\u65e5 SYSTEM \"\u00e9t\u00e9\u65e5\">\r\n<\u00e9t\u00e9\u65e5 \u00e9=\"1\">\r\n"
            "\t<!-- \u00e9t\u00e9\u65e5 -->\r\n\t<\u00e9t\u00e9\u65e5>\u00e9t\u00e9\u65e5</\u00e9t\u00e9\u65e5>\r\n"
            "</\u00e9t\u00e9\u65e5>\r\n");
}

// U+0000 inside a caller's text: dropped where the escaper drops it, and
// never the end of what is written.
TEST(XmlWriterTest, TextAfterANulIsWritten) {
  testing_support::NulString text(std::u16string(u"a\0<b\0", 5) + u"c");
  Open w;
  ASSERT_EQ(w.writer->startElement(stringValue(u"e"), attributes({{u"k", u"v"}}).get(), false), kResultOk);
  RefPtr<IStringDictionary> values = RefPtr<IStringDictionary>::adopt(CreateStringDictionary());
  values->appendEntry(stringValue(u"k"), text.value());
  ASSERT_EQ(w.writer->startElement(stringValue(u"f"), values.get(), true), kResultOk);
  ASSERT_EQ(w.writer->writeElement(stringValue(u"t"), text.value()), kResultOk);
  ASSERT_EQ(w.writer->writeLine(text.value()), kResultOk);
  ASSERT_EQ(w.writer->writeComment(text.value()), kResultOk);
  ASSERT_EQ(w.writer->endElement(stringValue(u"e")), kResultOk);
  std::string bytes = w.close();
  EXPECT_EQ(bodyOf(bytes),
            "<e k=\"v\">\r\n\t<f k=\"a&lt;bc\"/>\r\n\t<t>a&lt;bc</t>\r\n\ta&lt;bc\r\n\t<!-- a&lt;bc -->\r\n</e>\r\n");
  testing_support::expectXmllintAccepts(bytes);
  // A name holding U+0000 is no XML name, whatever comes before it.
  testing_support::NulString name(std::u16string(u"a\0b", 3));
  Open v;
  EXPECT_EQ(v.writer->startElement(name.value(), nullptr, true), kInvalidArgument);
  // Raw text is written whole, as it stands.
  ASSERT_EQ(v.writer->writeText(text.value(), false), kResultOk);
  EXPECT_EQ(bodyOf(v.close()), std::string("a\0<b\0c", 6));
}

// The scan of ASCII names (eight units at a time, or the first and last
// four) against the path that reads one code point at a time: a unit of
// each kind at every place of names from 1 to 20 units, and pairs across
// the 4- and 8-unit boundaries.
TEST(XmlWriterTest, NameScanAgreesWithTheCodePointPath) {
  static const std::u16string probes[] = {
      u"a",
      u"Z",
      u"_",
      u":",
      u"-",
      u".",
      u"0",
      u"9",
      u" ",
      u"<",
      u"/",
      u"@",
      u"[",
      u"`",
      u"{",
      u"\u007f",
      u"\u00b7",
      u"\u00c0",
      u"\u00d7",
      u"\u0300",
      u"\u2070",
      u"\uffff",
      std::u16string(u"\xd800\xdc00"),
      std::u16string(u"\xdb7f\xdfff"),
      std::u16string(u"\xdb80\xdc00"),
      std::u16string(u"\xd800"),
      std::u16string(u"\xdc00"),
      std::u16string(1, u'\0'),
  };
  int32_t accepted = 0;
  for (const std::u16string& probe : probes) {
    for (size_t length = probe.size(); length <= 20; ++length) {
      for (size_t place = 0; place + probe.size() <= length; ++place) {
        std::u16string name(length, u'n');
        name.replace(place, probe.size(), probe);
        const int32_t count = static_cast<int32_t>(name.size());
        bool scanned = isXmlName(name.data(), count);
        ASSERT_EQ(scanned, isXmlNameByCodePoint(name.data(), count))
            << "probe " << static_cast<unsigned>(probe[0]) << " length " << length << " place " << place;
        accepted += scanned;
      }
    }
  }
  // Both ways say yes and no (a name may not start with "-" or a digit).
  EXPECT_GT(accepted, 0);
  EXPECT_FALSE(isXmlName(u"-abcdefgh", 9));
  EXPECT_FALSE(isXmlName(u"abcdefg h", 9));
  EXPECT_TRUE(isXmlName(u"a.b-c_d:e9", 10));
}

// A tag or line whose longest form fits the writer's fixed line and one
// that takes a growing line (values of about 127 units are where they
// part) come out alike, wrapping included.
TEST(XmlWriterTest, LongAndShortTagsAreWrittenAlike) {
  for (size_t length = 100; length <= 160; ++length) {
    SCOPED_TRACE(length);
    std::u16string value(length, u'a');
    value[0] = u'"';
    value[length / 2] = u'<';
    value[length - 1] = u'&';
    const std::string escaped =
        "&quot;" + std::string(length / 2 - 1, 'a') + "&lt;" + std::string(length - length / 2 - 2, 'a') + "&amp;";
    Open w;
    ASSERT_EQ(w.writer->startElement(stringValue(u"e"), attributes({{u"k", value.c_str()}, {u"l", u"x"}}).get(), false),
              kResultOk);
    ASSERT_EQ(w.writer->writeElement(stringValue(u"t"), stringValue(value.c_str())), kResultOk);
    ASSERT_EQ(w.writer->writeLine(stringValue(value.c_str())), kResultOk);
    ASSERT_EQ(w.writer->endElement(stringValue(u"e")), kResultOk);
    EXPECT_EQ(bodyOf(w.close()),
              "<e k=\"" + escaped + "\"\r\n   l=\"x\">\r\n\t<t>" + escaped + "</t>\r\n\t" + escaped + "\r\n</e>\r\n");
  }
}

// The lines the tag writers build in UTF-8 for a UTF-8 streamer against
// the same lines built in UTF-16: the same bytes in the same stream writes
// and the same result of every call, on random documents whose names hold
// non-ASCII and pairs and whose text holds every unit escaping changes or
// drops, lone halves and NUL, in each line format, with lines that end a
// block anywhere, wrap, or outgrow the fixed lines, over streams that take
// writes in part or stop taking.
TEST(XmlWriterTest, Utf8LinesAgreeWithUtf16Lines) {
  static const std::u16string names[] = {u"a",
                                         u"item",
                                         u"x-y.z_9",
                                         u"ns:elementName",
                                         u"\u00e9t\u00e9",
                                         u"\u65e5\u672c",
                                         std::u16string(u"\xd800\xdc00q"),
                                         std::u16string(u"q\xdb7f\xdfff"),
                                         std::u16string(300, u'n')};
  static const std::u16string pieces[] = {u"plain text ",
                                          u"\"",
                                          u"&",
                                          u"'",
                                          u"<",
                                          u">",
                                          u"\t",
                                          u"\n",
                                          u"\r",
                                          u"\u0001",
                                          u"\u007f",
                                          u"\u00a0",
                                          u"\u00e9",
                                          u"\u20ac",
                                          u"\u2122",
                                          u"\u65e5",
                                          u"\ufffe",
                                          std::u16string(u"\xd83d\xde00"),
                                          std::u16string(u"\xd83d"),
                                          std::u16string(u"\xde00"),
                                          std::u16string(1, u'\0'),
                                          std::u16string(90, u'w')};
  std::mt19937 random(96);
  auto pick = [&](const auto& table) -> const std::u16string& {
    return table[random() % (sizeof table / sizeof table[0])];
  };
  auto text = [&] {
    std::u16string units;
    for (size_t n = random() % (random() % 8 == 0 ? 60 : 8); n > 0; --n) units += pick(pieces);
    return units;
  };
  for (int round = 0; round < 120; ++round) {
    const int32_t lineFormat = static_cast<int32_t>(random() % 4);
    const int32_t maxChunk = random() % 3 == 0 ? static_cast<int32_t>(1 + random() % 3000) : 0;
    const int64_t failAfter = random() % 4 == 0 ? static_cast<int64_t>(random() % 30000) : -1;
    SCOPED_TRACE(testing::Message() << "round " << round << " format " << lineFormat << " chunk " << maxChunk
                                    << " fail " << failAfter);
    struct Run {
      RefPtr<MemoryStream> stream = newStream();
      RefPtr<XmlWriter> writer;
      std::string results;
    } runs[2];
    for (int i = 0; i < 2; ++i) {
      Run& run = runs[i];
      run.writer = RefPtr<XmlWriter>::adopt(XmlWriter::create(i == 0));
      ASSERT_TRUE(run.writer);
      run.stream->setMaxChunk(maxChunk);
      run.stream->setFailAfter(failAfter);
      run.writer->setLineFormat(lineFormat);
      ASSERT_EQ(run.writer->open(run.stream.get(), kEncodingUtf8), kResultOk);
    }
    for (int call = 0, calls = static_cast<int>(20 + random() % 200); call < calls; ++call) {
      const uint32_t kind = random() % 6;
      const String name = stringValue(pick(names).c_str());
      const String value = stringValue(text().c_str());
      RefPtr<IStringDictionary> list = RefPtr<IStringDictionary>::adopt(CreateStringDictionary());
      for (size_t n = kind < 2 ? random() % 6 : 0, k = 0; k < n; ++k) {
        std::u16string key = pick(names) + static_cast<char16_t>(u'a' + k);
        list->appendEntry(stringValue(key.c_str()), stringValue(text().c_str()));
      }
      for (Run& run : runs) {
        tresult result = kResultOk;
        switch (kind) {
          case 0:
          case 1:
            result = run.writer->startElement(name, list.get(), kind == 1);
            break;
          case 2:
            result = run.writer->writeElement(name, value);
            break;
          case 3:
            result = run.writer->endElement(name);
            break;
          case 4:
            result = run.writer->writeLine(value);
            break;
          default:
            result = run.writer->writeComment(value);
            break;
        }
        run.results += std::to_string(result) + ",";
      }
    }
    for (Run& run : runs) run.results += std::to_string(run.writer->close());
    EXPECT_EQ(runs[0].results, runs[1].results);
    ASSERT_EQ(runs[0].stream->bytes(), runs[1].stream->bytes());
  }
}

TEST(XmlWriterTest, RefusesWhatWouldChangeTheStructure) {
  static const char16_t* const badNames[] = {u"", u"a b", u"1a", u"a>b", u"a\"", u"-x", u"a/"};
  Open w;
  for (const char16_t* name : badNames) {
    SCOPED_TRACE(std::u16string(name).size());
    String bad = stringValue(name);
    EXPECT_EQ(w.writer->startElement(bad, nullptr, false), kInvalidArgument);
    EXPECT_EQ(w.writer->endElement(bad), kInvalidArgument);
    EXPECT_EQ(w.writer->writeElement(bad, stringValue(u"t")), kInvalidArgument);
    EXPECT_EQ(w.writer->writeDocType(bad, String(), String(), String()), kInvalidArgument);
    EXPECT_EQ(w.writer->startElement(stringValue(u"e"),
                                     attributes({{u"ok", u"1"}, {name[0] ? name : u" ", u"2"}}).get(), true),
              kInvalidArgument);
  }
  EXPECT_EQ(w.writer->startElement(stringValue(u"e"), attributes({{u"k", u"1"}, {u"k", u"2"}}).get(), true),
            kInvalidArgument);
  // Many attributes take the sorted check.
  std::vector<std::u16string> keys;
  for (int i = 0; i < 40; ++i) {
    char16_t key[] = {u'k', static_cast<char16_t>(u'a' + i % 26), static_cast<char16_t>(u'a' + i / 26), 0};
    keys.emplace_back(key);
  }
  std::vector<std::pair<const char16_t*, const char16_t*>> many;
  for (const auto& k : keys) many.emplace_back(k.c_str(), u"v");
  EXPECT_EQ(w.writer->startElement(stringValue(u"e"), attributes(many).get(), true), kResultOk);
  many.emplace_back(keys[17].c_str(), u"again");
  EXPECT_EQ(w.writer->startElement(stringValue(u"e"), attributes(many).get(), true), kInvalidArgument);
  // A public identifier holds only PubidChar; a system identifier any
  // character XML allows but not both quotation marks.
  static const struct {
    const char16_t* publicId;
    const char16_t* systemId;
  } badIds[] = {
      {u"a\"b", u"s"},
      {u"-//A<B>//EN", u"s"},
      {u"-//A{}//EN", u"s"},
      {u"-//\u00e9//EN", u"s"},
      {u"-//A\tB//EN", u"s"},
      {u"-//A&B//EN", u"s"},
      {u"", u"a\"'b"},
      {u"p", u"x\u0001"},
      {u"", u"x\xD800"},
      {u"", u"\uFFFE"},
      // XML has no public identifier without a system identifier.
      {u"-//X//Y//EN", u""},
  };
  for (const auto& id : badIds) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(id.publicId) + u"|" + id.systemId));
    EXPECT_EQ(w.writer->writeDocType(stringValue(u"d"), stringValue(id.publicId), stringValue(id.systemId), String()),
              kInvalidArgument);
  }
  EXPECT_EQ(w.writer->getDepth(), 0);
  std::string bytes = w.close();
  EXPECT_EQ(bodyOf(bytes).find("again"), std::string::npos);
  // Names XML allows beyond ASCII, with a colon and a pair.
  Open v;
  ASSERT_EQ(
      v.writer->startElement(stringValue(u"x:\u00e9l\u00e9ment-1.\U00010000"),
                             attributes({{u"xmlns:x", u"urn:x"}, {u"_a", u"1"}, {u"xml:lang", u"fr"}}).get(), true),
      kResultOk);
  testing_support::expectXmllintAccepts(v.close());
}

TEST(XmlWriterTest, CommentsStayWellFormed) {
  // XML forbids two hyphens in a row inside a comment, so a space goes between neighbours: three
  // hyphens become "- - -". A hyphen at the end needs no more than the space the writer puts
  // before the closing mark.
  static const struct {
    const char16_t* text;
    const char* written;
  } cases[] = {
      {u"plain", "<!-- plain -->\r\n"}, {u"a--b", "<!-- a- -b -->\r\n"},  {u"---", "<!-- - - - -->\r\n"},
      {u"ends-", "<!-- ends- -->\r\n"}, {u"-->", "<!-- - -&gt; -->\r\n"}, {u"<&>", "<!-- &lt;&amp;&gt; -->\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    Open w;
    ASSERT_EQ(w.writer->writeComment(stringValue(c.text)), kResultOk);
    // xmllint needs a root element after the comment. Empty text gives a start and an end tag, not
    // the self-closing form.
    ASSERT_EQ(w.writer->writeElement(stringValue(u"r"), String()), kResultOk);
    std::string bytes = w.close();
    EXPECT_EQ(bodyOf(bytes), std::string(c.written) + "<r></r>\r\n");
    testing_support::expectXmllintAccepts(bytes);
  }
}

TEST(XmlWriterTest, DepthIndentationAndLineFormats) {
  Open w(kEncodingUtf8, kLineFormatLF);
  // An end tag without a start is written all the same and takes the depth to -1. The caller is
  // responsible for balance; the writer checks the name only.
  ASSERT_EQ(w.writer->endElement(stringValue(u"x")), kResultOk);
  EXPECT_EQ(w.writer->getDepth(), -1);
  ASSERT_EQ(w.writer->writeElement(stringValue(u"y"), String()), kResultOk);  // no indentation below 0
  ASSERT_EQ(w.writer->startElement(stringValue(u"a"), nullptr, false), kResultOk);
  // Starting a brought the depth from -1 back to 0, so b is not indented, and c, at depth 1, gets
  // the first tab.
  ASSERT_EQ(w.writer->startElement(stringValue(u"b"), nullptr, false), kResultOk);
  ASSERT_EQ(w.writer->startElement(stringValue(u"c"), nullptr, true), kResultOk);
  // Turning indentation off affects only the lines written meanwhile: d loses its tab, and the
  // depth goes on being tracked.
  w.writer->setIndentation(false);
  ASSERT_EQ(w.writer->writeElement(stringValue(u"d"), String()), kResultOk);
  w.writer->setIndentation(true);
  // writeText neither escapes nor indents. Its flag asks for a line end, so the two calls share
  // one line.
  ASSERT_EQ(w.writer->writeText(stringValue(u"<raw/>"), false), kResultOk);
  ASSERT_EQ(w.writer->writeText(stringValue(u"<raw/>"), true), kResultOk);
  std::string bytes = w.close();
  EXPECT_EQ(bytes, std::string(kBom) +
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n</x>\n<y></y>\n<a>\n<b>\n\t<c/>\n<d></d>\n"
                       "<raw/><raw/>\n");
  // Depth and line format survive close; the format counts from the next open.
  EXPECT_EQ(w.writer->getDepth(), 1);
  w.writer->setLineFormat(kLineFormatCR);
  RefPtr<MemoryStream> again = newStream();
  ASSERT_EQ(w.writer->open(again.get(), kEncodingAscii), kResultOk);
  // The depth of 1 carried over from the first stream drops to 0 here, so the end tag has no tab.
  ASSERT_EQ(w.writer->endElement(stringValue(u"a")), kResultOk);
  ASSERT_EQ(w.writer->close(), kResultOk);
  EXPECT_EQ(again->bytes(), "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\r</a>\r");
}

TEST(XmlWriterTest, CharactersTheEncodingCannotHoldBecomeReferences) {
  // Two steps decide the form. The euro sign becomes a reference in element text whatever the
  // encoding, even in UTF-8. The é and the emoji do so only where the encoding lacks them, and the
  // emoji's surrogate pair must give one reference, 128512, not two.
  static const struct {
    TextEncoding encoding;
    const char* written;
  } cases[] = {
      {kEncodingAscii, "<t a=\"&#233;&#128512;\"/>\r\n<t>&#233;&#8364;&#128512;</t>\r\n"},
      {kEncodingLatin1, "<t a=\"\xE9&#128512;\"/>\r\n<t>\xE9&#8364;&#128512;</t>\r\n"},
      {kEncodingUtf8, "<t a=\"\xC3\xA9\xF0\x9F\x98\x80\"/>\r\n<t>\xC3\xA9&#8364;\xF0\x9F\x98\x80</t>\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    Open w(c.encoding);
    ASSERT_EQ(w.writer->startElement(stringValue(u"t"), attributes({{u"a", u"\u00e9\U0001F600"}}).get(), true),
              kResultOk);
    ASSERT_EQ(w.writer->writeElement(stringValue(u"t"), stringValue(u"\u00e9\u20ac\U0001F600")), kResultOk);
    std::string bytes = w.close();
    // Cutting after the first line feed skips the declaration, and in UTF-8 the mark with it, so
    // one comparison fits each encoding.
    EXPECT_EQ(bytes.substr(bytes.find('\n') + 1), c.written);
  }
}

// A content stream that is not a memory stream.
class PlainStream final : public CallerObject<IStream> {
 public:
  explicit PlainStream(std::string bytes) : bytes_(std::move(bytes)) {}
  // Returns the smallest of the requested size, the bytes left and the chunk limit, and 0 at the
  // end. The limit produces short reads, which a reader must not mistake for the end of the
  // content.
  int32_t read(void* buffer, int32_t size) override {
    int32_t n = std::min<int32_t>(size, static_cast<int32_t>(bytes_.size() - at_));
    n = std::min(n, chunk_);
    memcpy(buffer, bytes_.data() + at_, static_cast<size_t>(n));
    at_ += static_cast<size_t>(n);
    return n;
  }
  int32_t write(const void*, int32_t) override { return 0; }
  int64_t tell() override { return static_cast<int64_t>(at_); }
  bool isSeekable() override { return true; }
  // The origin is ignored: a position is taken as absolute and is not checked against the size.
  int64_t seek(int64_t position, int32_t) override {
    at_ = static_cast<size_t>(position);
    return position;
  }
  void setChunk(int32_t chunk) { chunk_ = chunk; }

 private:
  std::string bytes_;
  size_t at_ = 0;
  // So large that it sets no limit in practice until setChunk lowers it.
  int32_t chunk_ = 1 << 30;
};

// The length is in bytes, two for each unit. Unpaired surrogates pass through as they are, which
// the CDATA cases need.
std::string utf16le(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

TEST(XmlWriterTest, CDataFromUtf16NeverEndsEarly) {
  // An inner "]]>" is split after its brackets: the section closes, a new one opens, and the ">"
  // starts it. Brackets at the very end need no split. U+0001 and U+FFFF are dropped, and each
  // unpaired surrogate becomes U+FFFD, bytes EF BF BD. The literal is broken before b because b
  // would otherwise count as a digit of the hex escape.
  static const struct {
    std::u16string content;
    const char* written;
  } cases[] = {
      {u"plain <&> text", "<![CDATA[plain <&> text]]>\r\n"},
      {u"a]]>b", "<![CDATA[a]]]]><![CDATA[>b]]>\r\n"},
      {u"]]]]>>", "<![CDATA[]]]]]]><![CDATA[>>]]>\r\n"},
      {u"]>]]", "<![CDATA[]>]]]]>\r\n"},
      {u"\U0001F600\u0001x\uffff", "<![CDATA[\xF0\x9F\x98\x80x]]>\r\n"},
      {std::u16string(u"a\xd800"
                      u"b\xdc00"),
       "<![CDATA[a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD]]>\r\n"},
      {std::u16string(u"z\xd800"), "<![CDATA[z\xEF\xBF\xBD]]>\r\n"},
  };
  // Reads of 1 and 3 bytes cut code units, surrogate pairs and the "]]>" sequence in the middle,
  // so the writer has to carry its state from one read to the next.
  for (int32_t chunk : {1 << 30, 1, 3}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.written << " chunk " << chunk);
      Open w;
      RefPtr<PlainStream> content = RefPtr<PlainStream>::adopt(new PlainStream("xx" + utf16le(c.content) + "\x41"));
      content->seek(2, 0);  // writeCData reads from the start
      content->setChunk(chunk);
      ASSERT_EQ(w.writer->startElement(stringValue(u"r"), nullptr, false), kResultOk);
      w.writer->setIndentation(false);
      ASSERT_EQ(w.writer->writeCData(content.get(), 0), kResultOk);
      ASSERT_EQ(w.writer->endElement(stringValue(u"r")), kResultOk);
      std::string bytes = w.close();
      // "xx" is U+7878; the odd byte at the end is dropped.
      std::string written = c.written;
      // The opening mark is 9 characters long, so the character made from "xx" goes right behind
      // it. Its presence shows that the bytes before the seek position were read too.
      std::string expected = written.substr(0, 9) + "\xE7\xA1\xB8" + written.substr(9);
      EXPECT_EQ(bodyOf(bytes), "<r>\r\n" + expected + "</r>\r\n");
      testing_support::expectXmllintAccepts(bytes);
    }
  }
}

TEST(XmlWriterTest, CDataInAsciiWritesOtherCharactersAsReferences) {
  Open w(kEncodingAscii);
  RefPtr<PlainStream> content = RefPtr<PlainStream>::adopt(new PlainStream(utf16le(u"caf\u00e9!")));
  ASSERT_EQ(w.writer->writeCData(content.get(), 0), kResultOk);
  std::string bytes = w.close();
  // References are not recognised inside CDATA, so the section closes before &#233; and a new one
  // opens after it.
  EXPECT_EQ(bytes.substr(bytes.find('\n') + 1), "<![CDATA[caf]]>&#233;<![CDATA[!]]>\r\n");
}

TEST(XmlWriterTest, RawCDataCopiesBytesAndSplitsTheEnd) {
  // Passing the writer's own encoding instead of 0 copies the bytes without conversion. In the
  // second row the first ">" and the next "]]" share the middle section, which is split again in
  // its turn.
  static const struct {
    TextEncoding encoding;
    std::string content;
    std::string written;  // what follows the declaration
  } cases[] = {
      {kEncodingUtf8, "a]]>b\xC3\xA9", "<![CDATA[a]]]]><![CDATA[>b\xC3\xA9]]>\r\n"},
      {kEncodingAscii, "]]>]]>", "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>\r\n"},
      {kEncodingUtf16LE, utf16le(u"x]]>"), utf16le(u"<![CDATA[x]]]]><![CDATA[>]]>\r\n")},
      // "]" then "]>" that straddle unit boundaries is no end in UTF-16.
      {kEncodingUtf16LE, std::string("\x5D\x5D\x5D\x3E\x00\x00", 6),
       utf16le(u"<![CDATA[") + std::string("\x5D\x5D\x5D\x3E\x00\x00", 6) + utf16le(u"]]>\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    Open w(c.encoding);
    RefPtr<MemoryStream> content = newStream(c.content);
    ASSERT_EQ(w.writer->writeCData(content.get(), c.encoding), kResultOk);
    std::string bytes = w.close();
    // The tail is compared because the declaration before it has a different length in each
    // encoding.
    EXPECT_EQ(bytes.substr(bytes.size() - c.written.size()), c.written);
  }
}

TEST(XmlWriterTest, RefusedCDataLeavesNoSectionOpen) {
  Open w;
  RefPtr<PlainStream> plain = RefPtr<PlainStream>::adopt(new PlainStream("x"));
  RefPtr<MemoryStream> memory = newStream("x");
  // Raw copying is offered only for content that answers as a memory stream, and the next call
  // shows that its encoding must match the writer's.
  EXPECT_EQ(w.writer->writeCData(plain.get(), kEncodingUtf8), kNotImplemented);
  EXPECT_EQ(w.writer->writeCData(memory.get(), kEncodingAscii), kInvalidArgument);
  EXPECT_EQ(w.writer->writeCData(nullptr, 0), kInvalidArgument);
  EXPECT_EQ(memory->references(), 1);  // the queried IMemoryStream was released
  // The checks come before the opening mark is written; otherwise close would flush a section that
  // never ends.
  EXPECT_EQ(bodyOf(w.close()), "");
}

TEST(XmlWriterTest, WriteFailuresReachTheCaller) {
  // The stream takes the mark and the declaration, then nothing.
  const int64_t prologue = 3 + 40;
  RefPtr<MemoryStream> stream = newStream();
  stream->setFailAfter(prologue);
  RefPtr<IXmlWriter> writer = newWriter();
  ASSERT_EQ(writer->open(stream.get(), kEncodingUtf8), kResultOk);
  std::u16string big(600, u'x');
  // The streamer holds 512 characters: this line makes it write a block.
  EXPECT_EQ(writer->writeElement(stringValue(u"e"), stringValue(big.c_str())), kResultFalse);
  // After the failed block a short line still reports success, since it only enters the buffer.
  // The failure is not forgotten: close reports it.
  EXPECT_EQ(writer->writeElement(stringValue(u"e"), stringValue(u"more")), kResultOk);  // buffered
  EXPECT_EQ(writer->close(), kResultFalse);
  // A failure only at the final flush.
  RefPtr<MemoryStream> late = newStream();
  late->setFailAfter(prologue);
  ASSERT_EQ(writer->open(late.get(), kEncodingUtf8), kResultOk);
  EXPECT_EQ(writer->writeElement(stringValue(u"e"), stringValue(u"short")), kResultOk);
  EXPECT_EQ(writer->close(), kResultFalse);
  // And none: the next open starts clean.
  RefPtr<MemoryStream> good = newStream();
  ASSERT_EQ(writer->open(good.get(), kEncodingUtf8), kResultOk);
  EXPECT_EQ(writer->writeElement(stringValue(u"e"), stringValue(big.c_str())), kResultOk);
  EXPECT_EQ(writer->close(), kResultOk);
  // Raw CDATA bytes the stream refuses.
  RefPtr<MemoryStream> raw = newStream();
  ASSERT_EQ(writer->open(raw.get(), kEncodingUtf8), kResultOk);
  // Unlike the short lines above, the raw copy meets the stream within the call, so the refusal
  // comes back from writeCData itself, and close repeats it.
  raw->setFailAfter(prologue);
  RefPtr<MemoryStream> content = newStream("cdata");
  EXPECT_EQ(writer->writeCData(content.get(), kEncodingUtf8), kResultFalse);
  EXPECT_EQ(writer->close(), kResultFalse);
}

TEST(PlainTextWriterTest, WritesLinesUnchanged) {
  RefPtr<PlainTextWriter> writer = RefPtr<PlainTextWriter>::adopt(PlainTextWriter::create());
  ASSERT_TRUE(writer);
  void* markup = &markup;
  EXPECT_EQ(writer->queryInterface(IMarkupWriter::iid, &markup), kNoInterface);
  EXPECT_EQ(markup, nullptr);
  RefPtr<MemoryStream> stream = newStream();
  // The plain writer accepts the encoding that the XML writer refuses, and it writes no
  // declaration and escapes nothing.
  ASSERT_EQ(writer->open(stream.get(), kEncodingAnsi), kResultOk);  // any encoding
  ASSERT_EQ(writer->writeLine(stringValue(u"a<b")), kResultOk);
  ASSERT_EQ(writer->close(), kResultOk);
  EXPECT_EQ(stream->bytes(), "a<b\r\n");
  // Set between close and the next open, the new format applies to the second stream only.
  writer->setLineFormat(kLineFormatLF);
  RefPtr<MemoryStream> again = newStream();
  ASSERT_EQ(writer->open(again.get(), kEncodingAscii), kResultOk);
  ASSERT_EQ(writer->writeLine(stringValue(u"x")), kResultOk);
  ASSERT_EQ(writer->close(), kResultOk);
  EXPECT_EQ(again->bytes(), "x\n");
}

}  // namespace
}  // namespace ryx
