// The json and ubjson commands: Python's json module and ubjson package
// read what they write, to the same value, for every document kept in
// tests/data/json (and the large benchmark documents when RYXTEXT_BENCH_DATA
// names them), and they read what ubjson writes; failures say where and
// why; the commands stream.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Runs `command` with sh, standard error joined to the output; returns
// the exit status (-1 when killed) and the output.
int shell(const std::string& command, std::string* output = nullptr) {
  // The parentheses keep the command's own redirections apart from the outer one: when a command
  // sends its standard output to a file, its error messages still arrive in the pipe.
  std::string full = "(" + command + ") 2>&1";
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return -1;
  char block[4096];
  size_t got;
  std::string text;
  while ((got = fread(block, 1, sizeof block, pipe)) > 0) text.append(block, got);
  int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class JsonToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ryxtext-json-XXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array, and
    // afterwards it holds the directory's real name.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // The peer script with its arguments.
  static std::string peer(const std::string& args) {
    return "/usr/bin/python3 '" RYXTEXT_TESTS_DIR "/tool/json_peer.py' " + args;
  }
  static std::string tool(const std::string& args) { return "'" RYXTEXT_TOOL_PATH "' " + args; }

  // Python reads what fmt and to-ubjson write of each document to the
  // value it reads from the document, and ubjson to-json reads what Python's
  // ubjson writes.
  void expectPythonReadsWhatWeWrite(const std::vector<std::string>& documents);

  std::string dir_;
};

void JsonToolTest::expectPythonReadsWhatWeWrite(const std::vector<std::string>& documents) {
  for (const std::string& original : documents) {
    SCOPED_TRACE(original);
    std::string output;
    for (const char* options : {"", "--compact "}) {
      SCOPED_TRACE(options);
      ASSERT_EQ(shell(tool("json fmt ") + options + "'" + original + "' > '" + path("out.json") + "'", &output), 0)
          << output;
      EXPECT_EQ(shell(peer("same-json '" + original + "' '" + path("out.json") + "'"), &output), 0) << output;
    }
    ASSERT_EQ(shell(tool("json to-ubjson < '" + original + "' > '" + path("out.ubj") + "'"), &output), 0) << output;
    EXPECT_EQ(shell(peer("same-ubjson '" + original + "' '" + path("out.ubj") + "'"), &output), 0) << output;
    // And back: what ubjson.dumpb writes, as JSON again.
    ASSERT_EQ(shell(peer("to-ubjson '" + original + "' '" + path("py.ubj") + "'"), &output), 0) << output;
    ASSERT_EQ(shell(tool("ubjson to-json '" + path("py.ubj") + "' > '" + path("back.json") + "'"), &output), 0)
        << output;
    EXPECT_EQ(shell(peer("same-json '" + original + "' '" + path("back.json") + "'"), &output), 0) << output;
    // Our own UBJSON back to JSON gives what fmt gives.
    ASSERT_EQ(shell(tool("ubjson to-json '" + path("out.ubj") + "' > '" + path("ours.json") + "'"), &output), 0);
    EXPECT_EQ(shell("cmp '" + path("ours.json") + "' '" + path("back.json") + "'", &output), 0) << output;
  }
}

TEST_F(JsonToolTest, PythonReadsWhatWeWrite) {
  std::vector<std::string> documents = documentsIn(RYXTEXT_TESTS_DIR "/data/json", ".json");
  ASSERT_FALSE(documents.empty()) << "no documents in " RYXTEXT_TESTS_DIR "/data/json";
  expectPythonReadsWhatWeWrite(documents);
}

TEST_F(JsonToolTest, PythonReadsWhatWeWriteOfTheBenchmarkDocuments) {
  if (testing_support::benchDataFolder().empty()) GTEST_SKIP() << testing_support::kNoBenchData;
  std::vector<std::string> documents = documentsIn(testing_support::benchDataFolder() + "/json", ".json");
  ASSERT_FALSE(documents.empty()) << "no documents in " << testing_support::benchDataFolder() << "/json";
  expectPythonReadsWhatWeWrite(documents);
}

