#include <gtest/gtest.h>

#include "support/tool_runner.h"

namespace {

using testing_support::runTool;
using testing_support::ToolResult;

TEST(FormatCommandTest, FillsTemplates) {
  static const struct {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"format", "%(1) of %int(2:3)", "a", "5"}, "a of 005\n"},
      {{"format", "100%%"}, "100%\n"},
      {{"format", "%x(1:4)|%hex(2)", "255", "-1"}, "00FF|FFFFFFFFFFFFFFFF\n"},
      {{"format", "%f(1:2)|%(1)|%i(1)", "2.5"}, "2.50|2.5|2\n"},
      // Not numbers in the narrow sense: passed as strings.
      {{"format", "[%(1)][%(2)][%(3)][%(4)]", "+5", " 42", "0x10", "1-2"}, "[+5][ 42][0x10][1-2]\n"},
      // A number placeholder takes any number of 64 bits or a double.
      {{"format", "%i(1)|%x(1)|%i(2)|%f(3:1)|%i(4)", "+5", "-9223372036854775808", "7", "1e5"},
       "5|5|-9223372036854775808|7.0|100000\n"},
      {{"format", "%(1)", "-42"}, "-42\n"},
      {{"format", "caf\xC3\xA9 %(1)", "\xE2\x82\xAC"}, "caf\xC3\xA9 \xE2\x82\xAC\n"},
      {{"format", "--", "-%(1)", "1"}, "-1\n"},
      {{"format", ""}, "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    ToolResult result = runTool(c.args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
}

TEST(FormatCommandTest, TemplateFromStandardInput) {
  ToolResult result = runTool({"format", "-", "7"}, "n=%int(1:2)\n");
  EXPECT_EQ(result.status, 0) << result.err;
  // Only one newline comes out although the template read from standard input already ends in one.
  // Templates given as arguments have none and gain one.
  EXPECT_EQ(result.out, "n=07\n");
}

TEST(FormatCommandTest, UnfillableTemplatesFail) {
  // With the arguments "1" and "2", these name a missing third argument, use a bare percent sign,
  // leave a placeholder unclosed, and ask for a width of 1000 and for 400 decimals.
  for (const char* format : {"%(3)", "50% off", "%(1", "%int(1:1000)", "%f(1:400)"}) {
    SCOPED_TRACE(format);
    ToolResult result = runTool({"format", format, "1", "2"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.empty());
    EXPECT_NE(result.err.find("cannot be filled"), std::string::npos) << result.err;
  }
  ToolResult usage = runTool({"format"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("expected a TEMPLATE"), std::string::npos);
}

// An ARG that a number placeholder cannot hold is a data error naming it,
// not a wrapped number or 0.
TEST(FormatCommandTest, ArgumentsThePlaceholderCannotHoldFail) {
  static const struct {
    const char* format;
    const char* arg;
    const char* message;
  } cases[] = {
      {"%int(1)", "99999999999999999999", "%int(1): ARG 1 (99999999999999999999) does not fit a 64-bit integer"},
      {"%(1)", "9223372036854775808", "%(1): ARG 1 (9223372036854775808) does not fit a 64-bit integer"},
      {"%hex(1)", "-9223372036854775809", "%hex(1): ARG 1 (-9223372036854775809) does not fit a 64-bit integer"},
      {"%i(1)", "1e19", "%i(1): ARG 1 (1e19) does not fit a 64-bit integer"},
      {"%int(1)", "abc", "%int(1): ARG 1 (abc) is not a number"},
      {"%x(1)", "ff", "%x(1): ARG 1 (ff) is not a number"},
      {"%float(1:2)", "1,5", "%float(1:2): ARG 1 (1,5) is not a number"},
      {"%i(1)", "-", "%i(1): ARG 1 (-) is not a number"},
      {"%f(1)", "1e999", "%f(1): ARG 1 (1e999) does not fit a double"},
      {"%(1)", "-1e400", "%(1): ARG 1 (-1e400) does not fit a double"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.arg);
    ToolResult result = runTool({"format", std::string("x ") + c.format, c.arg});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(std::string("ryxtext: format: ") + c.message), std::string::npos) << result.err;
  }
  // The second ARG is named, not the first.
  ToolResult second = runTool({"format", "%(1) %int(2)", "a", "b"});
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("%int(2): ARG 2 (b) is not a number"), std::string::npos) << second.err;
}

// Results are listed by argument number, not by place in the template: "%f(2);%x(1)" prints
// argument 1 first. A width on %s counts characters, so :3 takes three characters that fill five
// bytes and leaves 99 for the next placeholder. A mismatch ends the scan, hence "x,abc" fills
// nothing even though %s(2) could match.
TEST(ScanCommandTest, PrintsEachFilledArgumentWithItsKind) {
  static const struct {
    const char* format;
    const char* text;
    const char* out;
  } cases[] = {
      {"%i(1),%s(2)", "42,abc def", "filled: 2\n1: int 42\n2: string abc\n"},
      {"%i(1),%s(2)", "x,abc", "filled: 0\n"},
      {"%f(2);%x(1)", "-1.5e2;ff", "filled: 2\n1: int 255\n2: float -150\n"},
      {"%s(1:3)%(2)",
       "\xC3\xA9t\xC3\xA9"
       "99",
       "filled: 2\n1: string \xC3\xA9t\xC3\xA9\n2: int 99\n"},
      {"a%(1)", "b1", "filled: 0\n"},
      {"%(1)", "", "filled: 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    ToolResult result = runTool({"scan", c.format, c.text});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
  ToolResult usage = runTool({"scan", "%(1)"});
  EXPECT_EQ(usage.status, 2);
}

TEST(HashCommandTest, HashesTheUtf8Bytes) {
  static const struct {
    const char* text;
    const char* out;
  } cases[] = {
      {"", "0\n"},
      {"a", "291\n"},
      {"abc", "57888342\n"},
      {"hello", "495805608\n"},
      {"\xC3\xA9", "2147404828\n"},  // signed bytes -61, -87
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ToolResult result = runTool({"hash", c.text});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
  // A lone dash makes the command read standard input. Without any operand it is a usage error
  // instead, as the next check shows.
  ToolResult fromInput = runTool({"hash", "-"}, "abcd\n");
  EXPECT_EQ(fromInput.out, "184288298\n");
  EXPECT_EQ(runTool({"hash"}).status, 2);
}

}  // namespace

namespace {

// Nothing silently altered: %string prints an ARG's own text, and a number
// too large for its placeholder is an error, not a clamped value.
TEST(FormatCommandTest, OperandsKeepTheirTextAndNumbersTheirValue) {
  // The scan rows sit on the limits: 9223372036854775807 is the largest signed 64-bit value and
  // one more is refused, while the 17 hex digits of 10000000000000000 need a 65th bit. The row
  // with "007" shows that %s keeps leading zeros a number would lose.
  static const struct {
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;  // within standard error
  } cases[] = {
      {{"format", "%string(1)", "42"}, 0, "42\n", ""},
      {{"format", "%s(1)|%int(1:4)|%(1)|%hex(1)", "42"}, 0, "42|0042|42|2A\n", ""},
      {{"format", "%(1) %s(2) %s(1)", "-7", "x y"}, 0, "-7 x y -7\n", ""},
      {{"format", "%s(1)", "007"}, 0, "007\n", ""},
      {{"format", "%s(2)", "a"}, 1, "", "ryxtext: format: TEMPLATE cannot be filled"},
      {{"format", "%(0)", "a"}, 1, "", "TEMPLATE cannot be filled"},
      {{"scan", "%i(1)", "9223372036854775807"}, 0, "filled: 1\n1: int 9223372036854775807\n", ""},
      {{"scan", "%i(1),%s(2)", "9223372036854775808,x"},
       1,
       "",
       "ryxtext: scan: the number 9223372036854775808 does not fit %i(1) (64 bits)\n"},
      {{"scan", "a%(1) %x(2)", "a5 10000000000000000"}, 1, "", "the number 10000000000000000 does not fit %x(2)"},
      {{"scan", "%f(1)!", "-1e999!"}, 1, "", "the number -1e999 does not fit %f(1) (a double)"},
      {{"scan", "%i(1)", "-99999999999999999999"}, 1, "", "does not fit %i(1)"},
      // A number that is not there is a short match, as before.
      {{"scan", "%i(1),%i(2)", "5,x"}, 0, "filled: 1\n1: int 5\n", ""},
  };
  for (const auto& c : cases) {
    // Reads the third argument unconditionally, so every row of this table must have at least
    // three.
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    ToolResult result = runTool(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    if (*c.err) EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    // An empty expectation is a demand in itself: the tool must then print nothing on standard
    // error.
    if (!*c.err) EXPECT_EQ(result.err, "");
  }
}

}  // namespace
