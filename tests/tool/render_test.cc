// ryxtext render, run as a user runs it: the sample description in every
// format, accepted by each format's real reader, and bad descriptions
// refused with the element's path, exit status 1 and no output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/real_clients.h"
#include "support/tool_runner.h"

namespace {

using testing_support::expectRefusal;
using testing_support::runTool;
using testing_support::ToolResult;

const std::string kSample = std::string(RYXTEXT_SAMPLES_DIR) + "/document.json";

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Passes no FILE operand, so the tool reads the description from standard input. That is why the
// refusals further down name "standard input" where a file path would stand.
ToolResult render(const std::string& format, const std::string& input, std::vector<std::string> options = {}) {
  std::vector<std::string> args = {"render", "--format", format};
  args.insert(args.end(), options.begin(), options.end());
  return runTool(args, input);
}

void expectRendered(const ToolResult& result) {
  EXPECT_EQ(result.status, 0) << result.err;
  // Success must also be silent: a warning on standard error fails the test even when the status
  // is 0.
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(result.out.empty());
}

// Texts of the sample every format must keep (UTF-8).
const char* const kSampleTexts[] = {
    "Caf\xC3\xA9 notes",
    "One description, five formats",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
    "\xF0\x9F\x98\x80",
    "Second item with a",
    "Formats and their readers",
    "xmllint --valid",
    "The end.",
};

TEST(RenderTest, SampleAsTextAndXml) {
  ToolResult text = runTool({"render", "--format", "text", kSample});
  expectRendered(text);
  // The title comes first, followed by a line end. 31 counts bytes, not characters: the accented
  // letter takes two and the dash three.
  EXPECT_EQ(text.out.compare(0, 31, "Caf\xC3\xA9 notes \xE2\x80\x94 ryxtext render\n"), 0) << text.out;
  for (const char* expected : kSampleTexts) EXPECT_NE(text.out.find(expected), std::string::npos) << expected;
  EXPECT_NE(text.out.find("1. First item\n"), std::string::npos);
  // A table row becomes one line, with its cells joined by " | ".
  EXPECT_NE(text.out.find("DocBook XML 4.2 | xmllint --valid\n"), std::string::npos);

  ToolResult xml = runTool({"render", "--format", "xml", kSample});
  expectRendered(xml);
  // An XML declaration is allowed only at the very start of a document, so its 38 bytes are
  // compared at position 0 and not searched for.
  EXPECT_EQ(xml.out.compare(0, 38, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 0) << xml.out;
  testing_support::TemporaryDirectory directory;
  // Without --valid, xmllint checks that the output is well formed and not that it follows a DTD.
  // --nonet keeps it from fetching anything over the network, and --noout drops the copy of the
  // document it would otherwise print.
  testing_support::ClientRun lint =
      testing_support::runClient("xmllint --noout --nonet '" + directory.write("sample.xml", xml.out) + "'");
  EXPECT_EQ(lint.status, 0) << lint.output;
  for (const char* expected : kSampleTexts) EXPECT_NE(xml.out.find(expected), std::string::npos) << expected;
}

TEST(RenderTest, SampleAsHtmlPassesTidy) {
  // The second column tells tidy how to decode the bytes, so it has to agree with the encoding
  // asked of the tool. A mismatch would make tidy judge garbled text.
  static const struct {
    const char* encoding;
    const char* tidyOptions;
  } cases[] = {{"utf8", ""}, {"latin1", "-latin1"}, {"ascii", "-ascii"}, {"utf16le", "-utf16le"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    ToolResult html = runTool({"render", "--format", "html", "--encoding", c.encoding, kSample});
    expectRendered(html);
    testing_support::expectTidyAccepts(html.out, c.tidyOptions);
  }
  ToolResult ascii = runTool({"render", "--format", "html", "--encoding", "ascii", kSample});
  // The loop variable is unsigned on purpose. Where plain char is signed, a byte such as 0xC3 is
  // negative and would pass the test for being below 0x80.
  for (unsigned char byte : ascii.out) ASSERT_LT(byte, 0x80);
  // 128512 is U+1F600 in decimal. The character must come out as one reference for the whole code
  // point, not as two for its UTF-16 surrogates.
  EXPECT_NE(ascii.out.find("&#128512;"), std::string::npos);
}

TEST(RenderTest, SampleAsDocBookIsValid) {
  // The ASCII run makes sure the document remains valid when characters outside ASCII cannot be
  // written directly.
  for (const char* encoding : {"utf8", "ascii"}) {
    SCOPED_TRACE(encoding);
    ToolResult docbook = runTool({"render", "--format", "docbook", "--encoding", encoding, kSample});
    expectRendered(docbook);
    testing_support::expectDocBookValid(docbook.out);
  }
}

TEST(RenderTest, SampleAsRtfReadsBackInLibreOffice) {
  ToolResult rtf = runTool({"render", "--format", "rtf", kSample});
  expectRendered(rtf);
  // The RTF itself has to be pure ASCII, so accented letters, Japanese and the emoji must be
  // written as escapes. The text read back from LibreOffice then shows whether these decode to the
  // original characters.
  for (unsigned char byte : rtf.out) ASSERT_LT(byte, 0x80);
  std::string text = testing_support::libreOfficeText(rtf.out);
  for (const char* expected : kSampleTexts)
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // In the text read back, the target follows the link's text in parentheses. Its plain & shows
  // that the URL was not left with markup escapes.
  EXPECT_NE(text.find("link (https://example.org/?a=1&b=2)"), std::string::npos) << text;
}

TEST(RenderTest, ByteOrderMarkOnlyWhenAsked) {
  const std::string input = R"({"body": [{"type": "paragraph", "content": "x"}]})";
  // A paragraph is followed by a line end and an empty line, hence two newlines after the x.
  EXPECT_EQ(render("text", input).out, "x\n\n");
  EXPECT_EQ(render("text", input, {"--bom"}).out, "\xEF\xBB\xBFx\n\n");
  // Here utf16be begins with the mark FE FF although --bom is not given. The length 8 is the mark
  // plus three two-byte units, and it must be explicit because the string contains NUL bytes.
  EXPECT_EQ(render("text", input, {"--encoding", "utf16be"}).out, std::string("\xFE\xFF\0x\0\n\0\n", 8));
}

// A URL from the description cannot leave its attribute.
TEST(RenderTest, UrlsStayInTheirAttribute) {
  // The JSON escape \" puts a real quote into the URL. Written unescaped, that quote would end the
  // attribute and the rest would be read as a script element.
  const std::string input =
      R"({"body": [{"type": "paragraph", "content": [{"type": "link", "url": "x\"><script>alert(1)</script>", "text": "t"}]}]})";
  for (const char* format : {"html", "docbook", "xml"}) {
    SCOPED_TRACE(format);
    ToolResult result = render(format, input);
    expectRendered(result);
    EXPECT_EQ(result.out.find("<script>"), std::string::npos) << result.out;
    // Looking for the escaped form as well rules out output that passes the check above merely by
    // dropping the URL.
    EXPECT_NE(result.out.find("x&quot;&gt;&lt;script&gt;"), std::string::npos) << result.out;
  }
}

