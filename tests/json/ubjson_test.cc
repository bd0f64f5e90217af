// UBJsonParse and UBJsonWrite: the markers both ways, the failures, long
// strings, nesting and refused writes (memory refused on the way:
// oom_test.cc).
#include <pthread.h>
#include <ryxtext/caller_object.h>
#include <ryxtext/json.h>

#include <cmath>
#include <string>

#include "json/json_test_support.h"
#include "support/held.h"
#include "support/string_values.h"

namespace {

using json_test::Case;
using json_test::floatValue;
using json_test::intValue;
using json_test::none;
using json_test::Parsed;
using testing_support::held;
using testing_support::MemoryStream;
using testing_support::stringValue;

constexpr tresult kOk = kResultOk;
constexpr tresult kFail = kResultFailed;

// Builds binary data from integers, so bytes above 0x7F and zeros can be listed directly. A zero
// inside a string literal would end the text early when it is turned into a std::string.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

Parsed parse(const std::string& data, int32_t chunk = 0) { return json_test::parse(UBJsonParse, data, chunk); }

TEST(UBJsonParseTest, Documents) {
  static const Case cases[] = {
      {"{}", kOk, "{ }"},
      {"[]", kOk, "[ ]"},
      // The example: 300 as I, a string with an S marker.
      {bytes({0x7B, 0x69, 0x01, 0x61, 0x49, 0x01, 0x2C, 0x69, 0x01, 0x62, 0x53, 0x69, 0x02, 0x78, 0x79, 0x7D}), kOk,
       R"({ a=i300 b="xy" })"},
      // No-op markers before the root and between items.
      {"NN[NZNTNFN]", kOk, "[ =null =i1 =i0 ]"},
      {bytes({'[', 'i', 0xFF, 'U', 0xFF, 'I', 0xFF, 0x7F, 'l', 0x80, 0, 0, 0, 'L', 0x80, 0, 0, 0, 0, 0, 0, 0, ']'}),
       kOk, "[ =i-1 =i255 =i-129 =i-2147483648 =i-9223372036854775808 ]"},
      {bytes({'[', 'd', 0x3D, 0xCC, 0xCC, 0xCD, 'D', 0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A, ']'}), kOk,
       "[ =f0.10000000149011612 =f0.10000000000000001 ]"},
      // A char is a one-character string; names may carry an S marker.
      {"[Cx]", kOk, R"([ ="x" ])"},
      {bytes({'{', 'S', 'i', 1, 'k', 'C', 'y', 'U', 2, 'n', 'm', '[', ']', '}'}), kOk, R"({ k="y" [nm ]nm })"},
      {bytes({'{', 'i', 0, 'i', 1, '}'}), kOk, "{ =i1 }"},
      // What Python's ubjson writes for {"": 1}.
      {bytes({0x7B, 0x55, 0x00, 0x55, 0x01, 0x7D}), kOk, "{ =i1 }"},
      {bytes({'[', 'S', 'L', 0, 0, 0, 0, 0, 0, 0, 2, 'h', 'i', 'S', 'i', 0, ']'}), kOk, R"([ ="hi" ="" ])"},
      {"[[][{}]]", kOk, "[ [ ] [ { } ] ]"},
      // Nothing after the root is read.
      {"[]x", kOk, "[ ]"},
      // Optimized containers: a count, and a type with a count (no marker
      // before each element, no closing marker).
      {"[#i\x03i\x01ZT", kOk, "[ =i1 =null =i1 ]"},
      {"[#i\x02NZNT", kOk, "[ =null =i1 ]"},
      {"[$i#i\x03\x01\x02\x03", kOk, "[ =i1 =i2 =i3 ]"},
      {bytes({'[', '$', 'U', '#', 'i', 2, 0xFF, 0}), kOk, "[ =i255 =i0 ]"},
      {bytes({'[', '$', 'I', '#', 'U', 2, 0x01, 0x2C, 0xFF, 0xFF}), kOk, "[ =i300 =i-1 ]"},
      {"[$Z#i\x02", kOk, "[ =null =null ]"},
      {bytes({'[', '$', 'S', '#', 'i', 2, 'i', 2, 'h', 'i', 'i', 0}), kOk, R"([ ="hi" ="" ])"},
      {"[$C#i\x02xy", kOk, R"([ ="x" ="y" ])"},
      {bytes({'[', '#', 'i', 0, 'x'}), kOk, "[ ]"},
      {bytes({'{', '#', 'i', 0}), kOk, "{ }"},
      {"{#i\x02i\x01"
       "aZi\x01"
       "bT",
       kOk, "{ a=null b=i1 }"},
      {"{$i#i\x02i\x01"
       "a\x05Si\x01"
       "b\x06",
       kOk, "{ a=i5 b=i6 }"},
      {bytes({'[', '$', '[', '#', 'i', 2, ']', '#', 'i', 0}), kOk, "[ [ ] [ ] ]"},
      {"[[#i\x01Z]", kOk, "[ [ =null ] ]"},
      {"{i\x01k[$i#i\x01\x07i\x01mZ}", kOk, "{ [k =i7 ]k m=null }"},
      // High-precision numbers: their text read as JSON number text.
      {"[Hi\x03"
       "1.5Hi\x02"
       "12Hi\x02-0Hi\x14"
       "12345678901234567890]",
       kOk, "[ =f1.5 =i12 =i0 =f1.2345678901234567e+19 ]"},
      {"[$H#i\x02i\x03"
       "1e2i\x04-1e9]",
       kOk, "[ =f100 =f-1000000000 ]"},
  };
  json_test::runCases(UBJsonParse, cases, false);
}

TEST(UBJsonParseTest, Failures) {
  static const Case cases[] = {
      {"", kFail, ""},
      {"N", kFail, ""},
      {"Z", kFail, ""},
      {"i\x01", kFail, ""},
      {"[", kFail, "["},
      {"{", kFail, "{"},
      {"[i", kFail, "["},
      {"[I\x01", kFail, "["},
      {"[D\x01\x02", kFail, "["},
      {"[C", kFail, "["},
      {"[S", kFail, "["},
      {"[Si", kFail, "["},
      {"[Si\x05"
       "abc",
       kFail, "["},
      {"[Sx", kFail, "["},
      {bytes({'[', 'S', 'i', 0xFF, ']'}), kFail, "["},  // a negative length
      {bytes({'[', 'S', 'l', 0x80, 0, 0, 0, ']'}), kFail, "["},
      // Optimized containers cut short.
      {"[$i#i\x02\x01", kFail, "[ =i1"},
      {"[#i\x02"
       "Z",
       kFail, "[ =null"},
      {"{#i\x01", kFail, "{"},
      {"[$", kFail, "["},
      {"[$x#i\x01", kFail, "["},
      {"[$iZ", kFail, "["},
      {"[#x", kFail, "["},
      {"[H\x69\x02"
       "1x]",
       kFail, "["},
      {"[x]", kFail, "["},
      {"[}", kFail, "["},
      {"{]", kFail, "{"},
      {"{i\x01"
       "a",
       kFail, "{"},
      {"{i\x01"
       "aZ",
       kFail, "{ a=null"},
      {"{Z}", kFail, "{"},
      // Failed elements and members fail the parse.
      {bytes({'[', '{', 'i', 0x01, 'a', ']'}), kFail, "[ {"},
      {"{[]", kFail, "{"},
      {"[[Z}", kFail, "[ [ =null"},
  };
  json_test::runCases(UBJsonParse, cases, false);
}

// Why a read failed and where, as the library's writer reports it.
TEST(UBJsonParseTest, Reasons) {
  static const json_test::ReasonCase cases[] = {
      {"[]", kOk, kJsonReadOk, 0, 2},
      {"", kFail, kJsonReadUnexpectedEnd, 0, -1},
      {"NN", kFail, kJsonReadUnexpectedEnd, 2, -1},
      {"x", kFail, kJsonReadUnknownMarker, 0, -1},
      {"[x]", kFail, kJsonReadUnknownMarker, 1, -1},
      {"[i\x01"
       "A]",
       kFail, kJsonReadUnknownMarker, 3, -1},
      {"[}", kFail, kJsonReadUnknownMarker, 1, -1},
      {"[i", kFail, kJsonReadUnexpectedEnd, 2, -1},
      {"[Si\x05"
       "ab",
       kFail, kJsonReadUnexpectedEnd, 6, -1},
      {"[Si\xFF]", kFail, kJsonReadBadLength, 2, -1},
      {"[Sx\x01]", kFail, kJsonReadBadLength, 2, -1},
      {"{x\x01}", kFail, kJsonReadBadLength, 1, -1},
      {"[#i\xFF", kFail, kJsonReadBadLength, 2, -1},
      {"[$x#i\x01", kFail, kJsonReadBadContainer, 2, -1},
      {"[$iZ", kFail, kJsonReadBadContainer, 3, -1},
      {"[$i", kFail, kJsonReadUnexpectedEnd, 3, -1},
      {"[Hi\x02"
       "1x]",
       kFail, kJsonReadBadNumber, 1, -1},
      {"[Hi\x02"
       "01]",
       kFail, kJsonReadBadNumber, 1, -1},
      {"[Hi\x02.5]", kFail, kJsonReadBadNumber, 1, -1},
      {"[Hi\x05"
       "1e400]",
       kOk, kJsonReadNumberOutOfRange, 1, 10},
      {"[Hi\x05"
       "1e400x]",
       kFail, kJsonReadUnknownMarker, 9, -1},
      {std::string(kJsonMaxDepth + 1, '['), kFail, kJsonReadTooDeep, kJsonMaxDepth, -1},
      // Items that take no input are bounded by the input read: 1 048 576
      // and 1024 per byte.
      {"[$T#l\x69\x54\x69\x24", kFail, kJsonReadTooManyItems, 4, -1},
      {std::string("[$Z#l\x00\x10\x24\x00", 9), kOk, kJsonReadOk, 0, 9},
      {std::string("[$F#l\x00\x10\x24\x01", 9), kFail, kJsonReadTooManyItems, 4, -1},
      {std::string("[[$T#l\x00\x10\x00\x00[$T#I\x7F\xFF", 17), kFail, kJsonReadTooManyItems, 14, -1},
      {"[$i#l\x69\x54\x69\x24", kFail, kJsonReadUnexpectedEnd, 9, -1},
  };
  json_test::runReasonCases(UBJsonParse, cases);
}

// The reader tells the library's own writers from a caller's handler
// without asking the handler anything.
TEST(UBJsonParseTest, NeverQueriesTheHandler) {
  for (const std::string& bytes : {std::string("{i\x01"
                                               "a[i\x01TSi\x01xZ]}"),
                                   std::string("[i"), std::string("[]")}) {
    SCOPED_TRACE(bytes);
    json_test::expectNeverQueried(UBJsonParse, bytes);
  }
}

// Each item takes one read of its exact size: a stream that hands out less
// ends the input there.
TEST(UBJsonParseTest, ShortReads) {
  // With one byte per read this still parses, because each of its items is a single marker.
  EXPECT_EQ(parse("[Z]", 1).result, kResultOk);
  Parsed parsed = parse(bytes({'[', 'i', 1, 'I', 1, 2, ']'}), 1);
  EXPECT_EQ(parsed.result, kResultFailed);
  EXPECT_EQ(parsed.log, "[ =i1");
}

// Strings of 4096 bytes or more arrive whole, read in blocks.
TEST(UBJsonParseTest, LongStrings) {
  // The lengths lie on both sides of one block of 4096, one byte past three blocks (12289), and
  // well beyond.
  for (int32_t length : {4095, 4096, 4097, 12289, 100000}) {
    SCOPED_TRACE(length);
    std::string text(static_cast<size_t>(length), 'x');
    // Every eleventh byte is a letter that depends on its position (a, l, w, h and so on), so a
    // block that is lost, repeated or put in the wrong place changes the text.
    for (int32_t i = 0; i < length; i += 11) text[static_cast<size_t>(i)] = static_cast<char>('a' + i % 26);
    // The length follows the l marker as four bytes, highest first: 4096 is 00 00 10 00.
    std::string data = bytes({'[', 'S', 'l', length >> 24, (length >> 16) & 0xFF, (length >> 8) & 0xFF, length & 0xFF});
    data += text + "]";
    Parsed parsed = parse(data);
    EXPECT_EQ(parsed.result, kResultOk);
    EXPECT_EQ(parsed.log, "[ =\"" + text + "\" ]");
  }
}

TEST(UBJsonParseTest, NestingLimit) {
  EXPECT_EQ(parse(json_test::nestedArrays(kJsonMaxDepth)).result, kResultOk);
  EXPECT_EQ(parse(json_test::nestedArrays(kJsonMaxDepth + 1)).result, kResultFailed);
  std::string objects(1, '[');
  // The outer array is the first level, so kJsonMaxDepth - 1 objects reach the limit exactly. Each
  // but the outermost object is the value of the member k in the one around it.
  for (int i = 1; i < kJsonMaxDepth; ++i) objects += "{i\x01k";
  objects += 'Z';
  objects.append(kJsonMaxDepth - 1, '}');
  objects += ']';
  EXPECT_EQ(parse(objects).result, kResultOk);
  // pthread_create needs a plain function with this signature, which a static member of a local
  // struct provides.
  struct Run {
    static void* body(void* argument) {
      *static_cast<tresult*>(argument) = parse(json_test::nestedArrays(kJsonMaxDepth)).result;
      return nullptr;
    }
  };
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  // Parsing at full depth has to fit in 256 KiB of stack. If the stack used per level grew too
  // far, this thread would overflow while the main thread, with its larger stack, might still
  // pass.
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  // Starts as a value the check below does not accept, so the thread has to store its result for
  // the test to pass.
  tresult result = kUnexpected;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, &Run::body, &result), 0);
  // The thread writes through a pointer to this function's local result, so it must have ended
  // before the value is read or the function returns.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(result, kResultOk);
}

