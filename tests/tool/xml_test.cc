// The xml command: events, check, escape, unescape and pretty as a user runs
// them; every `pretty` output of the shared benchmark documents is accepted
// by xmllint and reads back into the same events (blank text and the
// whitespace around text aside, which re-indenting changes).
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/tool_runner.h"

namespace {

using testing_support::expectRefusal;
using testing_support::runTool;
using testing_support::ToolResult;

// RYXTEXT_BENCH_DATA has to expand to a string literal, because the compiler joins it to "/xml".
// The path has no trailing slash, so code that builds a file path adds one.
const char kData[] = RYXTEXT_BENCH_DATA "/xml";

// Returns bare file names without the directory, sorted because readdir promises no order. A
// directory that cannot be opened gives an empty list, which the caller has to check for.
std::vector<std::string> benchFiles() {
  std::vector<std::string> files;
  if (DIR* dir = opendir(kData)) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      // The size test comes first so that size() - 4 cannot wrap around; it also leaves out a file
      // named just ".xml".
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) files.push_back(name);
    }
    closedir(dir);
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// xmllint's verdict on `document`: its output (empty when it accepts).
std::string xmllint(const std::string& document) {
  // mkstemp replaces the X's in place, so this has to be a writable array rather than a pointer to
  // a literal.
  char path[] = "/tmp/ryxtext-xml-tool-XXXXXX";
  int fd = mkstemp(path);
  // Failures of the helper itself come back as text too, so a caller that compares the result with
  // "" fails instead of passing unchecked.
  if (fd < 0) return "cannot make a temporary file";
  bool written = write(fd, document.data(), document.size()) == static_cast<ssize_t>(document.size());
  close(fd);
  std::string said = written ? "" : "cannot write a temporary file";
  // popen captures standard output only, so standard error, where xmllint writes its complaints,
  // is redirected into it. With --noout an accepted document prints nothing.
  std::string command = std::string("xmllint --noout --nonet ") + path + " 2>&1";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char block[512];
    size_t n;
    while ((n = fread(block, 1, sizeof block, pipe)) > 0) said.append(block, n);
    // A failing exit status with no output still has to give a non-empty verdict.
    if (pclose(pipe) != 0 && said.empty()) said = "xmllint failed";
  }
  unlink(path);
  return said;
}

// The event lines of `xml events` with every text line's whitespace
// (shown as \n, \t, \r or a space) made one space and trimmed, blank text
// lines dropped, and neighbouring text lines joined.
std::vector<std::string> comparableEvents(const std::string& events) {
  std::vector<std::string> out;
  std::istringstream lines(events);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("text \"", 0) != 0) {
      out.push_back(line);
      continue;
    }
    // Drops the six characters of `text "` and the closing quote: `text "x"` has 8 characters, so
    // substr(6, 1) leaves `x`.
    std::string body = line.substr(6, line.size() - 7), text;
    for (size_t i = 0; i < body.size(); ++i) {
      bool space = body[i] == ' ';
      // Line breaks and tabs arrive as two characters, a backslash and a letter, so the letter is
      // skipped along with the backslash.
      if (body[i] == '\\' && i + 1 < body.size() && (body[i + 1] == 'n' || body[i + 1] == 't' || body[i + 1] == 'r')) {
        space = true;
        ++i;
      }
      if (space) {
        // A space is added only after a non-space character, which drops leading whitespace and
        // shrinks runs to one. At most one trailing space is left to remove after the loop.
        if (!text.empty() && text.back() != ' ') text += ' ';
      } else {
        text += body[i];
        // Any other escape is copied as a pair. Otherwise the second backslash of an escaped
        // backslash followed by the letter n would be read as the start of a line break.
        if (body[i] == '\\' && i + 1 < body.size()) text += body[++i];
      }
    }
    if (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) continue;
    // Blank text was dropped before this point, so text on either side of it joins as well: `text
    // "a"`, `text " "`, `text "b"` become `text a b`. Stored lines carry no quotes, hence the
    // shorter prefix.
    if (!out.empty() && out.back().rfind("text ", 0) == 0) {
      out.back() += " " + text;
    } else {
      out.push_back("text " + text);
    }
  }
  return out;
}

