// The `str` command, run as a user runs it.
#include <gtest/gtest.h>

#include "support/tool_runner.h"

namespace {

using testing_support::expectRefusal;
using testing_support::runTool;
using testing_support::ToolResult;

TEST(StrCommandTest, PrintsEachSubcommandsResult) {
  // Positions from find start at 0 and count UTF-16 units: the emoji takes two, so the "a" after
  // it is at 2. A search that finds nothing prints -1 and still exits 0. For tokenize, a line is
  // the token, a tab and the delimiter that ended it, with nothing after the tab when the text ran
  // out. "a,,b," gives two tokens; --keep-empty adds the one between the commas, but none after
  // the last comma.
  static const struct {
    std::vector<std::string> args;
    std::string input;
    std::string expected;
  } cases[] = {
      {{"str", "compare", "a", "A"}, "", "-1\n"},
      {{"str", "compare", "a", "A", "--ignore-case"}, "", "0\n"},
      {{"str", "compare", "B", "a"}, "", "1\n"},  // collation order, not code-unit order
      {{"str", "compare", "e", "\xc3\xa9", "--ignore-diacritics"}, "", "0\n"},
      {{"str", "compare", "E", "\xc3\xa9", "--ignore-diacritics", "--ignore-case"}, "", "0\n"},
      {{"str", "find", "abcb", "b"}, "", "1\n"},
      {{"str", "find", "abcb", "b", "--reverse"}, "", "3\n"},
      {{"str", "find", "abcb", "B", "--ignore-case"}, "", "1\n"},
      {{"str", "find", "abcb", "x"}, "", "-1\n"},
      {{"str", "find",
        "\xf0\x9f\x98\x80"
        "a",
        "a"},
       "",
       "2\n"},  // UTF-16 units
      {{"str", "fold", "\xc2\xab\xc3\x84\xc2\xbb"}, "", "\"Ae\"\n"},
      {{"str", "upper",
        "stra\xc3\x9f"
        "e \xc3\xa9"},
       "",
       "STRA\xc3\x9f"
       "E \xc3\x89\n"},
      {{"str", "lower", "\xc3\x89T\xc3\x89"}, "", "\xc3\xa9t\xc3\xa9\n"},
      {{"str", "capitalize", "hello world-wide"}, "", "Hello World-Wide\n"},
      {{"str", "trim", "\t a b \r\n"}, "", "a b\n"},
      {{"str", "trim", "\va"}, "", "\va\n"},
      {{"str", "tokenize", "a,,b,", ","}, "", "a\t,\nb\t,\n"},
      {{"str", "tokenize", "a,,b,", ",", "--keep-empty"}, "", "a\t,\n\t,\nb\t,\n"},
      {{"str", "tokenize", "a b;c", " ;"}, "", "a\t \nb\t;\nc\t\n"},
      {{"str", "tokenize", "abc", ""}, "", "abc\t\n"},
      // A delimiter outside the BMP splits on the whole character, and no
      // other character that shares its high surrogate is split.
      {{"str", "tokenize",
        "a\xf0\x9f\x98\x80"
        "b\xf0\x9f\x98\x81"
        "c,d",
        "\xf0\x9f\x98\x80,"},
       "",
       "a\t\xf0\x9f\x98\x80\nb\xf0\x9f\x98\x81"
       "c\t,\nd\t\n"},
      {{"str", "tokenize", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80x", "\xf0\x9f\x98\x80", "--keep-empty"},
       "",
       "\t\xf0\x9f\x98\x80\n\t\xf0\x9f\x98\x80\nx\t\n"},
      {{"str", "tokenize", ",\xf0\x9f\x98\x80,", "\xf0\x9f\x98\x80,"}, "", ""},
      {{"str", "tokenize", "", ","}, "", ""},
      {{"str", "tokenize", "-", ","}, "a\\b\tc,d\n", "a\\\\b\\tc\t,\nd\t\n"},  // escaped, one token a line
      {{"str", "upper", "-"}, "from stdin\n", "FROM STDIN\n"},
      {{"str", "find", "-", "in"}, "text in\n", "5\n"},
  };
  for (const auto& c : cases) {
    // Reading args[2] relies on each case having at least one operand after the subcommand. A
    // shorter one belongs in the table of refusals below.
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    ToolResult result = runTool(c.args, c.input);
    EXPECT_EQ(result.status, 0) << result.err;
    // Compares the complete output, so the final newline counts, as do the backslash escapes that
    // keep a tab inside a token apart from the column separator.
    EXPECT_EQ(result.out, c.expected);
  }
  ToolResult help = runTool({"str", "--help"});
  EXPECT_NE(help.out.find("folded to ASCII"), std::string::npos) << help.out;
}

// What str fold's help says it folds, it folds, and what it says stays,
// stays.
TEST(StrCommandTest, FoldDoesWhatItsHelpSays) {
  ToolResult help = runTool({"str", "--help"});
  for (const char* claim :
       {"(\xC2\xAB \xC2\xBB \xE2\x80\x9C \xE2\x80\x9D \xE2\x80\x9E \xE2\x80\xB3 become \", \xE2\x80\x98 "
        "\xE2\x80\x99 \xE2\x80\xB2 \xC2\xB4 become ', \xE2\x80\xB5 becomes `)",
        "\xC3\x84 \xC3\x96 \xC3\x9C \xC3\xA4 \xC3\xB6 \xC3\xBC \xC3\x9F become Ae Oe Ue ae oe ue ss",
        "(\xC3\xA9 e, \xC3\x86 A, \xC3\x98 O, \xC3\x91 N, \xC3\x97 X)",
        "every other character stays (\xC3\xBF \xC3\xBE \xC3\xB0, dashes, Greek, CJK...)",
        "\xC2\xAB"
        "Gr\xC3\xBC\xC3\x9F"
        "e\xC2\xBB gives \"Gruesse\""})
    EXPECT_NE(help.out.find(claim), std::string::npos) << claim;
  ToolResult folded = runTool(
      {"str", "fold",
       "\xC2\xAB \xC2\xBB \xE2\x80\x9C \xE2\x80\x9D \xE2\x80\x9E \xE2\x80\xB3|\xE2\x80\x98 \xE2\x80\x99 "
       "\xE2\x80\xB2 \xC2\xB4|\xE2\x80\xB5|\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F|\xC3\xA9\xC3\x86"
       "\xC3\x98\xC3\x91\xC3\x97|\xC3\xBF\xC3\xBE\xC3\xB0 \xE2\x80\x93 \xCE\xA9 \xE4\xB8\xAD|\xC2\xAB"
       "Gr\xC3\xBC\xC3\x9F"
       "e\xC2\xBB"});
  EXPECT_EQ(folded.status, 0);
  EXPECT_EQ(folded.out,
            "\" \" \" \" \" \"|' ' ' '|`|AeOeUeaeoeuess|eAONX|\xC3\xBF\xC3\xBE\xC3\xB0 \xE2\x80\x93 \xCE\xA9 "
            "\xE4\xB8\xAD|\"Gruesse\"\n");
}

TEST(StrCommandTest, RefusesBadCommandLines) {
  // Status 2 is for a wrong command line and 1 for text that cannot be decoded: the byte 0xFF
  // never occurs in UTF-8. Options belong to a subcommand, so --ignore-case, which compare and
  // find accept, is unknown to upper.
  static const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"str"}, 2, "expected a subcommand"},
      {{"str", "bogus"}, 2, "unknown subcommand 'bogus'"},
      {{"str", "compare", "a"}, 2, "compare expects A and B"},
      {{"str", "find", "a", "b", "c"}, 2, "find expects TEXT and SEARCH"},
      {{"str", "fold"}, 2, "fold expects one TEXT"},
      {{"str", "tokenize", "a"}, 2, "tokenize expects TEXT and DELIMITERS"},
      {{"str", "compare", "-", "-"}, 2, "only one operand"},
      {{"str", "upper", "a", "--ignore-case"}, 2, "unknown option --ignore-case"},
      {{"str", "upper", "\xff"}, 1, "not valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    expectRefusal(runTool(c.args), c.status, c.message);
  }
}

}  // namespace
