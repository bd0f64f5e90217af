/*
 * Checks the behaviour the commands of the tool have in common: help and version output, exit
 * statuses, the wording of errors and the meaning of "--", together with what string-info prints.
 * The program is run through runTool, and the tests read the status, output and error text of the
 * ToolResult; failures mostly go to expectRefusal with a status and a piece of the message. Status
 * 0 is success, 1 means the input could not be read or decoded, and 2 means the command line was
 * wrong. Where two invocations must agree, their outputs are compared with each other, so the
 * wording can change without touching the test.
 */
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
  // rfind with position 0 can match only at the start, which makes this a test for a prefix.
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
  // Lengths are neither bytes nor characters: the second-to-last text is five bytes but three
  // units, and the emoji is one character but two units. An empty argument is a valid TEXT, unlike
  // a missing one.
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
  // The input has six bytes; the newline that ends it is not counted.
  EXPECT_EQ(piped.out, "length: 5\nempty: no\n");
  // C0 80 is an overlong form of U+0000, which UTF-8 forbids, so a decoder that merely combines
  // the bits would wrongly accept it.
  ToolResult bad = runTool({"string-info", "-"}, "\xc0\x80");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("not valid UTF-8"), std::string::npos);
}

}  // namespace

namespace {

// Every message has the shape "ryxtext: COMMAND: message"; usage errors add
// the usage line and where to find more.
TEST(ToolTest, OneMessageShapeEverywhere) {
  // Messages that end in a newline also pin the end of their line, so nothing may be added there.
  // In the last case the number of operands is checked before standard input is used twice, hence
  // "expected one TEXT".
  static const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{}, 2, "usage: ryxtext COMMAND [ARGS...]\nTry 'ryxtext --help' for more information.\n"},
      {{"--help", "x"}, 2, "ryxtext: --help takes no operands (got 'x')\n"},
      {{"--version", "x"}, 2, "ryxtext: --version takes no operands (got 'x')\n"},
      {{"--bogus"}, 2, "ryxtext: unknown option '--bogus'\n"},
      {{"str"}, 2, "ryxtext: str: expected a subcommand\nusage: ryxtext str SUBCOMMAND"},
      {{"base64", "-x"}, 2, "Try 'ryxtext base64 --help' for more information.\n"},
      {{"base64", "/"}, 1, "ryxtext: base64: /: Is a directory\n"},
      {{"crc32", "/"}, 1, "ryxtext: crc32: /: Is a directory\n"},
      {{"crc32", "/nonexistent"}, 1, "ryxtext: crc32: /nonexistent: No such file or directory\n"},
      {{"transcode", "--from", "utf8", "--to", "utf8", "/nonexistent"}, 1, "ryxtext: transcode: /nonexistent: No such"},
      {{"string-info", "-", "-"}, 2, "ryxtext: string-info: expected one TEXT\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    expectRefusal(runTool(c.args), c.status, c.message);
  }
}

// "--" ends the options, --help included; before it, --help wins.
TEST(ToolTest, DoubleDashShieldsOperandsFromHelp) {
  ToolResult hashed = runTool({"hash", "--", "--help"});
  EXPECT_EQ(hashed.status, 0) << hashed.err;
  // Hashing the same six bytes from standard input gives the value to compare with, so no digest
  // is written into the test.
  EXPECT_EQ(hashed.out, runTool({"hash", "-"}, "--help").out);
  EXPECT_EQ(hashed.out.find("usage"), std::string::npos);
  ToolResult info = runTool({"string-info", "--", "--help"});
  EXPECT_EQ(info.out, "length: 6\nempty: no\n");
  ToolResult formatted = runTool({"format", "--", "%(1)", "--help"});
  // The placeholder %(1) takes the first argument after the format, which here is the literal text
  // "--help".
  EXPECT_EQ(formatted.out, "--help\n");
  ToolResult help = runTool({"hash", "--help", "--"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: ryxtext hash TEXT\n", 0), 0u);
}

// Help fits a terminal: every line under 80 columns, for every command.
TEST(ToolTest, HelpLinesFitEightyColumns) {
  ToolResult help = runTool({"--help"});
  std::vector<std::string> texts = {help.out};
  // Takes command names from the general help, so a new command is covered once it is listed. A
  // name starts three positions after the newline and runs to the next space: with the newline at
  // 100 and crc32 listed, it covers 103 to 107. On a line indented further, position 103 is itself
  // a space, the name is empty and the line is skipped.
  for (size_t at = help.out.find("\n  "); at != std::string::npos; at = help.out.find("\n  ", at + 1)) {
    std::string name = help.out.substr(at + 3, help.out.find(' ', at + 3) - at - 3);
    if (name.empty() || name[0] == ' ') continue;
    ToolResult commandHelp = runTool({name, "--help"});
    EXPECT_EQ(commandHelp.status, 0) << name;
    EXPECT_EQ(commandHelp.out.rfind("usage: ryxtext " + name, 0), 0u) << name;
    texts.push_back(commandHelp.out);
  }
  // Keeps the test from passing on nothing if the help's layout changes and the scan finds no
  // names. The general help is one of the texts, so at least ten commands are needed.
  EXPECT_GT(texts.size(), 10u);
  for (const std::string& text : texts) {
    size_t start = 0;
    // The newline is not part of end - start, so the longest line allowed has 79 bytes.
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
      EXPECT_LT(end - start, 80u) << text.substr(start, end - start);
  }
}

}  // namespace

namespace {

// "ryxtext help" is --help; "ryxtext help COMMAND" is that command's.
TEST(ToolTest, HelpCommand) {
  EXPECT_EQ(runTool({"help"}).out, runTool({"--help"}).out);
  ToolResult one = runTool({"help", "transcode"});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.out, runTool({"transcode", "--help"}).out);
  // An unknown command name and a surplus operand are both usage errors of help itself, so they
  // show the usage line of help and exit with 2.
  expectRefusal(runTool({"help", "no-such"}), 2, "usage: ryxtext help [COMMAND]");
  expectRefusal(runTool({"help", "hash", "x"}), 2, "usage: ryxtext help [COMMAND]");
}

}  // namespace
