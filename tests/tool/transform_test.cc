// The byte filters of the tool (base64, base32, base16, deflate, inflate,
// crc32), checked against the real tools of the machine: coreutils, gzip and
// Python's zlib read what they write, and they read what those write.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "support/tool_runner.h"

namespace {

using testing_support::expectRefusal;
using testing_support::runTool;
using testing_support::ToolResult;

struct ShellResult {
  int status = -1;  // exit code; -1 when killed by a signal
  std::string out;
  std::string err;
  long maxRssKiB = 0;  // the largest resident size of the shell and its children
};

// A scratch folder with the tool as $RYX and Python as $PY in every shell
// command run from it.
class TransformToolTest : public ::testing::Test {
 protected:
  // The shell commands see $RYX and $PY because the child process inherits this environment.
  // mkdtemp fills in the X's of the array in place, so dir_ is taken from it afterwards.
  void SetUp() override {
    char pattern[] = "/tmp/ryxtext-transform-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("RYX", RYXTEXT_TOOL_PATH, 1);
    // Without /usr/bin/python3 the bare name is used, and the shell then looks it up in PATH.
    setenv("PY", access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3", 1);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // The stream is a temporary, destroyed at the end of the statement. The file is therefore
  // flushed and closed before a command can read it.
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  // A missing file gives an empty string, just as an empty one does, and no error is raised.
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  // Runs `command` with sh in the scratch folder.
  ShellResult shell(const std::string& command) const {
    ShellResult result;
    // Each call overwrites the same two files, so the output is copied into the result before
    // returning. Two results can then be compared although their commands shared the files.
    std::string out = path(".out"), err = path(".err");
    // fork and wait4 are used in place of std::system because wait4 reports the resource use of
    // this one child, apart from commands run earlier.
    pid_t pid = fork();
    if (pid == 0) {
      // _exit leaves the child without running the exit handlers or flushing the stdio buffers it
      // copied from the test process. The codes 126 and 127 are those a shell uses for a command
      // that cannot be run or found.
      if (chdir(dir_.c_str()) != 0) _exit(126);
      // The parentheses make the redirections cover the whole command. Without them "a; b" would
      // send only b's output to the file.
      std::string full = "(" + command + ") > '" + out + "' 2> '" + err + "'";
      execl("/bin/sh", "sh", "-c", full.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    // The usage covers the shell and the descendants it waited for. Its ru_maxrss is the peak of
    // the largest single process, in KiB on Linux, not the sum over a pipe.
    wait4(pid, &status, 0, &usage);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = get(".out");
    result.err = get(".err");
    result.maxRssKiB = usage.ru_maxrss;
    return result;
  }

  std::string dir_;
};

// The standard fixes the sequence of mt19937, so a seed gives the same bytes on each run and a
// failure can be repeated. The cast keeps the low eight bits of a draw.
std::string randomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Text that compresses, so that deflate's matching does real work.
std::string sampleText(size_t size) {
  // The seed is fixed, so a shorter text is the beginning of a longer one.
  std::mt19937 random(5);
  static const char* const words[] = {"alpha ", "beta ", "gamma ", "delta\n", "epsilon ", "zeta ", "eta "};
  std::string text;
  while (text.size() < size) text += words[random() % 7];
  // The last word may overshoot, so the text is cut to the exact size; tests rely on that, for
  // example on a message that names 70000 bytes.
  text.resize(size);
  return text;
}

TEST_F(TransformToolTest, UsageErrorsExitTwo) {
  // The two commands differ in what they take: "auto" is refused by deflate, which has to know
  // what to write, while inflate lists it among its formats. --level belongs to deflate and is
  // unknown to inflate.
  static const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"base64", "--bogus"}, "unknown option --bogus"},
      {{"base64", "a", "b"}, "expected at most one FILE"},
      {{"base32", "-x"}, "unknown option -x"},
      {{"deflate", "--format", "bogus"}, "--format takes zlib, gzip or raw"},
      {{"deflate", "--format", "auto"}, "--format takes zlib, gzip or raw"},
      {{"deflate", "--level", "10"}, "--level takes 0 to 9"},
      {{"deflate", "--level=x"}, "--level takes 0 to 9"},
      {{"deflate", "--level"}, "needs a value"},
      {{"inflate", "--format", "zip"}, "--format takes zlib, gzip, raw or auto"},
      {{"inflate", "--level", "3"}, "unknown option --level"},
      {{"crc32", "--x"}, "unknown option --x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    expectRefusal(runTool(c.args), 2, c.message);
  }
  ToolResult help = runTool({"--help"});
  for (const char* name : {"base64", "base32", "base16", "deflate", "inflate", "crc32"})
    EXPECT_NE(help.out.find(name), std::string::npos) << name;
}

TEST_F(TransformToolTest, BaseNTextIsReadByCoreutilsAndBack) {
  // Sizes 0 to 7 leave the possible remainders of Base64's 3-byte and Base32's 5-byte groups, and
  // so their different paddings. 57 bytes make 19 groups of 4 characters, exactly one full Base64
  // line of 76, where a stray extra line break would show. The large sizes run over many lines.
  for (size_t size : {0, 1, 2, 3, 4, 5, 6, 7, 57, 1000, 200000}) {
    SCOPED_TRACE(size);
    std::string data = randomBytes(size, static_cast<unsigned>(size));
    put("data", data);
    // Ours into coreutils.
    for (const char* variant : {"base64", "base32"}) {
      SCOPED_TRACE(variant);
      // With && coreutils decodes only if the tool succeeded, so the one status covers both. The
      // file "text" is left behind for the comparison of the encoded form.
      ShellResult encoded = shell(std::string("\"$RYX\" ") + variant + " data > text && " + variant + " -d text");
      EXPECT_EQ(encoded.status, 0) << encoded.err;
      EXPECT_EQ(encoded.out, data);
      // Lines of 76 characters, as coreutils writes them.
      EXPECT_EQ(get("text"), shell(std::string(variant) + " data").out);
      ShellResult oneLine = shell(std::string("\"$RYX\" ") + variant + " -w 0 data");
      EXPECT_EQ(oneLine.out, shell(std::string(variant) + " -w 0 data").out);
      // Coreutils (lines of 76 characters) into ours, from standard input.
      ShellResult decoded = shell(std::string(variant) + " data | \"$RYX\" " + variant + " -d");
      EXPECT_EQ(decoded.status, 0) << decoded.err;
      EXPECT_EQ(decoded.out, data);
    }
    // Base16 against Python, in both cases of letters.
    ShellResult hex = shell("\"$RYX\" base16 -w 0 data");
    ShellResult pyHex =
        shell("\"$PY\" -c \"import sys,base64; print(base64.b16encode(open('data','rb').read()).decode())\"");
    // With -w 0 the tool ends without a newline, while Python's print adds one, so it is added to
    // ours before comparing. For empty data the expected side is the empty string, because print
    // would still give a newline.
    EXPECT_EQ(hex.out + (size ? "\n" : ""), size == 0 ? "" : pyHex.out);
    // hexlify writes small letters, where b16encode wrote capitals, so this is the lower-case half
    // of the check. The newline from print must be skipped by the decoder.
    ShellResult back = shell(
        "\"$PY\" -c \"import sys,binascii; print(binascii.hexlify(open('data','rb').read()).decode())\""
        " | \"$RYX\" base16 -d");
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, data);
  }
}

TEST_F(TransformToolTest, BaseNRejectsCorruptTextWithAMessage) {
  // The texts fail in different ways: a character outside the alphabet, such as the 1 in Base32,
  // or a wrong length. In "Zm9vY" four characters make "foo" and the fifth carries six bits; "666"
  // has a digit without a partner.
  static const struct {
    const char* variant;
    const char* text;
    const char* message;
  } cases[] = {
      {"base64", "Zm9v!mFy", "input is not valid Base64 text"},
      {"base64", "Zm9vY", "input is not valid Base64 text"},  // a character short of a byte
      {"base64", "Zm9v\x01", "input is not valid Base64 text"},
      {"base32", "MZXW1===", "input is not valid Base32 text"},
      {"base16", "6G", "input is not valid Base16 text"},
      {"base16", "666", "input is not valid Base16 text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ToolResult result = runTool({c.variant, "-d"}, c.text);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // Unpadded text decodes, as does text with line breaks.
  ToolResult unpadded = runTool({"base64", "-d"}, "Zm9vYg");
  EXPECT_EQ(unpadded.status, 0);
  // "Zm9v" is "foo", and "Yg" holds twelve bits: the byte for b and four zero bits, which are
  // dropped.
  EXPECT_EQ(unpadded.out, "foob");
  ToolResult missing = runTool({"base64", "no-such-file"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no-such-file"), std::string::npos);
}

TEST_F(TransformToolTest, DeflateOutputIsReadByGzipAndPython) {
  std::string text = sampleText(300000);
  put("data", text);
  // The readers are given the format outright, so a wrong wrapper fails. In Python -15 stands for
  // a raw deflate stream with no header or checksum.
  static const struct {
    const char* format;
    const char* reader;  // reads the compressed file "z" and writes the text
  } cases[] = {
      {"gzip", "gzip -dc z"},
      {"zlib", "\"$PY\" -c \"import sys,zlib; sys.stdout.buffer.write(zlib.decompress(open('z','rb').read()))\""},
      {"raw", "\"$PY\" -c \"import sys,zlib; sys.stdout.buffer.write(zlib.decompress(open('z','rb').read(), -15))\""},
  };
  for (const auto& c : cases) {
    for (const char* level : {"0", "1", "6", "9"}) {
      SCOPED_TRACE(std::string(c.format) + " level " + level);
      ShellResult result = shell(std::string("\"$RYX\" deflate --format ") + c.format + " --level " + level +
                                 " < data > z && " + c.reader);
      EXPECT_EQ(result.status, 0) << result.err;
      // Comparing inside EXPECT_TRUE keeps a failure from printing 300000 bytes, as EXPECT_EQ
      // would.
      EXPECT_TRUE(result.out == text);
    }
  }
  // The level reaches zlib: 9 compresses better than 1, 0 stores.
  shell("\"$RYX\" deflate --level 0 data > z0; \"$RYX\" deflate --level 1 data > z1; \"$RYX\" deflate data > z9");
  // Stored blocks hold the text as it is, so their headers and the wrapper make the result larger
  // than the input.
  EXPECT_GT(get("z0").size(), text.size());
  // z9 is written without a --level option, so this line holds the tool's default level against
  // level 1.
  EXPECT_LT(get("z9").size(), get("z1").size());
}

TEST_F(TransformToolTest, InflateReadsWhatGzipAndPythonWrite) {
  std::string text = sampleText(250000);
  put("data", text);
  // "auto" is tried on gzip and on zlib data, which a header identifies. Raw deflate has no
  // header, so that row names its format.
  static const struct {
    const char* writer;  // compresses "data" to standard output
    const char* format;
  } cases[] = {
      {"gzip -c data", "gzip"},
      {"gzip -1c data", "auto"},
      {"\"$PY\" -c \"import sys,zlib; sys.stdout.buffer.write(zlib.compress(open('data','rb').read(), 6))\"", "zlib"},
      {"\"$PY\" -c \"import sys,zlib; sys.stdout.buffer.write(zlib.compress(open('data','rb').read(), 9))\"", "auto"},
      {"\"$PY\" -c \"import sys,zlib; c=zlib.compressobj(6, zlib.DEFLATED, -15); "
       "sys.stdout.buffer.write(c.compress(open('data','rb').read())+c.flush())\"",
       "raw"},
      {"\"$PY\" -c \"import sys,gzip; sys.stdout.buffer.write(gzip.compress(open('data','rb').read()))\"", "gzip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.writer);
    ShellResult result = shell(std::string(c.writer) + " | \"$RYX\" inflate --format " + c.format);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out == text);
  }
}

TEST_F(TransformToolTest, InflateRejectsCorruptTruncatedAndTrailingInput) {
  std::string text = sampleText(100000);
  put("data", text);
  shell("gzip -c data > good.gz && \"$RYX\" deflate data > good.z");
  std::string gz = get("good.gz"), z = get("good.z");
  ASSERT_GT(gz.size(), 100u);
  std::string flipped = gz;
  flipped[gz.size() / 2] ^= 0x40;
  static const struct {
    const char* name;
    std::string input;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"plain text",
       "hello, this is not compressed",
       {"inflate"},
       "standard input: input is not valid zlib or gzip data"},
      {"a flipped byte", flipped, {"inflate"}, "standard input: input is not valid zlib or gzip data"},
      {"trailing bytes",
       z + "more",
       {"inflate"},
       "standard input: the zlib or gzip stream is followed by further bytes"},
      {"gzip read as zlib", gz, {"inflate", "--format", "zlib"}, "standard input: input is not valid zlib data"},
      {"truncated gzip",
       gz.substr(0, gz.size() - 5),
       {"inflate", "--format", "gzip"},
       "standard input: input ends before the end of the gzip stream"},
      {"truncated zlib",
       z.substr(0, z.size() / 2),
       {"inflate"},
       "standard input: input ends before the end of the zlib or gzip stream"},
      {"no input",
       "",
       {"inflate", "--format", "raw"},
       "standard input: input ends before the end of the raw deflate stream"},
      {"plain text to gunzip", "hello", {"gunzip"}, "ryxtext: gunzip: standard input: input ends before the end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToolResult result = runTool(c.args, c.input);
    EXPECT_EQ(result.status, 1);  // an exit, never a crash or a hang
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

// -w COLS as coreutils takes it; decoding reads any wrapping.
TEST_F(TransformToolTest, BaseNWrapsLikeCoreutils) {
  put("data", randomBytes(500, 3));
  // 500 bytes make 668 Base64 characters, so -w 60 gives 11 full lines and one of 8. Widths such
  // as 19, 7, 3 and 5 are no multiple of the code's group, so lines break inside groups. The rows
  // with a pipe decode again and are compared with the data itself.
  static const struct {
    const char* ours;
    const char* coreutils;
  } cases[] = {
      {"base64 -w 1 data", "base64 -w 1 data"},
      {"base64 -w 60 data", "base64 -w 60 data"},
      {"base64 -w60 data", "base64 -w60 data"},
      {"base64 --wrap=19 data", "base64 --wrap=19 data"},
      {"base32 -w 8 data", "base32 -w 8 data"},
      {"base16 -w 7 data", "basenc --base16 -w 7 data"},
      {"base64 -w 76 data | \"$RYX\" base64 -d", "cat data"},
      {"base64 -w 3 data | \"$RYX\" base64 -d", "cat data"},
      {"base32 -w 5 data | \"$RYX\" base32 -d", "cat data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ours);
    ShellResult ours = shell(std::string("\"$RYX\" ") + c.ours);
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.out, shell(c.coreutils).out);
  }
  // In the third case -w is followed by " data" and takes that word as its value, which is not a
  // number. "--wrap=" gives an empty value.
  for (const char* bad : {"-w x", "-w -1", "-w", "--wrap="}) {
    SCOPED_TRACE(bad);
    ShellResult result = shell(std::string("\"$RYX\" base64 ") + bad + " data");
    EXPECT_EQ(result.status, 2);
    // Nothing may have been written, so the option has to be judged before encoding starts.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("ryxtext: base64: ", 0), 0u) << result.err;
  }
}

// Concatenated gzip members decode as gzip -d decodes them; what ends a
// stream badly is named.
TEST_F(TransformToolTest, InflateReadsEveryGzipMemberAndNamesMismatches) {
  put("a", sampleText(70000));
  put("b", randomBytes(30000, 4));
  put("empty", "");
  shell("gzip -c a > a.gz; gzip -c b > b.gz; gzip -c empty > empty.gz; \"$RYX\" deflate --format gzip b > b2.gz");
  shell(
      "cat a.gz b.gz > ab.gz; cat a.gz empty.gz b2.gz a.gz > many.gz; cat a.gz b.gz > trail.gz; printf junk >> "
      "trail.gz");
  std::string gz = get("a.gz");
  std::string badCrc = gz, badLength = gz;
  badCrc[gz.size() - 8] ^= 1;
  badLength[gz.size() - 1] ^= 1;
  put("badcrc.gz", badCrc);
  put("badlength.gz", badLength);
  std::string z = shell("\"$RYX\" deflate a").out;
  std::string badAdler = z;
  badAdler[z.size() - 1] ^= 1;
  put("badadler.z", badAdler);
  static const struct {
    const char* args;  // after "$RYX"
    const char* peer;  // the same through gzip, or null
    int status;
    const char* message;  // within standard error
  } cases[] = {
      {"inflate ab.gz", "gzip -dc ab.gz", 0, ""},
      {"inflate many.gz", "gzip -dc many.gz", 0, ""},
      {"inflate --format gzip many.gz", "gzip -dc many.gz", 0, ""},
      {"gunzip < many.gz", "gzip -dc many.gz", 0, ""},
      {"gzip -d ab.gz", "gzip -dc ab.gz", 0, ""},
      {"inflate empty.gz", "gzip -dc empty.gz", 0, ""},
      // Each message names the file, as gzip's do.
      {"inflate trail.gz", "cat a b", 1,
       "ryxtext: inflate: trail.gz: the zlib or gzip stream is followed by further bytes"},
      {"gunzip trail.gz", "cat a b", 1, "ryxtext: gunzip: trail.gz: the gzip stream is followed by further bytes"},
      {"inflate badcrc.gz", "cat a", 1,
       "ryxtext: inflate: badcrc.gz: input is not valid zlib or gzip data: checksum mismatch: the data's CRC-32 is"},
      {"gunzip badlength.gz", "cat a", 1,
       "ryxtext: gunzip: badlength.gz: input is not valid gzip data: length mismatch: the data is 70000 bytes"},
      {"inflate badadler.z", "cat a", 1,
       "ryxtext: inflate: badadler.z: input is not valid zlib or gzip data: checksum"},
      {"gunzip a", "true", 1, "ryxtext: gunzip: a: input is not valid gzip data: no gzip header (at byte 0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ShellResult result = shell(std::string("\"$RYX\" ") + c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(result.out == shell(c.peer).out) << result.out.size();
    if (*c.message) EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    if (!*c.message) EXPECT_EQ(result.err, "");
  }
  EXPECT_NE(shell("gzip -dc badcrc.gz").status, 0) << "gzip refuses it too";
}

// gzip's level flags, and the gzip command writes what gzip -d reads.
TEST_F(TransformToolTest, DeflateTakesGzipLevelFlags) {
  put("data", sampleText(400000));
  ShellResult fast = shell("\"$RYX\" deflate -1 data | wc -c");
  ShellResult small = shell("\"$RYX\" deflate -9 data | wc -c");
  EXPECT_LT(std::stol(small.out), std::stol(fast.out));
  EXPECT_EQ(shell("\"$RYX\" deflate -3 data").out, shell("\"$RYX\" deflate --level 3 data").out);
  // When the level is given twice, in either spelling, the later one counts.
  EXPECT_EQ(shell("\"$RYX\" deflate --level 3 -7 data").out, shell("\"$RYX\" deflate --level 7 data").out);
  // The outputs are compared byte for byte, header included. This pins the gzip command to the
  // gzip format at level 6.
  EXPECT_EQ(shell("\"$RYX\" gzip data").out, shell("\"$RYX\" deflate --format gzip --level 6 data").out);
  for (const char* flags : {"", "-1", "-9", "-c -5"}) {
    SCOPED_TRACE(flags);
    ShellResult round = shell(std::string("\"$RYX\" gzip ") + flags + " data | gzip -dc");
    EXPECT_EQ(round.status, 0) << round.err;
    EXPECT_TRUE(round.out == get("data"));
  }
  ToolResult help = runTool({"deflate", "--help"});
  EXPECT_NE(help.out.find("zlib format (RFC 1950), not gzip's"), std::string::npos) << help.out;
}

TEST_F(TransformToolTest, Crc32MatchesPythonPerFile) {
  put("a", "123456789");
  put("b", randomBytes(300000, 9));
  put("empty", "");
  // The result has a line for each file in the order of the arguments: eight hex digits, two
  // spaces and the name, which Python's format string reproduces.
  ShellResult ours = shell("\"$RYX\" crc32 a b empty");
  ShellResult python = shell(
      "\"$PY\" -c \"import zlib; [print('%08x  %s' % (zlib.crc32(open(n,'rb').read()), n)) for n in "
      "('a','b','empty')]\"");
  EXPECT_EQ(ours.status, 0) << ours.err;
  EXPECT_EQ(ours.out, python.out);
  // cbf43926 is the published check value of CRC-32 for "123456789", so this line does not depend
  // on Python. Digits, spaces, name and newline make the 12 characters.
  EXPECT_EQ(ours.out.substr(0, 12), "cbf43926  a\n");
  // Standard input is "-"; a missing file is reported and the rest go on.
  ToolResult piped = runTool({"crc32"}, "123456789");
  EXPECT_EQ(piped.out, "cbf43926  -\n");
  ShellResult missing = shell("\"$RYX\" crc32 a nothing-here empty");
  EXPECT_EQ(missing.status, 1);
  // Empty input has the checksum 0, printed with its leading zeros. Its line also shows that the
  // run went on past the missing file, although the exit code is 1.
  EXPECT_EQ(missing.out, "cbf43926  a\n00000000  empty\n");
  EXPECT_NE(missing.err.find("nothing-here"), std::string::npos);
}

TEST_F(TransformToolTest, AFullOutputIsReportedNotIgnored) {
  put("data", sampleText(200000));
  for (const char* filter : {"deflate", "base64", "base16", "gzip", "transcode --from latin1 --to utf16be"}) {
    SCOPED_TRACE(filter);
    // Writes to /dev/full fail as on a full disk. This redirection applies inside the parentheses
    // added by shell(), so the message on standard error still reaches result.err.
    ShellResult result = shell(std::string("\"$RYX\" ") + filter + " data > /dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot write standard output"), std::string::npos) << result.err;
  }
}

TEST_F(TransformToolTest, FiltersStreamInBoundedMemory) {
  // 96 MiB through five filters in a pipe: none holds its input whole.
  ShellResult result = shell(
      "head -c 100663296 /dev/zero | \"$RYX\" base64 | \"$RYX\" base64 -d | \"$RYX\" deflate --format gzip"
      " | \"$RYX\" inflate | \"$RYX\" crc32");
  // The status is that of crc32, the last in the pipe. A filter failing before it would show as a
  // different checksum below.
  EXPECT_EQ(result.status, 0) << result.err;
  ShellResult expected = shell("head -c 100663296 /dev/zero | \"$RYX\" crc32");
  EXPECT_EQ(result.out, expected.out);
  // The limit is 48 MiB for the largest process of the pipe, half of the 96 MiB that pass through.
  // A filter that kept the whole data in memory would go well over it.
  EXPECT_LT(result.maxRssKiB, 48 * 1024);
}

}  // namespace