// The bytes one value comes out as, in an array.
std::string written(const Variant& value, int32_t flags = 0) {
  MemoryStream* stream = MemoryStream::create();
  IAttributeHandler* handler = UBJsonWrite(stream, flags);
  EXPECT_TRUE(handler->startArray(none()));
  // The handler just borrows the value; whoever built the variant still owns its string
  // afterwards.
  EXPECT_TRUE(handler->setValue(none(), value));
  EXPECT_TRUE(handler->endArray(none()));
  handler->release();
  EXPECT_EQ(stream->references(), 1);
  std::string out = stream->bytes();
  stream->release();
  // Cuts off the array's own brackets, so the integer 0 yields just the marker i and a zero byte.
  // Output too short to hold both brackets is returned whole, for the comparison to fail on.
  return out.size() >= 2 ? out.substr(1, out.size() - 2) : out;
}

TEST(UBJsonWriteTest, Values) {
  // Integers take the first marker that holds them: i for -128 to 127, U up to 255, then I, l and
  // L. The lowest 32-bit value is an exception and goes out as L, while -2147483647 still uses l.
  // Floats are d unless the flag asks for D, and an infinity that was infinite to begin with stays
  // d.
  static const struct {
    Variant value;
    int32_t flags;
    std::string bytes;
  } cases[] = {
      {intValue(0), 0, bytes({'i', 0})},
      {intValue(-128), 0, bytes({'i', 0x80})},
      {intValue(127), 0, bytes({'i', 0x7F})},
      {intValue(128), 0, bytes({'U', 0x80})},
      {intValue(255), 0, bytes({'U', 0xFF})},
      {intValue(256), 0, bytes({'I', 0x01, 0x00})},
      {intValue(-129), 0, bytes({'I', 0xFF, 0x7F})},
      {intValue(32768), 0, bytes({'l', 0, 0, 0x80, 0})},
      {intValue(2147483647), 0, bytes({'l', 0x7F, 0xFF, 0xFF, 0xFF})},
      {intValue(-2147483647), 0, bytes({'l', 0x80, 0, 0, 1})},
      {intValue(-2147483648LL), 0, bytes({'L', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0})},
      {intValue(INT64_MIN), 0, bytes({'L', 0x80, 0, 0, 0, 0, 0, 0, 0})},
      {floatValue(0.1), 0, bytes({'d', 0x3D, 0xCC, 0xCC, 0xCD})},
      {floatValue(0.1), kJsonDoublePrecision, bytes({'D', 0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A})},
      {floatValue(0.1), ~kJsonDoublePrecision, bytes({'d', 0x3D, 0xCC, 0xCC, 0xCD})},
      // What a 32-bit float would turn infinite or zero goes out as D.
      {floatValue(1e300), 0, bytes({'D', 0x7E, 0x37, 0xE4, 0x3C, 0x88, 0x00, 0x75, 0x9C})},
      {floatValue(-1e-300), 0, bytes({'D', 0x81, 0xA5, 0x6E, 0x1F, 0xC2, 0xF8, 0xF3, 0x59})},
      {floatValue(INFINITY), 0, bytes({'d', 0x7F, 0x80, 0, 0})},
      {floatValue(0.0), 0, bytes({'d', 0, 0, 0, 0})},
      {Variant(), 0, "Z"},
  };
  for (const auto& c : cases) {
    // The bytes include zeros and unprintable values, so they are printed in escaped form.
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(written(c.value, c.flags), c.bytes);
  }
}

