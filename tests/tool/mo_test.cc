// The `mo` command, run as a user runs it, on catalogs that msgfmt makes
// from the translation tests' .po sources.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/tool_runner.h"

namespace {

using testing_support::expectRefusal;
using testing_support::runTool;
using testing_support::ToolResult;

// Gives each test its own new folder holding app.po compiled twice, once per byte order. An MO
// file may be written in either order, so a reader must detect which one it has. Nothing is shared
// between tests, and one may add files to dir_, as the damaged catalog does below.
class MoCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, not a pointer to a literal, because mkdtemp overwrites the six X's in
    // place with the name it picked.
    char folder[] = "/tmp/ryxtext-mo-tool-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    for (const char* endianness : {"little", "big"}) {
      std::string command = std::string(RYXTEXT_MSGFMT) + " --endianness=" + endianness + " -o '" +
                            catalog(endianness) + "' '" + RYXTEXT_TRANSLATION_DATA + "/app.po'";
      ASSERT_EQ(system(command.c_str()), 0) << command;
    }
  }
  // Runs after a failed test body too, so the folder does not outlive the test.
  void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0); }

  std::string catalog(const std::string& endianness) const { return dir_ + "/app-" + endianness + ".mo"; }
  std::string bytesOf(const std::string& path) const {
    // Binary mode and istreambuf_iterator hand over the bytes unchanged. A formatted read would
    // skip whitespace bytes and corrupt the catalog sent through standard input.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string dir_;
};

TEST_F(MoCommandTest, DumpListsEveryEntryOnALine) {
  const std::string expected =
      "\tBold\t<b>gras</b> & \xc3\xa9t\xc3\xa9\n"
      "\tHello\tBonjour\n"
      "Menu\tSave\tEnregistrer sous\n"
      "\tPrice\t$$5 or $1, $UNDEF\n"
      "\tQuit\tQuitter $APP\n"
      "Toolbar\tSave\tEnregistrer\n"
      "Dialog\tClose\tFermer la fen\xc3\xaatre\n"
      "Menu\tClose\tFermer\n"
      "Menu\tOpen\tOuvrir\n"
      "\ta &lt; b\ta est plus petit que b\n"
      "\tcaf&#233;\tle caf\xc3\xa9\n"
      "\tfile\tfichier\tfichiers\n";  // every plural form
  for (const char* endianness : {"little", "big"}) {
    SCOPED_TRACE(endianness);
    ToolResult result = runTool({"mo", "dump", catalog(endianness)});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, expected);
    ToolResult piped = runTool({"mo", "dump", "-"}, bytesOf(catalog(endianness)));
    EXPECT_EQ(piped.out, expected);
    ToolResult noFile = runTool({"mo", "dump"}, bytesOf(catalog(endianness)));
    EXPECT_EQ(noFile.status, 0) << noFile.err;
    EXPECT_EQ(noFile.out, expected);
  }
}

