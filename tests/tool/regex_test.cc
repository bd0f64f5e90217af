// The `regex` command, run as a user runs it.
#include <gtest/gtest.h>

#include "support/tool_runner.h"

namespace {

using testing_support::expectRefusal;
using testing_support::runTool;
using testing_support::ToolResult;

TEST(RegexCommandTest, OneLinePerSubjectAndTheExitStatus) {
  static const struct {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string expected;
  } cases[] = {
      {{"regex", "a|b", "a", "b"}, "", 0, "match\nmatch\n"},
      {{"regex", "a|b", "a", "ab", "b"}, "", 1, "match\nno match\nmatch\n"},
      {{"regex", "abc", "ABC"}, "", 1, "no match\n"},
      {{"regex", "-i", "abc", "ABC"}, "", 0, "match\n"},
      {{"regex", "--ignore-case", "\xc3\xa9", "\xc3\x89"}, "", 0, "match\n"},
      {{"regex", ".", "\xc3\xa9"}, "", 0, "match\n"},
      {{"regex", ".", "\xe9"}, "", 1, "no match\n"},  // invalid UTF-8 subject
      {{"regex", "a*", ""}, "", 0, "match\n"},
      {{"regex", "x", "-"}, "x\n", 0, "match\n"},
      {{"regex", "-", "xy"}, "x.\n", 0, "match\n"},
      {{"regex", "[ab]"}, "a\nb\r\nc\n", 1, "match\nmatch\nno match\n"},  // a filter over lines
      {{"regex", "[ab]"}, "", 0, ""},
      {{"regex", "--", "-i", "-i"}, "", 0, "match\n"},
      {{"regex", "^(?:\\s\\s)+$", "-"}, std::string(200000, ' '), 0, "match\n"},       // 100 000 repetitions
      {{"regex", "^(?:\\s\\s)+$", "-"}, std::string(20000000, ' '), 1, "no match\n"},  // a limit, no crash
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + (c.args.size() > 2 ? c.args[2].substr(0, 20) : ""));
    ToolResult result = runTool(c.args, c.input);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, c.expected);
  }
}

TEST(RegexCommandTest, RefusesWhatItCannotMatch) {
  // Offsets count from 0. For "(" offset 1 is the end of the pattern, where the closing
  // parenthesis is missed; for "a\xe9" it is the bad byte after the a.
  static const struct {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string message;
  } cases[] = {
      {{"regex"}, "", 2, "ryxtext: regex: expected a PATTERN"},
      {{"regex", "(", "x"}, "", 2, "ryxtext: regex: PATTERN does not compile at offset 1: missing )"},
      {{"regex", "a\xe9", "x"}, "", 2, "ryxtext: regex: PATTERN does not compile at offset 1: invalid UTF-8 string"},
      {{"regex", "--bogus", "a"}, "", 2, "ryxtext: regex: "},
      {{"regex", "-"}, "a\n", 2, "standard input can give only one"},
      {{"regex", "a", "-", "-"}, "a\n", 2, "standard input can give only one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "");
    expectRefusal(runTool(c.args, c.input), c.status, c.message);
  }
}

TEST(RegexCommandTest, ASubjectWithANulByteIsReportedNotCut) {
  // The length 6 is needed: built from the literal alone, the string would end at the NUL and hold
  // just "a".
  ToolResult result = runTool({"regex", "a"}, std::string("a\0b\na\n", 6));
  EXPECT_EQ(result.status, 1);
  // The single "match" belongs to the second line. The first is reported on standard error and
  // sets the status, but does not stop the run.
  EXPECT_EQ(result.out, "match\n");
  EXPECT_NE(result.err.find("ryxtext: regex: SUBJECT holds a NUL byte"), std::string::npos) << result.err;
}

}  // namespace