TEST_F(JsonToolTest, Layout) {
  static const struct {
    std::vector<std::string> args;
    std::string input;
    std::string out;
  } cases[] = {
      // As jq and Python lay it out: two spaces, LF, no space at a line's
      // end, empty containers closed at once, floats in their shortest
      // form (an integral float keeps ".0").
      {{"json", "fmt"},
       R"({"a":[1,true,null,"x"],"b":{},"c":[0.1,3.0,-0.0,1e21,2.5e-8,-0]})",
       "{\n  \"a\": [\n    1,\n    true,\n    null,\n    \"x\"\n  ],\n  \"b\": {},\n  \"c\": [\n    0.1,\n    3.0,\n"
       "    -0.0,\n    1e+21,\n    2.5e-08,\n    0\n  ]\n}\n"},
      {{"json", "fmt", "--indent", "4"}, R"({"a":[1]})", "{\n    \"a\": [\n        1\n    ]\n}\n"},
      {{"json", "fmt", "--tab"}, R"({"a":[1]})", "{\n\t\"a\": [\n\t\t1\n\t]\n}\n"},
      {{"json", "fmt", "--compact", "-"},
       R"([1.5, 0.1, -0, {"a": []}, "\u00e9\t"])",
       "[1.5,0.1,0,{\"a\":[]},\"\xC3\xA9\\t\"]\n"},
      // The library's own layout.
      {{"json", "fmt", "--crlf"},
       R"({"a":[1,true,null,"x"],"b":{}})",
       "{\r\n\t\"a\": \r\n\t[\r\n\t\t1,\r\n\t\ttrue,\r\n\t\tnull,\r\n\t\t\"x\"\r\n\t],\r\n\t\"b\": \r\n\t{\r\n\r\n\t}"
       "\r\n}\r\n"},
      {{"json", "fmt", "--crlf", "--compact"},
       "[1.5, 0.1, -0]",
       "[1.5,0.1000000000000000055511151231257827021181583404541,0]\n"},
      // A top-level scalar.
      {{"json", "fmt"}, " 42\n", "42\n"},
      {{"json", "fmt"}, "1.50", "1.5\n"},
      {{"json", "fmt"}, "\"x\\u00e9\\n\"", "\"x\xC3\xA9\\n\"\n"},
      {{"json", "fmt"}, "true", "true\n"},
      {{"json", "fmt"}, "null", "null\n"},
      // A top-level scalar both ways, and after no-op markers.
      {{"json", "to-ubjson"}, " 42\n", "i*"},
      {{"json", "to-ubjson"}, "\"x\"", std::string("Si\x01x", 4)},
      {{"json", "to-ubjson"}, "null", "Z"},
      {{"json", "to-ubjson"}, "0.1", std::string("D\x3F\xB9\x99\x99\x99\x99\x99\x9A", 9)},
      {{"ubjson", "to-json"}, "i*", "42\n"},
      {{"ubjson", "to-json", "--crlf"}, "NNF", "false\n"},
      {{"ubjson", "to-json"}, std::string("SU\x03x\x00y\n", 7), "\"x\\u0000y\"\n"},
      {{"ubjson", "to-json"},
       "Hi\x03"
       "1.5",
       "1.5\n"},
      {{"ubjson", "to-json"}, "NN[]", "[]\n"},
      // 64-bit floats unless asked.
      {{"json", "to-ubjson"}, "[0.1]", std::string("[D\x3F\xB9\x99\x99\x99\x99\x99\x9A]", 11)},
      {{"json", "to-ubjson", "--single"}, "[0.1]", std::string("[d\x3D\xCC\xCC\xCD]", 7)},
      {{"ubjson", "to-json", "--compact"}, std::string("[d\x3D\xCC\xCC\xCD]", 7), "[0.10000000149011612]\n"},
      // Optimized containers and high-precision numbers; white space after
      // the document.
      {{"ubjson", "to-json"}, "[$i#i\x03\x01\x02\x03\n", "[\n  1,\n  2,\n  3\n]\n"},
      {{"ubjson", "to-json", "--compact"},
       "{#i\x02i\x01"
       "aTi\x01"
       "b[$U#i\x01\xFF",
       "{\"a\":true,\"b\":[255]}\n"},
      {{"ubjson", "to-json", "--compact"},
       "[Hi\x14"
       "12345678901234567890Hi\x03"
       "1.5]",
       "[1.2345678901234567e+19,1.5]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " " + testing::PrintToString(c.input));
    ToolResult result = runTool(c.args, c.input);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
}

// json check is RFC 8259 by default; --lenient takes what JsonParse takes.
TEST_F(JsonToolTest, CheckStrictAndLenient) {
  static const struct {
    std::string input;
    const char* strict;  // the message, or "" when it passes
    const char* lenient;
  } cases[] = {
      {"[1, 2.5e-3, -0, \"\\u00e9\\/\", {\"a\": null}]", "", ""},
      {"42", "", "(byte offset 0): unexpected character '4'"},
      {" \"x\" ", "", "(byte offset 1): unexpected character '\"'"},
      {"[1e400]", "", ""},
      {"[01]", "(byte offset 2): unexpected character '1'", ""},
      {"[1.]", "(byte offset 3): unexpected character ']'", ""},
      {"[1e]", "(byte offset 3): unexpected character ']'", ""},
      {"[1.0e+]", "(byte offset 6): unexpected character ']'", ""},
      {"[1 e 5]", "(byte offset 3): unexpected character 'e'", ""},
      {"[-]", "(byte offset 2): unexpected character ']'", "(byte offset 2): unexpected character ']'"},
      {"[\"\\q\"]", "(byte offset 3): unknown escape \\q", ""},
      {"[\"\\'\"]", "(byte offset 3): unknown escape \\'", ""},
      {"[\"a\tb\"]", "(byte offset 3): control character 0x09 in a string", ""},
      {"[\"\xFF\"]", "(byte offset 2): invalid UTF-8 in a string", ""},
      {"[\"\xED\xA0\x80\"]", "(byte offset 2): invalid UTF-8 in a string", ""},
      {"[\"\xC0\xAF\"]", "(byte offset 2): invalid UTF-8 in a string", ""},
      {"[\"\xF4\x90\x80\x80\"]", "(byte offset 2): invalid UTF-8 in a string", ""},
      {"[\"\xF0\x9F\x98\x80\xC3\xA9\"] ", "", ""},
      {"[1]  [2]", "(byte offset 5): data after the document", "(byte offset 5): data after the document"},
      {"1 2", "(byte offset 2): data after the document", "(byte offset 0): unexpected character '1'"},
      {"{\"a\":1,}", "(byte offset 7): unexpected character '}'", "(byte offset 7): unexpected character '}'"},
      {"{\"a\" 1}", "(byte offset 5): unexpected character '1'", "(byte offset 5): unexpected character '1'"},
      {"", "no document (empty input)", "no document (empty input)"},
      {"  ", "line 1, column 3 (byte offset 2): unexpected end of input",
       "line 1, column 3 (byte offset 2): unexpected end of input"},
      {"\xEF\xBB\xBF[]", "byte offset 0): unexpected byte 0xEF (JSON has no byte-order mark)",
       "byte offset 0): unexpected byte 0xEF (JSON has no byte-order mark)"},
      {std::string(2000, '['), "line 1, column 1025 (byte offset 1024): nesting deeper than 1024 levels",
       "line 1, column 1025 (byte offset 1024): nesting deeper than 1024 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    for (bool lenient : {false, true}) {
      SCOPED_TRACE(lenient ? "--lenient" : "strict");
      const char* message = lenient ? c.lenient : c.strict;
      ToolResult result = runTool(
          lenient ? std::vector<std::string>{"json", "check", "--lenient"} : std::vector<std::string>{"json", "check"},
          c.input);
      if (!*message) {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        continue;
      }
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.err.find(std::string("ryxtext: json: standard input: ")), std::string::npos) << result.err;
      EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    }
  }
}

TEST_F(JsonToolTest, FailuresSayWhereAndWhy) {
  // Positions past the first blocks of input: lines counted block by block.
  std::string longInput = "[";
  for (int i = 0; i < 40000; ++i) longInput += "1,\n";
  std::string longUtf8 = "[\"" + std::string(70000, 'x') + "\xC3\xA9\xC3\xA9\" x]";
  static const struct {
    std::vector<std::string> args;
    std::string input;
    std::string message;
  } cases[] = {
      {{"json", "check"},
       R"({"a":[1,2,}})",
       "standard input: line 1, column 11 (byte offset 10): unexpected character '}'"},
      {{"json", "check"}, "{\"a\":\n  [tru]}", "line 2, column 7 (byte offset 12): unexpected character ']'"},
      {{"json", "check"}, "[\"\xC3\xA9\xC3\xA9\" x]", "line 1, column 7 (byte offset 8): unexpected character 'x'"},
      {{"json", "check"}, "{\"a\":1", "line 1, column 7 (byte offset 6): unexpected end of input"},
      {{"json", "check"}, "[1]\n", ""},
      {{"json", "check"}, "[\x01]", "unexpected byte 0x01"},
      {{"json", "check"}, longInput + "x]", "line 40001, column 1 (byte offset 120001): unexpected character 'x'"},
      {{"json", "check", "--lenient"},
       longInput + "x]",
       "line 40001, column 1 (byte offset 120001): unexpected character 'x'"},
      {{"json", "fmt"}, longInput + "x]", "line 40001, column 1 (byte offset 120001): unexpected character 'x'"},
      {{"json", "check"}, longUtf8, "line 1, column 70007 (byte offset 70008): unexpected character 'x'"},
      {{"json", "fmt"}, longUtf8, "line 1, column 70007 (byte offset 70008): unexpected character 'x'"},
      // The same message for a document nested too deep.
      {{"json", "fmt"},
       std::string(2000, '['),
       "line 1, column 1025 (byte offset 1024): nesting deeper than 1024 levels"},
      {{"json", "fmt"}, "[1,]", "line 1, column 4 (byte offset 3): unexpected character ']'"},
      {{"json", "fmt"}, "[1] x", "line 1, column 5 (byte offset 4): data after the document"},
      // A number beyond the double range is refused, not written as null.
      {{"json", "fmt"}, "[0,\n 1e400]", "line 2, column 2 (byte offset 5): number beyond the range of a double"},
      {{"json", "fmt"}, "  -1e400", "line 1, column 3 (byte offset 2): number beyond the range of a double"},
      {{"json", "fmt"}, " 01", "line 1, column 3 (byte offset 2): unexpected character '1'"},
      // Nor is a text the output would hold with U+FFFD in place of what it had.
      {{"json", "fmt"}, "[\"a\\ud800b\"]", "(byte offset 3): half a surrogate pair (it has no UTF-8 form)"},
      {{"json", "fmt"}, "[\n\"\\udc00\"]", "line 2, column 2 (byte offset 3): half a surrogate pair"},
      {{"json", "fmt"}, "{\"\xFF\":1}", "(byte offset 6): a text before this point holds bytes that are not UTF-8"},
      {{"json", "to-ubjson"}, "[\"\xED\xA0\x80\"]", "holds bytes that are not UTF-8"},
      {{"json", "check", "--lenient"}, "[\"\\ud800\", \"\xFF\"]", ""},
      {{"json", "fmt"}, "1 ]", "line 1, column 3 (byte offset 2): data after the document"},
      {{"json", "fmt"}, "\"abc", "line 1, column 5 (byte offset 4): unexpected end of input"},
      {{"json", "to-ubjson"}, "{\"a\" 1}", "line 1, column 6 (byte offset 5): unexpected character '1'"},
      {{"json", "to-ubjson"}, " 01", "line 1, column 3 (byte offset 2): unexpected character '1'"},
      {{"json", "to-ubjson"}, "1 ]", "line 1, column 3 (byte offset 2): data after the document"},
      // A top-level UBJSON scalar: positions in the input as it is.
      {{"ubjson", "to-json"}, "NNx", "byte offset 2: unknown marker 0x78"},
      {{"ubjson", "to-json"}, "U", "byte offset 1: unexpected end of input"},
      {{"ubjson", "to-json"},
       "Si\x05"
       "ab",
       "byte offset 5: unexpected end of input"},
      {{"ubjson", "to-json"}, "U*Z", "byte offset 2: data after the document"},
      {{"ubjson", "to-json"}, "]", "byte offset 0: unexpected marker ']'"},
      {{"ubjson", "to-json"}, "N", "byte offset 1: unexpected end of input"},
      {{"ubjson", "to-json"}, "", "byte offset 0: no document (empty input)"},
      {{"ubjson", "to-json"}, "[i", "byte offset 2: unexpected end of input"},
      {{"ubjson", "to-json"}, "[x]", "byte offset 1: unknown marker 0x78"},
      {{"ubjson", "to-json"}, "[A]", "byte offset 1: unknown marker 0x41"},
      {{"ubjson", "to-json"}, "[}", "byte offset 1: unexpected marker '}'"},
      {{"ubjson", "to-json"}, "[Si\xFF]", "byte offset 2: not a length or count"},
      {{"ubjson", "to-json"}, "[$x#i\x01", "byte offset 2: optimized container"},
      {{"ubjson", "to-json"},
       "[Hi\x02"
       "1x]",
       "byte offset 1: high-precision number"},
      {{"ubjson", "to-json"}, std::string(2000, '['), "byte offset 1024: nesting deeper than 1024 levels"},
      {{"ubjson", "to-json"}, "[$i#i\x01\x01]", "byte offset 7: data after the document"},
      {{"ubjson", "to-json"}, "[]Z", "byte offset 2: data after the document"},
      {{"ubjson", "to-json"}, "[] \r\n", ""},
      {{"ubjson", "to-json"}, "[$T#l\x69\x54\x69\x24", "byte offset 4: optimized arrays of Z, T or F counting more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " " + testing::PrintToString(c.input.substr(0, 60)));
    ToolResult result = runTool(c.args, c.input);
    if (c.message.empty()) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.err, "");
      continue;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(std::string("ryxtext: ") + c.args[0] + ": "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  expectRefusal(runTool({"json", "check", path("missing.json")}), 1, "missing.json: No such file or directory");
}

// fmt writes floats as Python writes them: the same shortest digits in
// the same layout, for random doubles of every magnitude and the edges.
TEST_F(JsonToolTest, FloatsAsPythonWritesThem) {
  std::string doubles =
      "[0.1,0.30000000000000004,1e16,1e15,9999999999999998,0.0001,0.00001,1.5e-5,5e-324,"
      "2.2250738585072014e-308,1.7976931348623157e308,-0.0,100.0,123456789012345680000.0,"
      "9007199254740993.0,1e22,1e21,3.14159";
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 3000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    uint64_t bits = state ^ (state >> 29);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    char text[40];
    std::snprintf(text, sizeof text, ",%.17g", value);
    doubles += text;
  }
  doubles += "]";
  std::ofstream(path("doubles.json")) << doubles;
  std::string output;
  for (const char* indent : {"0", "2"}) {
    SCOPED_TRACE(indent);
    std::string options = std::string(indent) == "0" ? "--compact " : "";
    ASSERT_EQ(
        shell(tool("json fmt " + options + "'" + path("doubles.json") + "' > '" + path("out.json") + "'"), &output), 0)
        << output;
    EXPECT_EQ(shell(peer("as-python '" + path("doubles.json") + "' '" + path("out.json") + "' " + indent), &output), 0)
        << output;
  }
}

// json fmt of every benchmark file is, byte for byte, what Python's
// json.dumps(indent=2, ensure_ascii=False) writes (the hexadecimal digits
// of \u00XX aside), and --compact what it writes with compact separators.
TEST_F(JsonToolTest, BenchFilesAsPythonWritesThem) {
  if (testing_support::benchDataFolder().empty()) GTEST_SKIP() << testing_support::kNoBenchData;
  std::vector<std::string> documents = documentsIn(testing_support::benchDataFolder() + "/json", ".json");
  ASSERT_FALSE(documents.empty()) << "no documents in " << testing_support::benchDataFolder() << "/json";
  std::string output;
  for (const std::string& original : documents) {
    SCOPED_TRACE(original);
    for (const char* indent : {"0", "2"}) {
      SCOPED_TRACE(indent);
      std::string options = std::string(indent) == "0" ? "--compact " : "";
      ASSERT_EQ(shell(tool("json fmt " + options + "'" + original + "' > '" + path("out.json") + "'"), &output), 0)
          << output;
      EXPECT_EQ(shell(peer("as-python '" + original + "' '" + path("out.json") + "' " + indent), &output), 0) << output;
    }
    ASSERT_EQ(shell(tool("json check '" + original + "'"), &output), 0) << output;
  }
}

// json check's verdicts are json.loads's (NaN and Infinity, which Python
// reads and RFC 8259 does not have, are counted as refused on its side;
// nesting stays below Python's recursion limit), for the table above and
// for texts made by mutating valid documents.
TEST_F(JsonToolTest, StrictCheckAgreesWithPython) {
  std::vector<std::string> inputs = {"[1, 2.5e-3, -0, \"\\u00e9\\/\", {\"a\": null}]",
                                     "42",
                                     " \"x\" ",
                                     "[1e400]",
                                     "[01]",
                                     "[1.]",
                                     "[1e]",
                                     "[1 e 5]",
                                     "[-]",
                                     "[\"\\q\"]",
                                     "[\"\\'\"]",
                                     "[\"a\tb\"]",
                                     "[\"\xFF\"]",
                                     "[\"\xED\xA0\x80\"]",
                                     "[\"\xC0\xAF\"]",
                                     "[\"\xF4\x90\x80\x80\"]",
                                     "[\"\xF0\x9F\x98\x80\"]",
                                     "[1]  [2]",
                                     "1 2",
                                     "{\"a\":1,}",
                                     "{\"a\" 1}",
                                     "",
                                     "  ",
                                     "\xEF\xBB\xBF[]",
                                     "[NaN]",
                                     "-Infinity",
                                     "[\"\\ud800\"]",
                                     "{\"a\":[{},[]],\"b\":\"\\\"\"}",
                                     "[-01.5]",
                                     "[.5]",
                                     "[+1]",
                                     "[0x1]",
                                     "[1E+2,1e-2,0.0e0]",
                                     "tru",
                                     "nul",
                                     "[true,false,null]",
                                     "{\"\":\"\"}",
                                     "[\"\\u12G4\"]",
                                     std::string(500, '[') + std::string(500, ']')};
  static const char* const seeds[] = {R"({"a":[1,-2.5e+3,"x\n\u00e9",true,null,{}],"b":{"c":[]}})",
                                      "[0,-0.0,1e5,\"\\\\\",false]"};
  static const char kBytes[] = "[]{},:\"\\ 0123456789.eE+-tfnulx\x01\x7F\xC3\xA9\xFF";
  uint64_t state = 12345;
  auto next = [&]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  for (int i = 0; i < 400; ++i) {
    std::string text = seeds[i % 2];
    for (int edits = 1 + next() % 3; edits > 0; --edits) {
      size_t at = next() % (text.size() + 1);
      char byte = kBytes[next() % (sizeof kBytes - 1)];
      switch (next() % 3) {
        case 0:
          text.insert(at, 1, byte);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = byte;
          break;
      }
    }
    inputs.push_back(text);
  }
  std::string list;
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::string name = path("in" + std::to_string(i) + ".json");
    std::ofstream(name, std::ios::binary) << inputs[i];
    list += " '" + name + "'";
  }
  std::string python;
  ASSERT_EQ(shell(peer("verdicts" + list), &python), 0) << python;
  std::istringstream lines(python);
  int agreed = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(testing::PrintToString(inputs[i]));
    std::string verdict;
    ASSERT_TRUE(std::getline(lines, verdict));
    ToolResult ours = runTool({"json", "check", path("in" + std::to_string(i) + ".json")});
    EXPECT_EQ(ours.status == 0 ? "1" : "0", verdict) << ours.err;
    agreed += (ours.status == 0) == (verdict == "1");
  }
  EXPECT_EQ(agreed, static_cast<int>(inputs.size()));
}

