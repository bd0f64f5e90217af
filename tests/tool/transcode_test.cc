// ryxtext transcode, run as a user runs it and compared with iconv on the
// sample texts of tests/data/encoding (UTF-8 files, one per encoding, each
// representable in its encoding).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/tool_runner.h"

namespace {

using testing_support::expectRefusal;
using testing_support::runTool;
using testing_support::ToolResult;

// The samples are found from the path the compiler was given for this source file, so the source
// tree has to be present when the tests run. If that path is relative, it is resolved against the
// working directory of the test.
std::string dataPath(const std::string& name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../data/encoding/" + name;
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string and no
// error, so a caller for whom that matters has to check for emptiness itself.
std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A file in the temporary directory, removed with the object.
class TempFile {
 public:
  // Failures are reported with EXPECT because a constructor cannot use ASSERT, which returns from
  // the function. The descriptor is closed at once; the file stays under its name for the commands
  // that are later given path().
  explicit TempFile(const std::string& content) {
    char name[] = "/tmp/ryxtext-transcode-XXXXXX";
    // mkstemp overwrites the X's in place, so the name must be a writable array and can be copied
    // to path_ only after this call.
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    path_ = name;
    if (fd >= 0) {
      // There is a single write and no retry, so comparing the count turns a short write into a
      // test failure instead of a truncated input.
      EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
      close(fd);
    }
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// What iconv makes of `input`; fails the test when iconv refuses it.
std::string iconv(const std::string& from, const std::string& to, const std::string& input) {
  // Both files live until the function returns. The string returned at the end is built before
  // their destructors remove them from disk.
  TempFile in(input);
  TempFile out("");
  std::string command = "iconv -f " + from + " -t " + to + " " + in.path() + " > " + out.path();
  // A function that returns a value cannot use ASSERT, so after a failure the run goes on and the
  // caller gets whatever iconv had written. The command is printed so that it can be repeated by
  // hand.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return readFile(out.path());
}

// Runs a conversion that must lose nothing: exit 0 and silence on standard error are part of the
// check, so tests of refusals or replacements call runTool themselves. The default --no-bom makes
// UTF-16 output comparable with iconv's UTF-16LE and UTF-16BE, which carry no mark. A caller's own
// `extra` replaces that default and must repeat --no-bom if it still wants it.
std::string transcode(const std::string& from, const std::string& to, const std::string& input,
                      std::vector<std::string> extra = {"--no-bom"}) {
  std::vector<std::string> args = {"transcode", "--from", from, "--to", to};
  args.insert(args.end(), extra.begin(), extra.end());
  ToolResult result = runTool(args, input);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.err.empty()) << result.err;
  return result.out;
}

// Compares without printing megabytes when they differ.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  // When one string is a prefix of the other, the offset is the shorter length: "abc" against
  // "abcd" gives sizes 3 and 4 and a first difference at byte 3.
  return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at byte " << at;
}

// One encoding under two names, since iconv and the tool spell them differently. The text in
// `file` is UTF-8 whatever the encoding is; a test makes the encoded form with iconv.
struct Sample {
  const char* file;
  const char* iconvName;
  const char* ourName;
};

// A new encoding needs a row here and a text whose characters it can hold; the two iconv
// comparisons below then pick it up. unicode.txt serves three rows because UTF-8 and both UTF-16
// orders can hold the same text. The pairing also fixes meanings: ansi is held to CP1252 and sjis
// to CP932.
const Sample kSamples[] = {
    {"ascii.txt", "ASCII", "ascii"},  {"latin1.txt", "ISO-8859-1", "latin1"},    {"cp1252.txt", "CP1252", "ansi"},
    {"cp437.txt", "CP437", "cp437"},  {"macroman.txt", "MACINTOSH", "macroman"}, {"sjis.txt", "CP932", "sjis"},
    {"unicode.txt", "UTF-8", "utf8"}, {"unicode.txt", "UTF-16LE", "utf16le"},    {"unicode.txt", "UTF-16BE", "utf16be"},
};

TEST(TranscodeTest, AgreesWithIconvFromAndToUtf8InEveryEncoding) {
  for (const Sample& sample : kSamples) {
    SCOPED_TRACE(sample.ourName);
    std::string text = readFile(dataPath(sample.file));
    // Without this an unreadable sample would pass unnoticed, because two empty outputs agree.
    ASSERT_FALSE(text.empty()) << dataPath(sample.file);
    std::string encoded = iconv("UTF-8", sample.iconvName, text);
    ASSERT_FALSE(encoded.empty());
    EXPECT_TRUE(sameBytes(transcode("utf8", sample.ourName, text), encoded));
    // Decoding starts from iconv's bytes, not from the tool's own output, so a mistake made alike
    // in both directions cannot cancel itself out.
    EXPECT_TRUE(sameBytes(transcode(sample.ourName, "utf8", encoded), text));
  }
}

// Covers pairs that the UTF-8 test does not reach. For the utf16le row the first check is a change
// of byte order, and for the utf16be row the second one is.
TEST(TranscodeTest, AgreesWithIconvBetweenEachEncodingAndUtf16) {
  for (const Sample& sample : kSamples) {
    SCOPED_TRACE(sample.ourName);
    std::string text = readFile(dataPath(sample.file));
    std::string encoded = iconv("UTF-8", sample.iconvName, text);
    std::string utf16be = iconv(sample.iconvName, "UTF-16BE", encoded);
    // The two byte orders share the work: big-endian is checked as output here, little-endian as
    // input below.
    EXPECT_TRUE(sameBytes(transcode(sample.ourName, "utf16be", encoded), utf16be));
    std::string utf16le = iconv(sample.iconvName, "UTF-16LE", encoded);
    EXPECT_TRUE(sameBytes(transcode("utf16le", sample.ourName, utf16le), encoded));
  }
}

// The other conversions above feed standard input; here the path is the operand. No --no-bom is
// needed, since sjis output gets no mark by default.
TEST(TranscodeTest, ReadsAFileOperand) {
  std::string path = dataPath("sjis.txt");
  ToolResult result = runTool({"transcode", "--from", "utf8", "--to", "sjis", path});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(sameBytes(result.out, iconv("UTF-8", "CP932", readFile(path))));
}

// Inputs much larger than one block, so that block edges fall inside
// multi-byte characters and surrogate pairs.
TEST(TranscodeTest, LargeInputsStreamAcrossBlocks) {
  std::string sjisText, unicodeText;
  // Repeating the whole sample keeps the text valid, because the cut between two copies falls
  // between characters and not inside one.
  for (int i = 0; i < 3000; ++i) sjisText += readFile(dataPath("sjis.txt"));
  for (int i = 0; i < 3000; ++i) unicodeText += readFile(dataPath("unicode.txt"));
  std::string sjis = iconv("UTF-8", "CP932", sjisText);
  EXPECT_TRUE(sameBytes(transcode("utf8", "sjis", sjisText), sjis));
  EXPECT_TRUE(sameBytes(transcode("sjis", "utf8", sjis), sjisText));
  std::string utf16 = transcode("utf8", "utf16be", unicodeText);
  EXPECT_TRUE(sameBytes(utf16, iconv("UTF-8", "UTF-16BE", unicodeText)));
  // The way back may start from the tool's own output, since the line before has already held it
  // against iconv's.
  EXPECT_TRUE(sameBytes(transcode("utf16be", "utf8", utf16), unicodeText));
}

// 32 MiB through two transcode steps in a pipe: neither holds its input
// whole. (The sanitizers' shadow memory would dwarf the figure.)
TEST(TranscodeTest, StreamsInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "memory use is not meaningful under a sanitizer";
#endif
  TempFile out("");
  std::string tool = RYXTEXT_TOOL_PATH;
  // tr receives the two characters \0 and reads them as NUL, so the input is 33554432 letters x.
  // The first step doubles that to 64 MiB and, without --no-bom, puts a mark in front. The second
  // must drop the mark and write one byte for each x, so wc has to arrive at the original count; a
  // mark kept as text would add three bytes.
  std::string command = "head -c 33554432 /dev/zero | tr '\\0' 'x' | " + tool +
                        " transcode --from latin1 --to utf16le | " + tool +
                        " transcode --from utf16le --to utf8 --no-bom | wc -c > " + out.path();
  // The shell reports the status of the last command in a pipe, here wc. A transcode step that
  // failed would show in the byte count instead.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(std::stoll(readFile(out.path())), 33554432);
  // RUSAGE_CHILDREN gives the peak of the largest single child waited for so far, not a sum.
  // Children of earlier tests in the same process count as well, so a hungrier command added above
  // could break this limit.
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  // Linux reports ru_maxrss in KiB, so the limit is 24 MiB. That is less than the 32 MiB entering
  // the first step and the 64 MiB entering the second, so holding either input whole would exceed
  // it.
  EXPECT_LT(usage.ru_maxrss, 24 * 1024) << "KiB";
}

TEST(TranscodeTest, ByteOrderMarks) {
  // Strings with a NUL are given a length, because a plain literal would end at the NUL. "\x00"
  // and "A" are separate literals because A is a hex digit and would be taken into the escape.
  static const struct {
    std::string from, to;
    std::vector<std::string> extra;
    std::string input;
    std::string expected;
  } cases[] = {
      // Written by default for UTF-16 only; for UTF-8 with --bom.
      {"latin1", "utf8", {}, "\xE9", "\xC3\xA9"},
      {"latin1", "utf8", {"--bom"}, "\xE9", "\xEF\xBB\xBF\xC3\xA9"},
      {"latin1", "utf16le", {}, "\xE9", std::string("\xFF\xFE\xE9\x00", 4)},
      {"latin1", "utf16be", {}, "\xE9", std::string("\xFE\xFF\x00\xE9", 4)},
      {"latin1", "utf16be", {"--no-bom"}, "\xE9", std::string("\x00\xE9", 2)},
      {"utf8", "latin1", {}, "\xC3\xA9", "\xE9"},
      {"utf8", "ansi", {"--bom"}, "\xE2\x82\xAC", "\x80"},
      {"latin1", "utf8", {"--no-bom"}, "\xE9", "\xC3\xA9"},
      // A mark in the input names its encoding, whatever --from says, and
      // is not text.
      {"utf8", "latin1", {}, std::string("\xFF\xFE\xE9\x00", 4), "\xE9"},
      {"sjis", "latin1", {}, "\xEF\xBB\xBF\xC3\xA9", "\xE9"},
      {"latin1", "utf8", {}, "\xEF\xBB\xBFx", "x"},
      {"latin1", "utf8", {"--bom"}, "\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
      {"utf16be",
       "utf16be",
       {},
       std::string("\xFE\xFF\x00"
                   "A",
                   4),
       std::string("\xFE\xFF\x00"
                   "A",
                   4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    // c.extra is passed even when empty, which switches off the helper's --no-bom and leaves the
    // tool's own default to be tested. In the last row the input's mark is dropped and a new one
    // written, so the output equals the input and the mark is not doubled.
    EXPECT_EQ(transcode(c.from, c.to, c.input, c.extra), c.expected);
  }
}

TEST(TranscodeTest, LineEnds) {
  // One string holds a CR LF pair, a lone CR, a lone LF and, after d, a CR followed by a CR LF.
  // That last group is two line ends, so "lf" gives two newlines there.
  const std::string input = "a\r\nb\rc\nd\r\r\ne";
  static const struct {
    const char* mode;
    const char* expected;
  } cases[] = {
      {"keep", "a\r\nb\rc\nd\r\r\ne"},
      {"lf", "a\nb\nc\nd\n\ne"},
      {"crlf", "a\r\nb\r\nc\r\nd\r\n\r\ne"},
      {"cr", "a\rb\rc\rd\r\re"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(transcode("ascii", "ascii", input, {"--line-ends", c.mode}), c.expected);
    // The same through a code page and UTF-16.
    std::string utf16 = transcode("cp437", "utf16le", input, {"--no-bom", "--line-ends", c.mode});
    // The second run is given no --line-ends, so what it prints shows the ends that the first run
    // wrote into the UTF-16.
    EXPECT_EQ(transcode("utf16le", "utf8", utf16), c.expected);
  }
  // A CR as the last byte has no next character to tell whether it begins a pair. It must still
  // come out as a full line end.
  EXPECT_EQ(transcode("ascii", "ascii", "x\r", {"--line-ends", "crlf"}), "x\r\n");
}

// Many blocks of short lines, so that line ends double a block's size
// block after block, and CR LF pairs fall across block edges.
TEST(TranscodeTest, LineEndsAcrossManyBlocks) {
  std::string lines;
  // Three pieces repeat as a cycle of 7 bytes, so edges of blocks sized in powers of two fall at
  // changing places in it. The CR ending "\n\r" meets the next "\r\n", which makes two line ends.
  // A full cycle has 4 ends and 2 letters: 6 bytes with LF and 10 with CR LF.
  for (int i = 0; lines.size() < 1500000; ++i) lines += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "ab\n" : "\n\r";
  std::string lf, crlf;
  for (size_t i = 0; i < lines.size(); ++i) {
    // On a pair the index moves to the LF, so the pair counts once; a lone CR or LF reaches the
    // same branch unmoved.
    if (lines[i] == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n') ++i;
    if (lines[i] == '\r' || lines[i] == '\n') {
      lf += '\n';
      crlf += "\r\n";
    } else {
      lf += lines[i];
      crlf += lines[i];
    }
  }
  // The text is plain ASCII, so its bytes are the same in utf8, latin1 and ansi, and the expected
  // strings serve for the different encodings below.
  EXPECT_TRUE(sameBytes(transcode("utf8", "utf8", lines, {"--line-ends", "crlf"}), crlf));
  EXPECT_TRUE(sameBytes(transcode("latin1", "utf8", lines, {"--line-ends", "lf"}), lf));
  EXPECT_TRUE(sameBytes(transcode("utf8", "utf8", crlf, {"--line-ends", "lf"}), lf));
  EXPECT_TRUE(sameBytes(transcode("utf8", "ansi", lf, {"--line-ends", "crlf"}), crlf));
}

// Nothing is lost without a word: malformed input and characters the output
// lacks stop the output before them (exit 1, the first named with its
// offset, the count at the end), or with --replace become U+FFFD or "?"
// and are counted (exit 0).
TEST(TranscodeTest, MalformedAndUnrepresentableText) {
  // In the first rows FF is a fault at byte 1 and the C3 at the end is an incomplete sequence,
  // which makes two. Output stops after "a", yet the count covers the rest of the input. Literals
  // are split where the next letter is a hex digit, as b is after \xFF.
  static const struct {
    std::string from, to;
    std::vector<std::string> extra;
    // Offsets in the messages count bytes of this input, not characters. The euro sign takes bytes
    // 0 to 2 in UTF-8, so the emoji after it is reported at byte 3.
    std::string input;
    int status;
    std::string out;
    std::string err;  // within standard error
  } cases[] = {
      {"utf8",
       "utf8",
       {},
       "a\xFF"
       "b\xC3",
       1,
       "a",
       "byte 1: invalid UTF-8 sequence FF\n"},
      {"utf8",
       "utf8",
       {},
       "a\xFF"
       "b\xC3",
       1,
       "a",
       "2 characters could not be converted"},
      {"utf8",
       "utf8",
       {"--replace"},
       "a\xFF"
       "b\xC3",
       0,
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD",
       "replaced 2 characters that could not be converted (the first at byte 1: invalid UTF-8 sequence FF)"},
      // Maximal subparts: a surrogate's three bytes are three faults, an
      // incomplete sequence is one.
      {"utf8",
       "utf16be",
       {"--no-bom", "--replace"},
       "\xED\xA0\x80",
       0,
       std::string("\xFF\xFD\xFF\xFD\xFF\xFD", 6),
       "replaced 3 characters"},
      {"utf8",
       "utf16be",
       {"--no-bom", "--replace"},
       "\xF0\x9F\x98",
       0,
       std::string("\xFF\xFD", 2),
       "replaced 1 character "},
      {"utf8", "utf8", {}, "ok \xE0\x80\xAF", 1, "ok ", "byte 3: invalid UTF-8 sequence E0\n"},
      {"utf16le",
       "utf8",
       {},
       std::string("\x00\xD8"
                   "A\x00",
                   4),
       1,
       "",
       "byte 0: unpaired surrogate 00 D8\n"},
      {"utf16le",
       "utf8",
       {"--replace"},
       std::string("\x00\xD8"
                   "A\x00",
                   4),
       0,
       "\xEF\xBF\xBD"
       "A",
       "replaced 1 character"},
      {"utf16le",
       "utf8",
       {},
       std::string("A\x00"
                   "B",
                   3),
       1,
       "A",
       "byte 2: the text ends inside a UTF-16 unit"},
      {"ascii", "utf8", {}, "ab\xE9", 1, "ab", "byte 2: byte E9 is not ASCII"},
      {"sjis", "utf8", {}, "x\x85\x40", 1, "x", "byte 1: invalid Shift-JIS sequence 85 40"},
      // A character the output lacks.
      {"utf8", "ascii", {}, "caf\xC3\xA9!", 1, "caf", "byte 3: U+00E9 cannot be written in ascii\n"},
      {"utf8", "ascii", {"--replace"}, "caf\xC3\xA9!", 0, "caf?!", "replaced 1 character"},
      {"utf8", "sjis", {}, "\xC3\xA9", 1, "", "byte 0: U+00E9 cannot be written in sjis"},
      {"utf8", "latin1", {"--replace"}, "\xF0\x9F\x98\x80.\xF0\x9F\x98\x80", 0, "?.?", "replaced 2 characters"},
      {"utf8", "ansi", {}, "\xE2\x82\xAC\xF0\x9F\x98\x80", 1, "\x80", "byte 3: U+1F600 cannot be written in ansi"},
      {"utf16be",
       "cp437",
       {},
       std::string("\x00"
                   "a\x01\x00",
                   4),
       1,
       "a",
       "byte 2: U+0100 cannot be written in cp437"},
      // NUL is text too.
      {"latin1",
       "utf16be",
       {"--no-bom"},
       std::string("a\0b", 3),
       0,
       std::string("\x00"
                   "a\x00\x00\x00"
                   "b",
                   6),
       ""},
      {"sjis", "utf8", {}, std::string("\x93\xfa\0\x96\x7b", 5), 0, std::string("\xE6\x97\xA5\0\xE6\x9C\xAC", 7), ""},
      {"utf8", "utf16le", {}, "", 0, "", ""},
      {"utf8", "utf8", {"--bom"}, "", 0, "", ""},  // no text, no mark
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to + ": " + c.err);
    // runTool is called directly because the transcode helper insists on exit 0 and an empty
    // standard error.
    std::vector<std::string> args = {"transcode", "--from", c.from, "--to", c.to};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ToolResult result = runTool(args, c.input);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    // An empty `err` demands silence. It needs its own branch, since searching for an empty string
    // succeeds in whatever text is there.
    if (c.err.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
      // rfind with position 0 can match only at the very start, so this checks that the message
      // opens with the tool, the command and the name of the input.
      EXPECT_EQ(result.err.rfind("ryxtext: transcode: standard input: ", 0), 0u) << result.err;
    }
  }
}

// The refusals agree with iconv's: the same inputs fail, after the same
// clean output.
TEST(TranscodeTest, RefusesWhatIconvRefuses) {
  static const struct {
    const char* from;
    const char* to;
    const char* iconvFrom;
    const char* iconvTo;
    std::string input;
  } cases[] = {
      {"utf8", "utf16le", "UTF-8", "UTF-16LE",
       "abc\xFF"
       "def"},
      {"utf8", "utf16le", "UTF-8", "UTF-16LE", "abc\xED\xA0\x80"},
      {"utf8", "latin1", "UTF-8", "ISO-8859-1", "abc \xE2\x82\xAC"},
      {"utf8", "ansi", "UTF-8", "CP1252", "smile \xF0\x9F\x98\x80"},
      {"utf8", "sjis", "UTF-8", "CP932", "\xE6\x97\xA5 \xC3\xA9"},
      {"utf8", "cp437", "UTF-8", "CP437", "\xE2\x94\x80 \xE2\x82\xAC"},
      {"utf16le", "utf8", "UTF-16LE", "UTF-8", std::string("a\x00\x00\xDC", 4)},
      // The bytes windows-1252 leaves undefined, and the controls of their
      // values, which the library's own conversion passes through.
      {"ansi", "utf8", "CP1252", "UTF-8",
       "ab\x81"
       "cd"},
      {"ansi", "utf8", "CP1252", "UTF-8", "\x80\x9D"},
      {"utf8", "ansi", "UTF-8", "CP1252", "ab\xC2\x8D"},
      {"utf8", "ansi", "UTF-8", "CP1252", "\xE2\x82\xAC\xC2\x90"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    TempFile in(c.input);
    TempFile out("");
    std::string command = std::string("iconv -f ") + c.iconvFrom + " -t " + c.iconvTo + " " + in.path() + " > " +
                          out.path() + " 2>/dev/null";
    int iconvStatus = std::system(command.c_str());
    EXPECT_NE(iconvStatus, 0);
    ToolResult ours = runTool({"transcode", "--no-bom", "--from", c.from, "--to", c.to, in.path()});
    EXPECT_EQ(ours.status, 1);
    EXPECT_EQ(ours.out, readFile(out.path()));
  }
}

// Python's own cp1252 codec, replacing what it cannot convert, gives the
// bytes --replace gives, both ways, for every byte and every character of
// the page's range: the five bytes the page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) are malformed input, and U+0081 and the others are
// characters it lacks.
TEST(TranscodeTest, Windows1252AgreesWithPython) {
  std::string bytes, characters;
  for (int b = 0x20; b < 0x100; ++b) bytes += static_cast<char>(b);
  for (int c = 0x80; c < 0x100; ++c) {  // U+0080 to U+00FF as UTF-8
    characters += static_cast<char>(0xC0 | c >> 6);
    characters += static_cast<char>(0x80 | (c & 0x3F));
  }
  TempFile bytesFile(bytes), charactersFile(characters);
  TempFile decoded(""), encoded("");
  std::string python =
      "/usr/bin/python3 -c \"import sys; d = open(sys.argv[1], 'rb').read(); "
      "c = open(sys.argv[2], 'rb').read().decode('utf-8'); "
      "open(sys.argv[3], 'wb').write(d.decode('cp1252', 'replace').encode('utf-8')); "
      "open(sys.argv[4], 'wb').write(c.encode('cp1252', 'replace'))\" " +
      bytesFile.path() + " " + charactersFile.path() + " " + decoded.path() + " " + encoded.path();
  ASSERT_EQ(std::system(python.c_str()), 0) << python;
  ToolResult fromPage = runTool({"transcode", "--replace", "--from", "windows-1252", "--to", "utf8"}, bytes);
  EXPECT_EQ(fromPage.status, 0);
  EXPECT_EQ(fromPage.out, readFile(decoded.path()));
  EXPECT_NE(fromPage.err.find("replaced 5 characters that could not be converted (the first at byte 97: byte 81 has "
                              "no character in ansi)"),
            std::string::npos)
      << fromPage.err;
  ToolResult toPage = runTool({"transcode", "--replace", "--from", "utf8", "--to", "cp1252"}, characters);
  EXPECT_EQ(toPage.status, 0);
  EXPECT_EQ(toPage.out, readFile(encoded.path()));
  EXPECT_NE(toPage.err.find("replaced 32 characters"), std::string::npos) << toPage.err;  // U+0080 to U+009F
  // Without --replace, the first stops the output, as iconv stops.
  expectRefusal(runTool({"transcode", "--from", "ansi", "--to", "utf8"}, "\x90"), 1,
                "standard input: byte 0: byte 90 has no character in ansi");
}

// The generic UTF-16: its byte-order mark gives the byte order of the
// input, big-endian without one (RFC 2781; this system's iconv assumes
// little-endian instead, Python the machine's order); the output is a mark
// and little-endian, as iconv writes it.
TEST(TranscodeTest, GenericUtf16) {
  std::string text = readFile(dataPath("unicode.txt"));
  std::string iconvUtf16 = iconv("UTF-8", "UTF-16", text);
  ASSERT_EQ(iconvUtf16.compare(0, 2, "\xFF\xFE"), 0);
  for (const char* name : {"UTF-16", "utf-16", "utf16"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(sameBytes(transcode("utf8", name, text, {}), iconvUtf16));
    EXPECT_TRUE(sameBytes(transcode("utf8", name, text, {"--bom"}), iconvUtf16));
  }
  // Marked input in either order reads as iconv reads it.
  std::string big = "\xFE\xFF" + iconv("UTF-8", "UTF-16BE", text);
  EXPECT_TRUE(sameBytes(transcode("UTF-16", "utf8", big), iconv("UTF-16", "UTF-8", big)));
  EXPECT_TRUE(sameBytes(transcode("UTF-16", "utf8", iconvUtf16), iconv("UTF-16", "UTF-8", iconvUtf16)));
  EXPECT_TRUE(sameBytes(transcode("UTF-16", "utf8", iconvUtf16), text));
  // Unmarked input is big-endian.
  EXPECT_TRUE(sameBytes(transcode("UTF-16", "utf8", big.substr(2)), text));
  EXPECT_EQ(transcode("UTF-16", "utf8",
                      std::string("\x00"
                                  "A\x00\xE9",
                                  4)),
            "A\xC3\xA9");
  // A mark later in the text is a character (U+FEFF), as in iconv.
  std::string twoMarks = std::string(
      "\xFF\xFE"
      "A\x00\xFF\xFE",
      6);
  EXPECT_EQ(transcode("UTF-16", "utf8", twoMarks), iconv("UTF-16", "UTF-8", twoMarks));
  // Its output always has its mark.
  expectRefusal(runTool({"transcode", "--from", "utf8", "--to", "UTF-16", "--no-bom"}, "x"), 2,
                "UTF-16 output begins with a byte-order mark");
}

// iconv's and IANA's names, in any case, name the same encodings.
TEST(TranscodeTest, AcceptsIconvNames) {
  static const struct {
    const char* name;  // as iconv knows it
    const char* file;  // a sample it can hold
  } cases[] = {
      {"UTF-8", "unicode.txt"},     {"utf-16le", "unicode.txt"},    {"UTF-16BE", "unicode.txt"},
      {"CP1252", "cp1252.txt"},     {"WINDOWS-1252", "cp1252.txt"}, {"CP437", "cp437.txt"},
      {"IBM437", "cp437.txt"},      {"MACINTOSH", "macroman.txt"},  {"CP932", "sjis.txt"},
      {"ISO-8859-1", "latin1.txt"}, {"Latin1", "latin1.txt"},       {"US-ASCII", "ascii.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = readFile(dataPath(c.file));
    // The same spelling goes to iconv here and to the tool below, so a name that the two
    // understand differently shows up as differing bytes.
    std::string encoded = iconv("UTF-8", c.name, text);
    EXPECT_TRUE(sameBytes(transcode("UTF-8", c.name, text), encoded));
    EXPECT_TRUE(sameBytes(transcode(c.name, "utf8", encoded), text));
  }
  // Shift_JIS is taken as code page 932, which agrees with it on this text.
  std::string sjis = readFile(dataPath("sjis.txt"));
  EXPECT_TRUE(sameBytes(transcode("utf8", "Shift_JIS", sjis), iconv("UTF-8", "CP932", sjis)));
  // The search is case-sensitive, so the help has to print these names in the capitals used here,
  // although the option takes other cases too.
  ToolResult help = runTool({"transcode", "--help"});
  for (const char* name : {"UTF-8", "UTF-16LE", "CP1252", "WINDOWS-1252", "CP437", "IBM437", "MACINTOSH", "SHIFT_JIS",
                           "CP932", "ISO-8859-1", "US-ASCII"})
    EXPECT_NE(help.out.find(name), std::string::npos) << name;
}

// Two kinds of failure are kept apart by exit code: 2 when the command line itself is wrong, 1
// when it is sound but the input file cannot be read.
TEST(TranscodeTest, UsageAndInputErrors) {
  static const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"transcode", "--to", "utf8"}, 2, "--from and --to are required"},
      {{"transcode", "--from", "utf8"}, 2, "--from and --to are required"},
      {{"transcode", "--from", "utf7", "--to", "utf8"}, 2, "unknown encoding utf7"},
      {{"transcode", "--from", "utf8", "--to", "ebcdic"}, 2, "unknown encoding ebcdic"},
      {{"transcode", "--from", "utf8", "--to", "utf8", "--line-ends", "nl"}, 2, "--line-ends takes"},
      {{"transcode", "--from", "utf8", "--to", "utf8", "a", "b"}, 2, "expected at most one FILE"},
      {{"transcode", "--from", "utf8", "--to", "utf8", "--bogus"}, 2, "unknown option --bogus"},
      {{"transcode", "--from", "utf8", "--to", "utf8", "--bom", "--no-bom"}, 2, "contradict"},
      {{"transcode", "--from", "utf8", "--to", "utf8", "/nonexistent/file"}, 1, "/nonexistent/file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Standard input holds a valid character, so a refusal cannot be put down to missing input.
    expectRefusal(runTool(c.args, "x"), c.status, c.message);
  }
}

}  // namespace