TEST(RenderTest, BadDescriptionsAreRefused) {
  static const struct {
    const char* format;
    const char* input;
    const char* message;
  } cases[] = {
      {"html", "{\"body\": [",
       "not a valid JSON document: line 1, column 11 (byte offset 10): unexpected end of input"},
      {"html", "", "not a valid JSON document: line 1, column 1 (byte offset 0): no document (empty input)"},
      {"html", "[1, 2]", "/: the description must be a JSON object"},
      {"html", "{\"title\": \"t\"}", "/: missing member \"body\""},
      {"html", "{\"body\": {}}", "/body: expected an array of elements"},
      {"html", "{\"body\": [], \"author\": \"x\"}", "/: unknown member \"author\""},
      {"html", "{\"body\": [{\"type\": \"frame\"}]}", "/body/0/type: unknown element type \"frame\""},
      {"html", "{\"body\": [{\"text\": \"x\"}]}", "/body/0: missing member \"type\""},
      {"html", "{\"body\": [{\"type\": \"heading\", \"level\": \"2\", \"text\": \"x\"}]}",
       "/body/0/level: expected an integer from 1 to 6"},
      {"html", "{\"body\": [{\"type\": \"heading\", \"level\": 7, \"text\": \"x\"}]}",
       "/body/0/level: expected an integer from 1 to 6"},
      {"html", "{\"body\": [{\"type\": \"paragraph\", \"content\": 5}]}",
       "/body/0/content: expected a string, a text piece or an array of them"},
      {"html",
       "{\"body\": [{\"type\": \"paragraph\", \"content\": [{\"type\": \"styled\", \"style\": \"heavy\", \"text\": "
       "\"x\"}]}]}",
       "/body/0/content/0/style: expected bold, italic, underline or an array of them"},
      {"html", "{\"body\": [{\"type\": \"paragraph\", \"content\": [{\"type\": \"link\", \"text\": \"x\"}]}]}",
       "/body/0/content/0: a link needs either \"url\" or \"anchor\""},
      {"html", "{\"body\": [{\"type\": \"list\", \"kind\": \"numbered\", \"items\": []}]}",
       "/body/0/items: a list needs at least one item"},
      {"html", "{\"body\": [{\"type\": \"table\", \"rows\": [[\"a\", \"b\"], [\"c\"]]}]}",
       "/body/0/rows/1: the row has 1 cells, the first row 2"},
      {"html", "{\"body\": [{\"type\": \"section\", \"title\": \"s\", \"body\": [{\"type\": \"rule\", \"x\": 1}]}]}",
       "/body/0/body/0: unknown member \"x\""},
      {"html",
       "{\"body\": [{\"type\": \"paragraph\", \"content\": [{\"type\": \"link\", \"anchor\": \"nowhere\", \"text\": "
       "\"x\"}]}]}",
       "/body/0/content/0/anchor: the document has no anchor of that name"},
      {"html", "{\"body\": [{\"type\": \"anchor\", \"name\": \"a\"}, {\"type\": \"anchor\", \"name\": \"a\"}]}",
       "/body/1/name: the anchor is defined twice"},
      {"docbook", "{\"body\": [{\"type\": \"rule\"}]}", "/body/0: docbook cannot render a rule"},
      {"rtf", "{\"body\": [{\"type\": \"section\", \"title\": \"s\", \"body\": [{\"type\": \"rule\"}]}]}",
       "/body/0/body/0: rtf cannot render a rule"},
      {"docbook", "{\"body\": [{\"type\": \"anchor\", \"name\": \"1st\"}]}",
       "/body/0/name: docbook needs an anchor name that is an XML name"},
      {"docbook", "{\"body\": [{\"type\": \"section\", \"title\": \"s\", \"body\": []}]}",
       "/body/0: docbook cannot hold an empty section"},
      {"docbook",
       "{\"body\": [{\"type\": \"section\", \"title\": \"s\", \"body\": [{\"type\": \"paragraph\", \"content\": "
       "\"p\"}]}, "
       "{\"type\": \"paragraph\", \"content\": \"late\"}]}",
       "/body/1: docbook cannot hold a paragraph after a chapter at the same level"},
      {"text", "{\"body\": [{\"type\": \"paragraph\", \"content\": \"caf\\u00e9\"}]}",
       "/body/0/content: text cannot hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << ": " << c.input);
    ToolResult result = render(c.format, c.input, {"--encoding", "ascii"});
    expectRefusal(result, 1, std::string("ryxtext: render: standard input: ") + c.message);
  }
}

// A description that is not JSON: the message gives the line and column
// where the reader stopped, which are those Python's json module reports
// for these documents.
TEST(RenderTest, JsonSyntaxErrorsSayWhere) {
  static const struct {
    std::string input;
    const char* where;
  } cases[] = {
      {"{\"body\": [\n  {\"type\": \"rule\",, }]}", "line 2, column 19 (byte offset 29): unexpected character ','"},
      {"{\"body\": [\n", "line 2, column 1 (byte offset 11): unexpected end of input"},
      {"{\"body\": [{\"type\": \"paragraph\", \"content\": \"\xC3\xA9\" x}]}",
       "line 1, column 48 (byte offset 48): unexpected character 'x'"},
      {"\r\n\r\n  ]", "line 3, column 3 (byte offset 6): unexpected character ']'"},
      {"{\"body\": []\n\t\x01}", "line 2, column 2 (byte offset 13): unexpected byte 0x01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    ToolResult result = render("html", c.input);
    expectRefusal(result, 1, std::string("ryxtext: render: standard input: not a valid JSON document: ") + c.where);
    // Python's verdict on the same bytes: "LINE COLUMN" of its error.
    char path[] = "/tmp/ryxtext-render-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    close(fd);
    std::string command = std::string(
                              "/usr/bin/python3 -c \"import json, sys\n"
                              "try: json.loads(open(sys.argv[1], 'rb').read().decode())\n"
                              "except json.JSONDecodeError as e: print(e.lineno, e.colno)\" ") +
                          path;
    std::string python;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char line[64];
      while (fgets(line, sizeof line, pipe)) python += line;
      pclose(pipe);
    }
    unlink(path);
    std::string where = c.where;
    std::string line = where.substr(5, where.find(',') - 5);
    std::string column = where.substr(where.find("column ") + 7, where.find(" (") - where.find("column ") - 7);
    EXPECT_EQ(python, line + " " + column + "\n");
  }
}

TEST(RenderTest, UsageErrors) {
  // These fail on the command line alone, so no description is supplied. The last case ends right
  // after --format, leaving the option without its value, and pins just the command prefix of the
  // message.
  static const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"render"}, "--format is required"},
      {{"render", "--format", "pdf"}, "unknown format 'pdf'"},
      {{"render", "--format", "html", "--encoding", "ebcdic"}, "unknown encoding 'ebcdic'"},
      {{"render", "--format", "html", "a", "b"}, "expected at most one FILE"},
      {{"render", "--format"}, "ryxtext: render:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    expectRefusal(runTool(c.args), 2, c.message);
  }
  // The command line is correct here and the file is what fails, so the status is 1 and not 2.
  expectRefusal(runTool({"render", "--format", "html", "/nonexistent/file.json"}), 1, "/nonexistent/file.json");
}

}  // namespace