TEST_F(MoCommandTest, TranslatePrintsOneTranslation) {
  const std::string little = catalog("little"), big = catalog("big");
  static const struct {
    std::vector<std::string> options;
    std::string key;
    std::string expected;
  } cases[] = {
      {{}, "Hello", "Bonjour\n"},
      {{"--context", "Menu"}, "Close", "Fermer\n"},
      {{"--context=Dialog"}, "Close", "Fermer la fen\xc3\xaatre\n"},
      {{"--context", "Toolbar"}, "Save", "Enregistrer\n"},
      {{}, "a < b", "a est plus petit que b\n"},  // looked up as "a &lt; b"
      {{}, "caf\xc3\xa9", "le caf\xc3\xa9\n"},
      {{"--var",
        "APP=\xc3\x89"
        "diteur"},
       "Quit",
       "Quitter \xc3\x89"
       "diteur\n"},
      {{"--var", "APP=one", "--var", "APP=two"}, "Quit", "Quitter one\n"},  // the first stays
      {{}, "Quit", "Quitter $APP\n"},
      {{"--var", "x=1"}, "not in it: $x $$", "not in it: 1 $\n"},
      {{}, "not in it", "not in it\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    std::vector<std::string> args = {"mo", "translate", little};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(c.key);
    ToolResult result = runTool(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.expected);
  }
  // Plural forms by the catalog's rule (French: n > 1), and gettext's
  // fallback for a key the catalog lacks.
  static const struct {
    std::vector<std::string> args;
    std::string expected;
  } plurals[] = {
      {{"-n", "0", "--plural", "files"}, "fichier\n"},
      {{"-n", "1", "--plural", "files"}, "fichier\n"},
      {{"-n", "2", "--plural", "files"}, "fichiers\n"},
      {{"-n", "18446744073709551615", "--plural", "files"}, "fichiers\n"},
      {{"-n2", "--plural=files", "--context", "Other"}, "fichiers\n"},
  };
  for (const auto& c : plurals) {
    SCOPED_TRACE(c.args[1]);
    std::vector<std::string> args = {"mo", "translate", big};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("file");
    ToolResult result = runTool(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.expected);
  }
  for (const char* count : {"1", "7"}) {
    ToolResult result = runTool({"mo", "translate", little, "-n", count, "--plural", "%d dogs", "%d dog"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, count[0] == '1' ? "%d dog\n" : "%d dogs\n");
  }
  // Several catalogs, and the key from standard input.
  ToolResult result = runTool({"mo", "translate", little, big, "-"}, "Hello\n");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Bonjour\n");
}

TEST_F(MoCommandTest, OrdinaryGettextCatalogsAreFoundByTheirText) {
  const std::string mo = dir_ + "/gettext.mo";
  std::string command = std::string(RYXTEXT_MSGFMT) + " -o '" + mo + "' '" + RYXTEXT_TRANSLATION_DATA + "/gettext.po'";
  ASSERT_EQ(system(command.c_str()), 0) << command;
  static const struct {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"Gr\xc3\xbc\xc3\x9f"
        "e"},
       "Greetings\n"},
      {{"a<b & c"}, "a kleiner b und c\n"},
      {{"Save \"%s\""}, "\xe2\x80\x9e%s\xe2\x80\x9c speichern\n"},
      {{"Tom & Jerry"}, "Tom und Jerry\n"},
      {{"--context", "Men\xc3\xbc",
        "\xc3\x96"
        "ffnen"},
       "Open (menu)\n"},
      {{"-n", "3", "--plural",
        "Gr\xc3\xb6\xc3\x9f"
        "en",
        "Gr\xc3\xb6\xc3\x9f"
        "e"},
       "sizes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = {"mo", "translate", mo};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolResult result = runTool(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.expected);
  }
  ToolResult dump = runTool({"mo", "dump", mo});
  EXPECT_NE(dump.out.find("\tGr&#246;&#223;e\tsize\tsizes\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("\ta&lt;b &amp; c\ta kleiner b und c\n"), std::string::npos) << dump.out;
}

TEST_F(MoCommandTest, RefusesWhatIsNotACatalog) {
  std::string damaged = bytesOf(catalog("little"));
  damaged.resize(damaged.size() / 2);
  std::ofstream(dir_ + "/damaged.mo", std::ios::binary) << damaged;
  const std::string damagedPath = dir_ + "/damaged.mo";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"mo"}, 2, "ryxtext: mo: expected a subcommand"},
      {{"mo", "list"}, 2, "ryxtext: mo: unknown subcommand 'list'"},
      {{"mo", "dump", "a.mo", "b.mo"}, 2, "ryxtext: mo: dump: expected one FILE at most"},
      {{"mo", "dump"}, 1, "ryxtext: mo: standard input: not a GNU MO catalog"},
      {{"mo", "translate", "x.mo", "-n", "2", "k"}, 2, "translate: -n and --plural go together"},
      {{"mo", "translate", "x.mo", "--plural", "ks", "k"}, 2, "translate: -n and --plural go together"},
      {{"mo", "translate", "x.mo", "-n", "-1", "--plural", "ks", "k"}, 2, "-n expects a count from 0 to"},
      {{"mo", "translate", "x.mo", "-n", "18446744073709551616", "--plural", "ks", "k"}, 2, "-n expects a count"},
      {{"mo", "translate", "x.mo", "-n", "2x", "--plural", "ks", "k"}, 2, "-n expects a count"},
      {{"mo", "translate", "x.mo", "-n", "2", "--plural", "-", "-"}, 2, "standard input can give only one operand"},
      {{"mo", "translate", "Hello"}, 2, "ryxtext: mo: translate: expected FILE... and a KEY"},
      {{"mo", "translate", "-", "-"}, 2, "standard input can give only one operand"},
      {{"mo", "translate", "x.mo", "--var", "APP", "k"}, 2, "--var expects NAME=VALUE"},
      {{"mo", "translate", "x.mo", "--var", "A1=x", "k"}, 2, "--var NAME must be ASCII letters: 'A1'"},
      {{"mo", "dump", "/nonexistent/app.mo"}, 1, "ryxtext: mo: /nonexistent/app.mo: "},
      {{"mo", "dump", RYXTEXT_TRANSLATION_DATA "/app.po"}, 1, "app.po: not a GNU MO catalog, or a damaged one"},
      {{"mo", "dump", damagedPath}, 1, "damaged.mo: not a GNU MO catalog, or a damaged one"},
      {{"mo", "translate", damagedPath, "Hello"}, 1, "damaged.mo: not a GNU MO catalog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
    expectRefusal(runTool(c.args), c.status, c.message);
  }
}

}  // namespace