TEST(UBJsonWriteTest, Example) {
  MemoryStream* stream = MemoryStream::create();
  IAttributeHandler* handler = UBJsonWrite(stream, 0);
  Variant text;
  text.type = kVariantString;
  // The RefPtr owns the string and the variant merely points to it. It has to live until the last
  // setValue that uses it.
  ryx::RefPtr<IString> xy = testing_support::makeString(u"xy");
  text.string = xy.get();
  EXPECT_TRUE(handler->startObject(none()));
  EXPECT_TRUE(handler->setValue(stringValue(u"a"), intValue(300)));
  EXPECT_TRUE(handler->setValue(stringValue(u"b"), text));
  // Inside an object the empty name is written too; in an array no name.
  EXPECT_TRUE(handler->setValue(none(), Variant()));
  EXPECT_TRUE(handler->startArray(stringValue(u"c")));
  EXPECT_TRUE(handler->setValue(stringValue(u"ignored"), intValue(1)));
  // From here the variant is of the string kind without an object, which is written as an empty
  // string: S, i, 0. The RefPtr still releases xy.
  text.string = nullptr;
  EXPECT_TRUE(handler->setValue(none(), text));
  EXPECT_TRUE(handler->endArray(stringValue(u"c")));
  EXPECT_TRUE(handler->endObject(none()));
  handler->release();
  // Names are a length and their bytes without an S marker, while string values carry one: 69 01
  // 62 is the name b, and 53 69 02 78 79 its value "xy". The nameless null shows up as the length
  // 69 00 followed by Z.
  EXPECT_EQ(stream->bytes(),
            bytes({0x7B, 0x69, 0x01, 0x61, 0x49, 0x01, 0x2C, 0x69, 0x01, 0x62, 0x53, 0x69, 0x02, 0x78, 0x79,
                   0x69, 0x00, 'Z',  0x69, 0x01, 'c',  '[',  'i',  1,    'S',  'i',  0,    ']',  0x7D}));
  // Reading the bytes back confirms that the array element lost its name and that the string
  // without an object returns as "".
  Parsed parsed = parse(stream->bytes());
  EXPECT_EQ(parsed.result, kResultOk);
  EXPECT_EQ(parsed.log, R"({ a=i300 b="xy" =null [c =i1 ="" ]c })");
  stream->release();
  EXPECT_EQ(UBJsonWrite(nullptr, 0), nullptr);
}