// A top-level scalar goes both ways as Python's json and ubjson modules
// read and write it.
TEST_F(JsonToolTest, PythonReadsAndWritesTopLevelScalars) {
  static const char* const scalars[] = {
      "42",    "-7",   "300",  "70000", "5000000000",          "2.5",       "0.1", "-0.0", "1e300", "true",
      "false", "null", "\"\"", "\"x\"", R"("\u00e9\u0000\n")", R"("a\"b")",
  };
  std::vector<std::string> documents;
  for (size_t i = 0; i < sizeof scalars / sizeof scalars[0]; ++i) {
    documents.push_back(path("scalar" + std::to_string(i) + ".json"));
    std::ofstream(documents.back(), std::ios::binary) << scalars[i] << "\n";
  }
  expectPythonReadsWhatWeWrite(documents);
}

// ubjson to-json reads what Python's ubjson writes with counted
// containers (and bytes as typed uint8 arrays), to the same value.
TEST_F(JsonToolTest, ReadsOptimizedUBJsonFromPython) {
  std::ofstream(path("doc.json"))
      << R"({"a":[1,-2,300,70000,5000000000,2.5,"x\u00e9",null,true,false,[],{}],"b":{"c":{"d":[[1],[2,3]]}},)"
      << R"("e":")" << std::string(5000, 'y') << R"("})";
  std::string output;
  ASSERT_EQ(shell(peer("to-ubjson-counted '" + path("doc.json") + "' '" + path("doc.ubj") + "'"), &output), 0)
      << output;
  ASSERT_EQ(shell(tool("ubjson to-json '" + path("doc.ubj") + "' > '" + path("back.json") + "'"), &output), 0)
      << output;
  EXPECT_EQ(shell(peer("same-json '" + path("doc.json") + "' '" + path("back.json") + "'"), &output), 0) << output;
  // Bytes go out as a typed array of uint8 values.
  ASSERT_EQ(
      shell(
          "/usr/bin/python3 -c 'import ubjson,sys; sys.stdout.buffer.write(ubjson.dumpb([b\"\\x00\\x01\\xff\"]))' > '" +
              path("bytes.ubj") + "'",
          &output),
      0)
      << output;
  ToolResult bytes = runTool({"ubjson", "to-json", "--compact", path("bytes.ubj")});
  EXPECT_EQ(bytes.status, 0) << bytes.err;
  EXPECT_EQ(bytes.out, "[[0,1,255]]\n");
}