// The XML declaration and the comment give no event, `<b/>` gives both a start and an end, and the
// CDATA section is a text event of its own. Attribute values are printed in double quotes whatever
// the source used, with inner quotes escaped.
TEST(XmlToolTest, EventsOneALine) {
  ToolResult result =
      runTool({"xml", "events"},
              "<?xml version=\"1.0\"?>\n<a x=\"1\" y='q&quot;'>t&nbsp;\n<b/><?p d?><!--c--><![CDATA[<z>]]></a>");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "start a x=\"1\" y=\"q\\\"\"\ntext \"t\u00a0\\n\"\nstart b\nend b\npi p \"d\"\ntext \"<z>\"\nend a\n");
  EXPECT_EQ(result.err, "");
  // With --namespaces the URI replaces the prefix in names. Each ns line comes before the start of
  // its element and the matching endns after the end; the default namespace has an empty prefix.
  ToolResult spaces =
      runTool({"xml", "events", "--namespaces", "-"}, "<x:a xmlns:x=\"urn:t\" x:b=\"1\"><c xmlns=\"urn:d\"/></x:a>");
  EXPECT_EQ(spaces.status, 0) << spaces.err;
  EXPECT_EQ(
      spaces.out,
      "ns \"x\" \"urn:t\"\nstart urn:t:a urn:t:b=\"1\"\nns \"\" \"urn:d\"\nstart urn:d:c\nend urn:d:c\nendns \"\"\n"
      "end urn:t:a\nendns \"x\"\n");
}

TEST(XmlToolTest, EventsUpToAnErrorThenItsMessage) {
  // Events before the error stay on standard output. Columns count from 0: column 9 is the `a`
  // inside `</a>`.
  ToolResult result = runTool({"xml", "events"}, "<a>x<b></a>");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "start a\ntext \"x\"\nstart b\n");
  EXPECT_EQ(result.err,
            "ryxtext: xml: standard input: An XML Reading Error occured in Line 1, Column 9: mismatched tag\n");
}

TEST(XmlToolTest, Check) {
  static const struct {
    const char* document;
    int status;
    const char* message;
  } cases[] = {
      {"<a>&nbsp;&euro;</a>", 0, ""},
      {"", 1, "ryxtext: xml: standard input: An XML Reading Error occured in Line 1, Column 0: no element found\n"},
      {"<a>&nosuch;</a>", 1,
       "ryxtext: xml: standard input: An XML Reading Error occured in Line 1, Column 3: undefined entity\n"},
      {"<?xml version=\"1.0\" encoding=\"EBCDIC-FR\"?><a/>", 1,
       "ryxtext: xml: standard input: An XML Reading Error occured in Line 1, Column 30: unknown encoding\n"},
      {"<!DOCTYPE a SYSTEM \"/etc/passwd\"><a/>", 0, ""},
  };
  // Success and failure alike leave standard output empty; the verdict is in the status and the
  // message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    ToolResult result = runTool({"xml", "check"}, c.document);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.message);
  }
  expectRefusal(runTool({"xml", "check", "/nonexistent/file.xml"}), 1, "/nonexistent/file.xml");
}

TEST(XmlToolTest, EscapeAndUnescape) {
  ToolResult escaped = runTool({"xml", "escape", "a<b & \"c\" \u00a0\u00e9"});
  EXPECT_EQ(escaped.status, 0);
  EXPECT_EQ(escaped.out, "a&lt;b &amp; &quot;c&quot; &#160;\u00e9\n");
  // A lone `&` is kept, while the unknown `&nosuch;` disappears from the output.
  ToolResult unescaped = runTool({"xml", "unescape", "Fish & Chips &lt;&#x1F600;&euro;&nosuch;"});
  EXPECT_EQ(unescaped.status, 0);
  EXPECT_EQ(unescaped.out, "Fish & Chips <\U0001F600\u20ac\n");
  // Only one level is undone, so `&amp;amp;` becomes `&amp;`, and the line break already in the
  // input is not doubled.
  ToolResult fromInput = runTool({"xml", "unescape", "-"}, "&amp;amp;\n");
  EXPECT_EQ(fromInput.out, "&amp;\n");
  expectRefusal(runTool({"xml", "escape", "\xff"}), 1, "not valid UTF-8");
}