TEST(UBJsonWriteTest, LengthItems) {
  // These lengths sit on both sides of each change of marker: 127 to 128, 255 to 256 and 32767 to
  // 32768. 70000 lies clearly in the four-byte range.
  for (int32_t length : {0, 127, 128, 255, 256, 32767, 32768, 70000}) {
    SCOPED_TRACE(length);
    std::u16string text(static_cast<size_t>(length), u'a');
    Variant value;
    value.type = kVariantString;
    ryx::RefPtr<IString> string = testing_support::makeString(text.c_str());
    value.string = string.get();
    std::string out = written(value);
    std::string head = out.substr(0, 6);
    // The header is the S marker, the length's marker and the length itself: 1 + 1 + 1 bytes for i
    // and U, 1 + 1 + 2 for I, and 1 + 1 + 4 for l.
    size_t header = length <= 127 ? 3 : length <= 255 ? 3 : length <= 32767 ? 4 : 6;
    ASSERT_EQ(out.size(), header + static_cast<size_t>(length));
    EXPECT_EQ(out[1], length <= 127 ? 'i' : length <= 255 ? 'U' : length <= 32767 ? 'I' : 'l');
    Parsed parsed = parse("[" + out + "]");
    EXPECT_EQ(parsed.log, "[ =\"" + std::string(static_cast<size_t>(length), 'a') + "\" ]");
  }
}

