// The xml command: events, check, escape, unescape and pretty as a user runs
// them. `pretty` changes the layout only, as `xmllint --format` does: its
// output is xmllint's byte for byte where both keep the same things, it
// reads back into the same events but blank text, and pretty of pretty is
// the same; so for the documents kept in tests/data/xml, and for the large
// benchmark documents when RYXTEXT_BENCH_DATA names them.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_documents.h"
#include "support/tool_runner.h"

namespace {

using testing_support::expectRefusal;
using testing_support::runTool;
using testing_support::ToolResult;

using testing_support::documentsIn;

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

// What `xmllint --format` writes for `document` (its messages too).
std::string xmllintFormat(const std::string& document) {
  char path[] = "/tmp/ryxtext-xml-tool-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "cannot make a temporary file";
  bool written = write(fd, document.data(), document.size()) == static_cast<ssize_t>(document.size());
  close(fd);
  std::string said = written ? "" : "cannot write a temporary file";
  std::string command = std::string("xmllint --format --nonet ") + path + " 2>&1";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char block[512];
    size_t n;
    while ((n = fread(block, 1, sizeof block, pipe)) > 0) said.append(block, n);
    pclose(pipe);
  }
  unlink(path);
  return said;
}

// The event lines of `xml events` without the text lines that are blank:
// what a change of layout may change.
std::vector<std::string> eventsButBlankText(const std::string& events) {
  std::vector<std::string> out;
  std::istringstream lines(events);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("text \"", 0) == 0) {
      std::string body = line.substr(6, line.size() - 7);
      bool blank = true;
      for (size_t i = 0; i < body.size() && blank; ++i) {
        if (body[i] == ' ') continue;
        if (body[i] == '\\' && i + 1 < body.size() &&
            (body[i + 1] == 'n' || body[i + 1] == 't' || body[i + 1] == 'r')) {
          ++i;
          continue;
        }
        blank = false;
      }
      if (blank) continue;
    }
    out.push_back(line);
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
  ToolResult result = runTool({"xml", "events"}, "<a>x<b></a>");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "start a\ntext \"x\"\nstart b\n");
  EXPECT_EQ(result.err, "ryxtext: xml: standard input:1:10: mismatched tag\n");
}

TEST(XmlToolTest, Check) {
  static const struct {
    const char* document;
    int status;
    const char* message;
  } cases[] = {
      {"<a>&nbsp;&euro;</a>", 0, ""},
      {"", 1, "ryxtext: xml: standard input:1:1: no element found\n"},
      {"<a>&nosuch;</a>", 1, "ryxtext: xml: standard input:1:4: undefined entity\n"},
      {"<a>\n  <b c=\"x&nosuch;\"/></a>", 1, "ryxtext: xml: standard input:2:10: undefined entity\n"},
      {"<!DOCTYPE a [<!ENTITY e '&nosuch;'>]><a b='&e;'/>", 1, "ryxtext: xml: standard input:1:44: undefined entity\n"},
      {"<?xml version=\"1.0\" encoding=\"EBCDIC-FR\"?><a/>", 1,
       "ryxtext: xml: standard input:1:31: unknown encoding\n"},
      {"<?xml version=\"1.0\" encoding=\"cp1252\"?><a>\x80</a>", 0, ""},
      {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\x93\xFA</a>", 0, ""},
      {"<?xml version=\"1.0\" encoding=\"IBM850\"?><a/>", 1, "ryxtext: xml: standard input:1:31: unknown encoding\n"},
      {"<!DOCTYPE a SYSTEM \"/etc/passwd\"><a/>", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    ToolResult result = runTool({"xml", "check"}, c.document);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.message);
  }
  expectRefusal(runTool({"xml", "check", "/nonexistent/file.xml"}), 1, "/nonexistent/file.xml");
  // A file names itself, with the same shape.
  char path[] = "/tmp/ryxtext-xml-check-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "<a>\n</b>", 8), 8);
  close(fd);
  ToolResult named = runTool({"xml", "check", path});
  unlink(path);
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, std::string("ryxtext: xml: ") + path + ":2:3: mismatched tag\n");
}

