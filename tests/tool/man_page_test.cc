// The manual page ryxtext(1): made by `ryxtext --man` from the command
// table, it names every command the tool lists and holds every line of
// each command's help, and the build's copy is that output.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/tool_runner.h"

namespace {

using testing_support::runTool;
using testing_support::ToolResult;

// The command names of `ryxtext --help`: the lines after "Commands:" up to
// the blank line, each "  NAME  summary".
std::vector<std::string> listedCommands() {
  std::istringstream help(runTool({"--help"}).out);
  std::vector<std::string> names;
  bool inList = false;
  for (std::string line; std::getline(help, line);) {
    if (line == "Commands:") {
      inList = true;
    } else if (inList && line.empty()) {
      break;
    } else if (inList) {
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return names;
}

// `text` as the page writes it: backslashes and minus signs escaped, and
// each character beyond ASCII (UTF-8) as \[uXXXX].
std::string roff(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0xC0) {
      int length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      unsigned code = c & (0x7F >> length);
      for (int k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(text[++i]) & 0x3F);
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\[u%04X]", code);
      out += escape;
    } else {
      out += c == '\\' ? std::string("\\e") : c == '-' ? std::string("\\-") : std::string(1, static_cast<char>(c));
    }
  }
  return out;
}

TEST(ManPageTest, EveryCommandWithAllOfItsHelp) {
  ToolResult man = runTool({"--man"});
  ASSERT_EQ(man.status, 0);
  EXPECT_EQ(man.out.rfind(".\\\"", 0), 0u);
  EXPECT_NE(man.out.find(".TH RYXTEXT 1 "), std::string::npos);
  std::vector<std::string> names = listedCommands();
  ASSERT_GE(names.size(), 20u) << "the help lists the commands";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_NE(man.out.find(".SS \"" + roff(name) + "\"\n"), std::string::npos);
    // Every line of the command's own help but the usage line, which the
    // page sets in bold.
    std::istringstream help(runTool({name, "--help"}).out);
    std::string line;
    std::getline(help, line);
    EXPECT_EQ(line.rfind("usage: ryxtext " + name, 0), 0u);
    while (std::getline(help, line)) {
      if (line.empty()) continue;
      std::string expected = roff(line);
      if (expected[0] == '.' || expected[0] == '\'') expected = "\\&" + expected;
      EXPECT_NE(man.out.find(expected), std::string::npos) << line;
    }
  }
  ToolResult extra = runTool({"--man", "x"});
  EXPECT_NE(extra.status, 0) << "--man takes no operands";
}

TEST(ManPageTest, TheBuiltPageIsTheToolsOutput) {
  std::ifstream file(RYXTEXT_MAN_PAGE, std::ios::binary);
  ASSERT_TRUE(file) << RYXTEXT_MAN_PAGE;
  std::stringstream page;
  page << file.rdbuf();
  EXPECT_EQ(page.str(), runTool({"--man"}).out);
}

// groff's own check of the page: no warning of any kind.
TEST(ManPageTest, GroffReadsItWithoutAWarning) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
  std::string command = std::string("groff -man -Tutf8 -ww -z ") + RYXTEXT_MAN_PAGE + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string warnings;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) warnings += buffer;
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(warnings, "");
}

}  // namespace