// A stream that takes `room` bytes and then nothing.
class Narrow final : public CallerObject<IStream> {
 public:
  explicit Narrow(int32_t room) : room_(room) {}
  int32_t read(void*, int32_t) override { return 0; }
  int32_t write(const void* buffer, int32_t size) override {
    // Counted before the limit applies, so an attempt that gets nothing through is still seen.
    ++writes;
    int32_t taken = size < room_ ? size : room_;
    room_ -= taken;
    bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(taken));
    return taken;
  }
  int64_t tell() override { return 0; }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }

  std::string bytes;
  int writes = 0;

 private:
  int32_t room_;
};

TEST(UBJsonWriteTest, RefusedWrites) {
  // The whole document would be 22 bytes, so each limit strikes somewhere else: 0 at the opening
  // brace, 1 right after it, 2 inside the name k, 4 between that name and its value, and 9 in the
  // middle of the eight-byte double.
  for (int32_t room : {0, 1, 2, 4, 9}) {
    SCOPED_TRACE(room);
    Narrow* stream = new Narrow(room);
    IAttributeHandler* handler = UBJsonWrite(stream, kJsonDoublePrecision);
    bool answer = handler->startObject(none()) && handler->setValue(stringValue(u"k"), floatValue(1.5)) &&
                  handler->setValue(stringValue(u"m"), intValue(100000)) && handler->endObject(none());
    EXPECT_FALSE(answer);
    // Taken after the refusal. The two further calls and the release must leave it unchanged, as
    // anything written later would follow a gap.
    int writes = stream->writes;
    EXPECT_FALSE(handler->setValue(none(), Variant()));
    EXPECT_FALSE(handler->endObject(none()));
    handler->release();
    EXPECT_EQ(stream->writes, writes) << "nothing is written after a refusal";
    EXPECT_EQ(stream->bytes.size(), static_cast<size_t>(room));
    stream->release();
  }
}