TEST(XmlToolTest, EscapeAndUnescape) {
  ToolResult escaped = runTool({"xml", "escape", "a<b & \"c\" \u00a0\u00e9"});
  EXPECT_EQ(escaped.status, 0);
  EXPECT_EQ(escaped.out, "a&lt;b &amp; &quot;c&quot; &#160;\u00e9\n");
  ToolResult unescaped = runTool({"xml", "unescape", "Fish & Chips &lt;&#x1F600;&euro;&; & x;"});
  EXPECT_EQ(unescaped.status, 0);
  EXPECT_EQ(unescaped.out, "Fish & Chips <\U0001F600\u20ac&; & x;\n");
  EXPECT_EQ(unescaped.err, "");
  ToolResult fromInput = runTool({"xml", "unescape", "-"}, "&amp;amp;\n");
  EXPECT_EQ(fromInput.out, "&amp;\n");
  // A reference the escaper drops: its result is printed as it is, and
  // each such reference named once.
  ToolResult dropped = runTool({"xml", "unescape", "a&bogus;b&#0;&#xD800;&#x110000;&bogus;c"});
  EXPECT_EQ(dropped.status, 1);
  EXPECT_EQ(dropped.out, "abc\n");
  EXPECT_EQ(dropped.err,
            "ryxtext: xml: dropped &bogus;: no such entity\nryxtext: xml: dropped &#0;: not an XML character\n"
            "ryxtext: xml: dropped &#xD800;: not an XML character\nryxtext: xml: dropped &#x110000;: not an XML "
            "character\n");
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

TEST(XmlToolTest, PrettyChangesTheLayoutAsXmllintFormatDoes) {
  static const struct {
    const char* document;
    const char* pretty;
  } cases[] = {
      // Element content: one child a line; blank text goes, an element
      // without content becomes an empty tag.
      {"<r>\n\t<e/><e></e>\n  <f a='1' b=\"x&quot;&#10;&#9;&#13;&lt;&amp;&gt;\"/><!-- c --><?pi data?><?q?></r>",
       "<?xml version=\"1.0\"?>\n<r>\n  <e/>\n  <e/>\n  <f a=\"1\" b=\"x&quot;&#10;&#9;&#13;&lt;&amp;&gt;\"/>\n  <!-- "
       "c "
       "-->\n  <?pi data?>\n  <?q?>\n</r>\n"},
      // Mixed content, text lines and CDATA stay as they are.
      {"<p>hello   <b>big</b> world </p>", "<?xml version=\"1.0\"?>\n<p>hello   <b>big</b> world </p>\n"},
      {"<d>\n  <t>  two\n   lines  </t>\n  <s>  </s>\n</d>",
       "<?xml version=\"1.0\"?>\n<d>\n  <t>  two\n   lines  </t>\n  <s>  </s>\n</d>\n"},
      {"<a>\n  <b/>\n  text &#13;&gt;\n</a>", "<?xml version=\"1.0\"?>\n<a><b/>\n  text &#xD;&gt;\n</a>\n"},
      {"<a> <![CDATA[ <x> ]]> </a>", "<?xml version=\"1.0\"?>\n<a><![CDATA[ <x> ]]></a>\n"},
      {"<a xml:space=\"preserve\"> <b/> </a>", "<?xml version=\"1.0\"?>\n<a xml:space=\"preserve\"> <b/> </a>\n"},
      // The declaration and the document type; top-level comments and
      // instructions on lines of their own.
      {"<?xml version='1.0' standalone='yes'?><?top?><!--x--><a/><!--after-->",
       "<?xml version=\"1.0\" standalone=\"yes\"?>\n<?top?>\n<!--x-->\n<a/>\n<!--after-->\n"},
      {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"x.dtd\"><html/>",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"x.dtd\">\n<html/>\n"},
      // Indentation stops growing at 60 spaces, as libxml2's does.
      {"<a1><a2><a3><a4><a5><a6><a7><a8><a9><a10><a11><a12><a13><a14><a15><a16><a17><a18><a19><a20><a21><a22><a23>"
       "<a24><a25><a26><a27><a28><a29><a30><a31><a32>x</a32></a31></a30></a29></a28></a27></a26></a25></a24></a23>"
       "</a22></a21></a20></a19></a18></a17></a16></a15></a14></a13></a12></a11></a10></a9></a8></a7></a6></a5>"
       "</a4></a3></a2></a1>",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    ToolResult pretty = runTool({"xml", "pretty"}, c.document);
    ASSERT_EQ(pretty.status, 0) << pretty.err;
    if (c.pretty) EXPECT_EQ(pretty.out, c.pretty);
    EXPECT_EQ(pretty.out, xmllintFormat(c.document));
    EXPECT_EQ(runTool({"xml", "pretty"}, pretty.out).out, pretty.out);
  }
}

TEST(XmlToolTest, PrettyOfABrokenDocumentWritesWhatWasLaidOutAndSaysWhere) {
  ToolResult broken = runTool({"xml", "pretty"}, "<r><a>x</a>\n<b></c></r>");
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.out, "<?xml version=\"1.0\"?>\n<r>\n  <a>x</a>\n  <b>");
  EXPECT_EQ(broken.err, "ryxtext: xml: standard input:2:6: mismatched tag\n");
}

TEST(XmlToolTest, PrettyKeepsTheDocumentType) {
  // The internal subset as written (xmllint writes its own form of it);
  // references come out expanded.
  const char* document =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE a SYSTEM \"a.dtd\" [\n  <!ENTITY e \"&#169;v\">\n  <!-- note -->\n  <?keep "
      "it?>\n]>\n<a><b>&e;</b></a>";
  ToolResult pretty = runTool({"xml", "pretty"}, document);
  ASSERT_EQ(pretty.status, 0) << pretty.err;
  EXPECT_EQ(pretty.out,
            "<?xml version=\"1.0\"?>\n<!DOCTYPE a SYSTEM \"a.dtd\" [\n  <!ENTITY e \"&#169;v\">\n  <!-- note -->\n  "
            "<?keep it?>\n]>\n<a>\n  <b>\u00a9v</b>\n</a>\n");
  EXPECT_EQ(xmllint(pretty.out), "");
  EXPECT_EQ(runTool({"xml", "pretty"}, pretty.out).out, pretty.out);
}

// Compares long outputs without printing them whole: the first place they
// differ, with a little of each around it.
void expectSameText(const std::string& actual, const std::string& expected) {
  if (actual == expected) return;
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  size_t from = at > 40 ? at - 40 : 0;
  ADD_FAILURE() << "sizes " << actual.size() << " and " << expected.size() << ", first difference at byte " << at
                << ":\n"
                << actual.substr(from, 80) << "\n---\n"
                << expected.substr(from, 80);
}

// ASCII text as UTF-16 big-endian.
std::string bigEndian(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += '\0';
    out += c;
  }
  return out;
}