TEST_F(JsonToolTest, UsageErrorsExitTwo) {
  static const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"json"}, "expected fmt, to-ubjson or check"},
      {{"json", "lint"}, "unknown action 'lint'"},
      {{"json", "fmt", "a", "b"}, "expected at most one FILE"},
      {{"json", "fmt", "--single"}, "unknown option --single"},
      {{"json", "check", "--compact"}, "unknown option --compact"},
      {{"json", "fmt", "--indent", "0"}, "--indent takes a number of spaces from 1 to 16"},
      {{"json", "fmt", "--indent", "x"}, "--indent takes a number of spaces from 1 to 16"},
      {{"json", "fmt", "--indent", "2", "--tab"}, "--indent and --tab exclude each other"},
      {{"json", "fmt", "--crlf", "--tab"}, "--crlf writes the library's own layout"},
      {{"ubjson", "to-json", "--crlf", "--indent", "3"}, "--crlf writes the library's own layout"},
      {{"ubjson"}, "expected to-json"},
      {{"ubjson", "fmt"}, "unknown action 'fmt'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    expectRefusal(runTool(c.args), 2, c.message);
  }
  ToolResult help = runTool({"json", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("to-ubjson"), std::string::npos);
}

TEST_F(JsonToolTest, RefusedOutput) {
  {
    // One document far larger than an output buffer, so that writing fails
    // in the middle, and one that fails only when the output is flushed.
    std::ofstream big(path("big.json"), std::ios::binary);
    big << "[";
    for (int i = 0; i < 20000; ++i) big << "{\"name\":\"" << std::string(40, 'x') << "\",\"n\":[1,2.5]},";
    big << "{}]";
    std::ofstream(path("small.json")) << "{\"a\": [1]}";
  }
  for (const char* name : {"big.json", "small.json"}) {
    SCOPED_TRACE(name);
    std::string output;
    EXPECT_EQ(shell(tool("json fmt '" + path(name) + "' > /dev/full"), &output), 1);
    EXPECT_NE(output.find("ryxtext: json: cannot write standard output"), std::string::npos) << output;
  }
}