// No depth limit: balanced calls at any depth are written as asked, and a
// member's name is written at every depth.
TEST(UBJsonWriteTest, AnyDepth) {
  constexpr int kDepth = 3 * kJsonMaxDepth + 7;
  String k = testing_support::stringValue(u"k");
  auto stream = held(MemoryStream::create());
  auto handler = held(UBJsonWrite(stream.get(), 0));
  std::string expected;
  for (int i = 0; i < kDepth; ++i) {
    if (i % 2 == 0) {
      ASSERT_TRUE(handler->startObject(none())) << i;
      expected += "{";
    } else {
      ASSERT_TRUE(handler->startArray(k)) << i;
      expected += "i\x01k[";
    }
  }
  for (int i = kDepth - 1; i >= 0; --i) {
    ASSERT_TRUE(i % 2 == 0 ? handler->endObject(none()) : handler->endArray(none())) << i;
    expected += i % 2 == 0 ? "}" : "]";
  }
  handler.reset();
  EXPECT_EQ(stream->bytes(), expected);
}

// One format into the other through the writers' own handlers, and back.
TEST(UBJsonWriteTest, Conversion) {
  static const char* const documents[] = {
      R"({"a":[1,-2,300,70000,5000000000,1.5,true,false,null,"x\u0000y",""],"":{"b":{}}})",
      "[]",
      R"([[[["deep"]]],{"\u00e9":"\ud83d\ude00"}])",
  };
  for (const char* document : documents) {
    SCOPED_TRACE(document);
    auto json = held(MemoryStream::create(document));
    auto binary = held(MemoryStream::create());
    auto toBinary = held(UBJsonWrite(binary.get(), kJsonDoublePrecision));
    ASSERT_EQ(JsonParse(json.get(), toBinary.get()), kResultOk);
    toBinary.reset();
    binary->seek(0, 0);
    auto back = held(MemoryStream::create());
    auto toJson = held(JsonStringify(back.get(), kJsonCompact));
    ASSERT_EQ(UBJsonParse(binary.get(), toJson.get()), kResultOk);
    toJson.reset();
    auto reference = held(MemoryStream::create());
    auto direct = held(JsonStringify(reference.get(), kJsonCompact));
    json->seek(0, 0);
    ASSERT_EQ(JsonParse(json.get(), direct.get()), kResultOk);
    direct.reset();
    EXPECT_EQ(back->bytes(), reference->bytes());
  }
}

}  // namespace