TEST(XmlToolTest, PrettyKeepsTheEncodingUnlessToldOtherwise) {
  static const struct {
    std::vector<std::string> options;
    std::string document;
    std::string pretty;
  } cases[] = {
      {{},
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\xE9</a>\n"},
      // The name as the document writes it.
      {{},
       "<?xml version=\"1.0\" encoding=\"cp1252\"?><a b=\"\x80\">\x93q\x94</a>",
       "<?xml version=\"1.0\" encoding=\"cp1252\"?>\n<a b=\"\x80\">\x93q\x94</a>\n"},
      {{},
       "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\x93\xFA\x95\x5C</a>",
       "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<a>\x93\xFA\x95\x5C</a>\n"},
      {{}, "\xEF\xBB\xBF<a>\xC3\xA9</a>", "<?xml version=\"1.0\"?>\n<a>\xC3\xA9</a>\n"},
      {{"--bom"}, "<a/>", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<a/>\n"},
      // What the output encoding lacks: a reference in text and values, a
      // CDATA section split around one; a refusal in a name or comment.
      {{"--encoding", "iso-8859-1"},
       "<a b=\"\xE2\x82\xAC\">\xE2\x82\xAC\xC3\xA9<![CDATA[x\xE2\x82\xACy]]></a>",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a "
       "b=\"&#8364;\">&#8364;\xE9<![CDATA[x]]>&#8364;<![CDATA[y]]></a>\n"},
      {{"--encoding", "US-ASCII"},
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>",
       "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n<a>&#233;</a>\n"},
      {{"--encoding", "windows-1252"},
       "<a>\xE2\x82\xAC\xE2\x82\xAD</a>",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<a>\x80&#8365;</a>\n"},
      {{"--encoding", "UTF-16BE"},
       "<a/>",
       "\xFE\xFF" + bigEndian("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<a/>\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    std::vector<std::string> args = {"xml", "pretty"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ToolResult pretty = runTool(args, c.document);
    ASSERT_EQ(pretty.status, 0) << pretty.err;
    EXPECT_EQ(pretty.out, c.pretty);
    EXPECT_EQ(xmllint(pretty.out), "");
    EXPECT_EQ(runTool(args, pretty.out).out, pretty.out);
  }
  expectRefusal(runTool({"xml", "pretty", "--encoding", "US-ASCII"}, "<\xC3\xA9/>"), 1,
                "cannot write a name holding U+00E9 in US-ASCII");
  ToolResult comment = runTool({"xml", "pretty", "--encoding", "ISO-8859-1"}, "<a><!--\xE2\x82\xAC--></a>");
  EXPECT_EQ(comment.status, 1);
  EXPECT_EQ(comment.err, "ryxtext: xml: cannot write a comment holding U+20AC in ISO-8859-1\n");
}

// `pretty` of each document: xmllint's layout, and in every output
// encoding accepted by xmllint, the same events, and the same again.
void expectPrettyKeepsEvents(const std::vector<std::string>& documents) {
  for (const std::string& path : documents) {
    SCOPED_TRACE(path);
    ToolResult original = runTool({"xml", "events", path});
    ASSERT_EQ(original.status, 0) << original.err;
    expectSameText(runTool({"xml", "pretty", path}).out, xmllintFormat(readFile(path)));
    for (const char* encoding : {"UTF-8", "UTF-16", "UTF-16BE", "ISO-8859-1", "US-ASCII", "windows-1252"}) {
      SCOPED_TRACE(encoding);
      ToolResult pretty = runTool({"xml", "pretty", "--encoding", encoding, path});
      ASSERT_EQ(pretty.status, 0) << pretty.err;
      EXPECT_EQ(xmllint(pretty.out), "");
      ToolResult again = runTool({"xml", "events"}, pretty.out);
      ASSERT_EQ(again.status, 0) << again.err;
      EXPECT_TRUE(eventsButBlankText(again.out) == eventsButBlankText(original.out));
      expectSameText(runTool({"xml", "pretty", "--encoding", encoding}, pretty.out).out, pretty.out);
    }
  }
}

TEST(XmlToolTest, PrettyOfRealDocuments) {
  std::vector<std::string> documents = documentsIn(RYXTEXT_TESTS_DIR "/data/xml", ".xml");
  ASSERT_FALSE(documents.empty()) << "no documents in " RYXTEXT_TESTS_DIR "/data/xml";
  expectPrettyKeepsEvents(documents);
}

TEST(XmlToolTest, PrettyOfTheBenchmarkDocuments) {
  if (testing_support::benchDataFolder().empty()) GTEST_SKIP() << testing_support::kNoBenchData;
  std::vector<std::string> documents = documentsIn(testing_support::benchDataFolder() + "/xml", ".xml");
  ASSERT_FALSE(documents.empty()) << "no documents in " << testing_support::benchDataFolder() << "/xml";
  expectPrettyKeepsEvents(documents);
}

TEST(XmlToolTest, HostileDocumentsEndCleanly) {
  std::string laughs = "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
  std::string previous = "a";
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
  for (int i = 0; i < 20000; ++i) deep += "<e>";
  deep += "x";
  for (int i = 0; i < 20000; ++i) deep += "</e>";
  ToolResult pretty = runTool({"xml", "pretty"}, deep);
  EXPECT_EQ(pretty.status, 0) << pretty.err;
  EXPECT_LT(pretty.out.size(), 20000u * 150);  // the indentation stops growing at 60 spaces
  // (xmllint refuses more than 256 levels without --huge; our parser reads it.)
  EXPECT_EQ(runTool({"xml", "check"}, pretty.out).status, 0);
  // An element whose text comes only after more element content than
  // pretty waits for: laid out as element content up to there, and still
  // the same document but blank text.
  std::string wide = "<r>";
  for (int i = 0; i < 20000; ++i) wide += "\n<e>x</e>";
  wide += "tail <b/> end</r>";
  ToolResult laid = runTool({"xml", "pretty"}, wide);
  ASSERT_EQ(laid.status, 0) << laid.err;
  EXPECT_EQ(xmllint(laid.out), "");
  EXPECT_TRUE(eventsButBlankText(runTool({"xml", "events"}, laid.out).out) ==
              eventsButBlankText(runTool({"xml", "events"}, wide).out));
  EXPECT_NE(laid.out.find("\n  <e>x</e>\n"), std::string::npos);
  EXPECT_NE(laid.out.find("<e>x</e>tail <b/> end</r>\n"), std::string::npos);
}

}  // namespace