// Wrong usage exits with 2, whereas bad documents or text exit with 1.
TEST(XmlToolTest, UsageErrors) {
  expectRefusal(runTool({"xml"}), 2, "expected one of");
  expectRefusal(runTool({"xml", "frobnicate"}), 2, "unknown xml command");
  expectRefusal(runTool({"xml", "escape"}), 2, "escape takes one TEXT");
  expectRefusal(runTool({"xml", "check", "a", "b"}), 2, "at most one FILE");
  expectRefusal(runTool({"xml", "pretty", "--encoding", "EBCDIC"}, "<a/>"), 2, "unknown --encoding");
  expectRefusal(runTool({"xml", "events", "--bogus"}), 2, "--bogus");
  ToolResult help = runTool({"xml", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("pretty"), std::string::npos);
}

TEST(XmlToolTest, PrettyKeepsEverythingButBlankText) {
  ToolResult result =
      runTool({"xml", "pretty"},
              "<?xml version=\"1.0\"?><!-- head --><r a=\"&lt;1&gt;\">  <e/><e></e><t>  two\n   lines  </t>"
              "<?pi data?><![CDATA[x]]>y]]&gt;<m>mixed<b>bold</b>tail</m></r>");
  EXPECT_EQ(result.status, 0) << result.err;
  // Text is re-indented line by line, but the CDATA section starts at column 0, since whitespace
  // added inside it would become content. The `>` after `]]` stays escaped because XML forbids a
  // bare `]]>` in text.
  EXPECT_EQ(
      result.out,
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- head -->\n<r a=\"&lt;1&gt;\">\n\t<e/>\n\t<e/>\n"
      "\t<t>\n\t\ttwo\n\t\tlines\n\t</t>\n\t<?pi data?>\n<![CDATA[x]]>\n\ty]]&gt;\n\t<m>\n\t\tmixed\n\t\t<b>\n"
      "\t\t\tbold\n\t\t</b>\n\t\ttail\n\t</m>\n</r>\n");
  EXPECT_EQ(xmllint(result.out), "");
}

TEST(XmlToolTest, PrettyOfTheBenchmarkDocuments) {
  std::vector<std::string> files = benchFiles();
  // Without this, an empty list would skip the loop and the test would pass having compared
  // nothing.
  ASSERT_FALSE(files.empty()) << "no documents in " << kData;
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    std::string path = std::string(kData) + "/" + name;
    ToolResult original = runTool({"xml", "events", path});
    ASSERT_EQ(original.status, 0) << original.err;
    // The narrow encodings cannot hold every character directly, so the event comparison below
    // also shows whether text outside them survives.
    for (const char* encoding : {"UTF-8", "UTF-16", "UTF-16BE", "ISO-8859-1", "US-ASCII"}) {
      SCOPED_TRACE(encoding);
      ToolResult pretty = runTool({"xml", "pretty", "--encoding", encoding, path});
      ASSERT_EQ(pretty.status, 0) << pretty.err;
      EXPECT_EQ(xmllint(pretty.out), "");
      // The reader is not told the encoding; it has to find it from the document's own bytes.
      ToolResult again = runTool({"xml", "events"}, pretty.out);
      ASSERT_EQ(again.status, 0) << again.err;
      EXPECT_EQ(comparableEvents(again.out), comparableEvents(original.out));
    }
  }
}

TEST(XmlToolTest, HostileDocumentsEndCleanly) {
  std::string laughs = "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
  std::string previous = "a";
  // Each entity refers to the one before it ten times. `a` is 10 characters and `b` 100, so `j`
  // would expand to 10^10 characters from a very short document.
  for (char name = 'b'; name <= 'j'; ++name) {
    laughs += std::string("<!ENTITY ") + name + " \"";
    for (int i = 0; i < 10; ++i) laughs += "&" + previous + ";";
    laughs += "\">";
    previous = std::string(1, name);
  }
  laughs += "]><l>&j;</l>";
  ToolResult check = runTool({"xml", "check"}, laughs);
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.err.find("amplification"), std::string::npos) << check.err;
  // Deep nesting: the output grows with the depth, not with its square.
  std::string deep;
  // One more tab per level would add about 20000 × 20000 = 400 million tabs over the start and end
  // tags, while the tags themselves take 140000 bytes. The limit of 1000000 below tells the two
  // kinds of growth apart.
  for (int i = 0; i < 20000; ++i) deep += "<e>";
  deep += "x";
  for (int i = 0; i < 20000; ++i) deep += "</e>";
  ToolResult pretty = runTool({"xml", "pretty"}, deep);
  EXPECT_EQ(pretty.status, 0) << pretty.err;
  EXPECT_LT(pretty.out.size(), 1000000u);
  // (xmllint refuses more than 256 levels without --huge; our parser reads it.)
  EXPECT_EQ(runTool({"xml", "check"}, pretty.out).status, 0);
}

}  // namespace