// A document far larger than what the commands keep in memory streams
// through them.
TEST_F(JsonToolTest, Streams) {
  {
    // The enclosing block matters: the file is flushed and closed at its end, before any stage
    // reads it.
    std::ofstream big(path("big.json"), std::ios::binary);
    big << "[";
    std::string item = "{\"name\":\"" + std::string(200, 'x') + "\",\"n\":[1,2.5,true,null]},";
    // One item is 234 bytes, so 200000 of them make about 46.8 million. Each ends in a comma, and
    // the empty object written last keeps the array well formed.
    for (int i = 0; i < 200000; ++i) big << item;
    big << "{}]";
  }
  // Each stage's largest resident size (KiB) against the same stage on a
  // tiny document: what the document adds must stay far below its size.
  auto residentKiB = [&](const std::string& command, const std::string& in, const std::string& out) {
    std::string output;
    // The figure goes to a file of its own through -o, apart from the tool's output, and %M is the
    // peak resident size in KiB. time passes on the exit status of the command it ran, so a
    // failing stage is noticed here as well.
    EXPECT_EQ(shell("/usr/bin/time -o '" + path("rss") + "' -f %M " + tool(command) + " '" + in + "' > '" + out + "'",
                    &output),
              0)
        << output;
    std::ifstream rss(path("rss"));
    long kib = 0;
    rss >> kib;
    // Zero means that no figure could be read; without this check a missing measurement could pass
    // for a small one.
    EXPECT_GT(kib, 0);
    return kib;
  };
  {
    std::ofstream(path("tiny.json")) << "[]";
    // The same two characters are an empty array in UBJSON too.
    std::ofstream(path("tiny.ubj")) << "[]";
  }
  // The order is fixed: each stage after the first reads the file the one before it wrote.
  static const char* const stages[][3] = {
      {"json to-ubjson", "big.json", "big.ubj"},
      {"ubjson to-json --compact", "big.ubj", "back.json"},
      {"json fmt", "back.json", "pretty.json"},
      {"json check", "pretty.json", "/dev/null"},
  };
  for (const auto& stage : stages) {
    SCOPED_TRACE(stage[0]);
    bool binary = std::string(stage[1]).find(".ubj") != std::string::npos;
    // The baseline uses the same command and input format, so the difference leaves out what the
    // program needs just to run.
    long tiny = residentKiB(stage[0], path(binary ? "tiny.ubj" : "tiny.json"), "/dev/null");
    std::string out = stage[2][0] == '/' ? stage[2] : path(stage[2]);
    long big = residentKiB(stage[0], path(stage[1]), out);
    // The limit is 8 MiB, about a sixth of the document, so a stage that held the whole text in
    // memory even once would exceed it.
    EXPECT_LT(big - tiny, 8 * 1024) << "KiB more for a 47 MB document than for an empty one";
  }
}

}  // namespace
