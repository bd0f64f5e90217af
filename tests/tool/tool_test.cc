#include <gtest/gtest.h>

#include "support/tool_runner.h"

namespace {

using testing_support::expectRefusal;
using testing_support::runTool;
using testing_support::ToolResult;

TEST(ToolTest, HelpAndVersion) {
  ToolResult help = runTool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: ryxtext COMMAND"), std::string::npos);
  EXPECT_NE(help.out.find("string-info"), std::string::npos);
  ToolResult version = runTool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("ryxtext ", 0), 0u);
  ToolResult commandHelp = runTool({"string-info", "--help"});
  EXPECT_EQ(commandHelp.status, 0);
  EXPECT_NE(commandHelp.out.find("usage: ryxtext string-info TEXT"), std::string::npos);
}

TEST(ToolTest, UsageErrorsExitTwo) {
  static const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "usage:"},
      {{"no-such-command"}, "unknown command"},
      {{"string-info"}, "expected one TEXT"},
      {{"string-info", "a", "b"}, "expected one TEXT"},
      {{"string-info", "--bogus", "a"}, "unknown option --bogus"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    expectRefusal(runTool(c.args), 2, c.message);
  }
}

TEST(ToolTest, StringInfoCountsUtf16Units) {
  static const struct {
    std::string text;
    const char* expected;
  } cases[] = {
      {"abc", "length: 3\nempty: no\n"},
      {"", "length: 0\nempty: yes\n"},
      {"\xc3\xa9t\xc3\xa9", "length: 3\nempty: no\n"},
      {"\xf0\x9f\x98\x80", "length: 2\nempty: no\n"},  // a surrogate pair
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ToolResult result = runTool({"string-info", c.text});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.expected);
  }
}

TEST(ToolTest, StringInfoReadsStandardInputAndRejectsBadUtf8) {
  ToolResult piped = runTool({"string-info", "-"}, "hello\n");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, "length: 5\nempty: no\n");
  ToolResult bad = runTool({"string-info", "-"}, "\xc0\x80");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("not valid UTF-8"), std::string::npos);
}

}  // namespace
