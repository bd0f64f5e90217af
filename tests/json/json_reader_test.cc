// JsonParse: the callbacks for valid documents, the failures, numbers and
// escapes, nesting and long texts (memory refused on the way: oom_test.cc).
#include <pthread.h>
#include <ryxtext/caller_object.h>
#include <ryxtext/json.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/ref_ptr.h"
#include "json/json_test_support.h"
#include "support/held.h"

namespace {

using json_test::Case;
using json_test::Parsed;
using testing_support::AttributeRecorder;
using testing_support::held;
using testing_support::MemoryStream;

constexpr tresult kOk = kResultOk;
constexpr tresult kFail = kResultFailed;

Parsed parse(const std::string& text, int32_t chunk = 0) { return json_test::parse(JsonParse, text, chunk); }
template <size_t N>
void runCases(const Case (&cases)[N]) {
  json_test::runCases(JsonParse, cases, true);
}
std::string nested(int depth) { return json_test::nestedArrays(depth); }

TEST(JsonParseTest, Documents) {
  static const Case cases[] = {
      {"{}", kOk, "{ }"},
      {"[]", kOk, "[ ]"},
      {" \t\r\n{ \n}", kOk, "{ }"},
      {"[ ]", kOk, "[ ]"},
      // The order of callbacks, depth first, end calls with their names.
      {R"({"a":{"b":[1,"x"]},"c":true})", kOk, R"({ {a [b =i1 ="x" ]b }a c=i1 })"},
      {R"([true,false,null])", kOk, "[ =i1 =i0 =null ]"},
      {R"({ "a" : [ ] , "b" : { } })", kOk, "{ [a ]a {b }b }"},
      {R"([[],[[]],{}])", kOk, "[ [ ] [ [ ] ] { } ]"},
      // A member with the empty name keeps it.
      {R"({"":1,"":{}})", kOk, "{ =i1 { } }"},
      // Bytes after the root are not examined.
      {"[1] trailing", kOk, "[ =i1 ]"},
      {"{}{", kOk, "{ }"},
      // Names are decoded from UTF-8; malformed bytes become U+FFFD.
      {"{\"\xC3\xA9t\xC3\xA9\":1}", kOk, "{ \xC3\xA9t\xC3\xA9=i1 }"},
      {"{\"a\xFF\":\"\xC0z\"}", kOk, "{ a\xEF\xBF\xBD=\"\xEF\xBF\xBDz\" }"},
  };
  runCases(cases);
}

TEST(JsonParseTest, Failures) {
  static const Case cases[] = {
      {"", kFail, ""},
      {"   ", kFail, ""},
      {"1", kFail, ""},
      {"\"a\"", kFail, ""},
      {"true", kFail, ""},
      {"\xEF\xBB\xBF{}", kFail, ""},  // a byte-order mark
      {"[", kFail, "["},
      {"{", kFail, "{"},
      {"[1", kFail, "[ =i1"},
      {"[1,", kFail, "[ =i1"},
      {R"({"a")", kFail, "{"},
      {R"({"a":)", kFail, "{"},
      {R"({"a" 1})", kFail, "{"},
      {R"(["abc)", kFail, "["},
      {R"(["abc\)", kFail, "["},
      {R"(["\u12)", kFail, "["},
      {R"(["\u12G4"])", kFail, "["},
      // A comma without a member or element after it.
      {R"({"a":1,})", kFail, "{ a=i1"},
      {R"([1,])", kFail, "[ =i1"},
      {R"([,1])", kFail, "["},
      {R"({,"a":1})", kFail, "{"},
      // Two members or elements without a comma.
      {R"({"a":1 "b":2})", kFail, "{ a=i1"},
      {R"([1 2])", kFail, "[ =i1"},
      // Failed elements fail the parse, whatever they consumed.
      {"[tru]", kFail, "["},
      {"[nul]", kFail, "["},
      {"[truex]", kFail, "[ =i1"},
      {"[-]", kFail, "["},
      {"[.5]", kFail, "["},
      {"[[1,]]", kFail, "[ [ =i1"},
      {R"([{"a":[1,]}])", kFail, "[ { [a =i1"},
      {R"({"a":[[1,]})", kFail, "{ [a [ =i1"},
      {"{[1]", kFail, "{"},
      {R"({"a":1 [2])", kFail, "{ a=i1"},
      {R"({"a":1])", kFail, "{ a=i1"},
      {"[1}", kFail, "[ =i1"},
      {"{1:2}", kFail, "{"},
      {"['a']", kFail, "["},
  };
  runCases(cases);
  // A zero byte reads as the end of input.
  for (const std::string& text : {std::string("[\0]", 3), std::string("[\"a\0\"]", 6)}) {
    Parsed zero = parse(text);
    EXPECT_EQ(zero.result, kResultFailed);
    EXPECT_EQ(zero.log, "[");
  }
}

TEST(JsonParseTest, Numbers) {
  static const Case cases[] = {
      {"[0,-0,7,-12,01]", kOk, "[ =i0 =i0 =i7 =i-12 =i1 ]"},
      {"[9223372036854775807,-9223372036854775808]", kOk, "[ =i9223372036854775807 =i-9223372036854775808 ]"},
      // Beyond 64 bits: a float, never a wrapped integer.
      {"[9223372036854775808]", kOk, "[ =f9.2233720368547758e+18 ]"},
      {"[-9223372036854775809]", kOk, "[ =f-9.2233720368547758e+18 ]"},
      {"[18446744073709551616]", kOk, "[ =f1.8446744073709552e+19 ]"},
      {"[1.,1.0,1.5,-0.0]", kOk, "[ =f1 =f1 =f1.5 =f-0 ]"},
      {"[1e2,1E2,1e+2,1E+2]", kOk, "[ =f100 =f100 =f100 =f100 ]"},
      // An exponent letter without digits leaves the float unscaled.
      {"[1e]", kOk, "[ =f1 ]"},
      {"[0e,1.0e+,2.5E-,-3e ]", kOk, "[ =f0 =f1 =f2.5 =f-3 ]"},
      {"[2e-1]", kOk, "[ =f0.20000000000000001 ]"},
      // The nearest double, not digit-by-digit sums.
      {"[0.3,0.1,123.456]", kOk, "[ =f0.29999999999999999 =f0.10000000000000001 =f123.456 ]"},
      {"[2.2250738585072014e-308]", kOk, "[ =f2.2250738585072014e-308 ]"},
      {"[1e400,-1e400,1e-400,0e400,0.0001e-400]", kOk, "[ =finf =f-inf =f0 =f0 =f0 ]"},
      {"[100000000000000000000000000000000000000e-38]", kOk, "[ =f1 ]"},
      // White space before the point and around the exponent sign.
      {"[1 .5,1 e 2,1e -2]", kOk, "[ =f1.5 =f100 =f0.01 ]"},
      {R"({"a":-5,"b":2.5e3})", kOk, "{ a=i-5 b=f2500 }"},
  };
  runCases(cases);
}

TEST(JsonParseTest, Strings) {
  static const Case cases[] = {
      {R"(["","a b"])", kOk, R"([ ="" ="a b" ])"},
      {R"(["\"\\\/\b\f\n\r\t\'"])", kOk, "[ =\"\"\\/\b\f\n\r\t'\" ]"},
      // An unknown escape letter is dropped with its backslash.
      {R"(["a\qb"])", kOk, R"([ ="ab" ])"},
      // Raw control bytes stay.
      {"[\"a\tb\x01\"]", kOk, "[ =\"a\tb\x01\" ]"},
      // \u escapes are decoded to UTF-8.
      {R"(["\u0041\u00e9\u20AC"])", kOk, "[ =\"A\xC3\xA9\xE2\x82\xAC\" ]"},
      {R"(["\ud83d\ude00"])", kOk, "[ =\"\xF0\x9F\x98\x80\" ]"},
      // Lone surrogates become U+FFFD, whatever follows them.
      {R"(["\ud800"])", kOk, "[ =\"\xEF\xBF\xBD\" ]"},
      {R"(["\udc00x"])", kOk, "[ =\"\xEF\xBF\xBDx\" ]"},
      {R"(["\ud800x"])", kOk, "[ =\"\xEF\xBF\xBDx\" ]"},
      {R"(["\ud800\n"])", kOk, "[ =\"\xEF\xBF\xBD\n\" ]"},
      {R"(["\ud800\u0041"])", kOk,
       "[ =\"\xEF\xBF\xBD"
       "A\" ]"},
      {R"(["\ud800\ud800\udc00"])", kOk, "[ =\"\xEF\xBF\xBD\xF0\x90\x80\x80\" ]"},
      {R"({"\u0061":"\u0062"})", kOk, R"({ a="b" })"},
  };
  runCases(cases);
}

// Texts longer than the inline storage and than one input block arrive whole.
TEST(JsonParseTest, LongTexts) {
  for (size_t length : {4095u, 4096u, 4097u, 8192u, 100000u}) {
    SCOPED_TRACE(length);
    std::string text(length, 'x');
    for (size_t i = 0; i < length; i += 7) text[i] = static_cast<char>('a' + i % 26);
    Parsed parsed = parse("{\"" + text + "\":[\"" + text + "\"]}");
    EXPECT_EQ(parsed.result, kResultOk);
    EXPECT_EQ(parsed.log, "{ [" + text + " =\"" + text + "\" ]" + text + " }");
  }
}

TEST(JsonParseTest, NestingLimit) {
  Parsed deepest = parse(nested(kJsonMaxDepth));
  EXPECT_EQ(deepest.result, kResultOk);
  EXPECT_EQ(deepest.log.size(), 4u * kJsonMaxDepth - 1);
  EXPECT_EQ(parse(nested(kJsonMaxDepth + 1)).result, kResultFailed);
  std::string objects;
  for (int i = 0; i < kJsonMaxDepth; ++i) objects += "{\"a\":";
  objects += '1';
  objects.append(kJsonMaxDepth, '}');
  EXPECT_EQ(parse(objects).result, kResultOk);
  EXPECT_EQ(parse(nested(100000)).result, kResultFailed);
}

// A parse at the nesting limit runs on a thread with a 256 KiB stack.
TEST(JsonParseTest, SmallStack) {
  struct Run {
    static void* body(void* argument) {
      tresult* results = static_cast<tresult*>(argument);
      results[0] = parse(nested(kJsonMaxDepth)).result;
      results[1] = parse(nested(kJsonMaxDepth + 1)).result;
      return nullptr;
    }
  };
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  tresult results[2] = {kUnexpected, kUnexpected};
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, &Run::body, results), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(results[0], kResultOk);
  EXPECT_EQ(results[1], kResultFailed);
}

// A handler that keeps what it is handed: the names as String copies, the
// strings retained. What it kept must stay as it was handed out, however the
// reader reuses the objects nobody keeps.
class Keeper final : public CallerObject<IAttributeHandler> {
 public:
  ~Keeper() override {
    for (IString* string : values) string->release();
  }
  bool startObject(const String& name) override { return keep(name); }
  bool endObject(const String&) override { return true; }
  bool startArray(const String& name) override { return keep(name); }
  bool endArray(const String&) override { return true; }
  bool setValueCString(const char*, const Variant&) override { return true; }
  bool setValue(const String& name, const Variant& value) override {
    ++calls;
    // Every other one kept, so that the rest is free for reuse.
    if (calls % 2 == 0) keep(name);
    if (value.kind() == kVariantString && calls % 3 != 0) {
      value.string->retain();
      values.push_back(value.string);
    }
    return true;
  }

  std::vector<String> names;
  std::vector<IString*> values;
  int calls = 0;

 private:
  bool keep(const String& name) {
    names.push_back(name);
    return true;
  }
};

TEST(JsonParseTest, WhatAHandlerKeepsStays) {
  std::string document = "{";
  std::vector<std::string> names, values;
  for (int i = 0; i < 300; ++i) {
    std::string name(1, 'k');
    name += std::to_string(i % 7);
    std::string value(static_cast<size_t>(i % 50), 'v');
    value += std::to_string(i);
    if (i) document += ',';
    document += '"';
    document += name;
    document += "\":\"";
    document += value;
    document += '"';
    if ((i + 1) % 2 == 0) names.push_back(name);
    if ((i + 1) % 3 != 0) values.push_back(value);
  }
  document += "}";
  for (tresult (*reader)(IStream*, IAttributeHandler*) : {&JsonParse, &UBJsonParse}) {
    std::string input = document;
    if (reader == &UBJsonParse) {
      auto in = held(MemoryStream::create(document));
      auto out = held(MemoryStream::create());
      auto writer = held(UBJsonWrite(out.get(), 0));
      ASSERT_EQ(JsonParse(in.get(), writer.get()), kResultOk);
      writer.reset();
      input = out->bytes();
    }
    auto stream = held(MemoryStream::create(input));
    auto keeper = held(new Keeper);
    ASSERT_EQ(reader(stream.get(), keeper.get()), kResultOk);
    ASSERT_EQ(keeper->names.size(), names.size() + 1);  // and the root's
    for (size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(testing_support::utf8Of(keeper->names[i + 1].get()), names[i]) << i;
    ASSERT_EQ(keeper->values.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(testing_support::utf8Of(keeper->values[i]), values[i]) << i;
  }
}

// Every name arrives as a new string object: a handler that changes one in
// place finds the next name with that text untouched, and one that keeps a
// name gets the next in another object.
class NameChanger final : public CallerObject<IAttributeHandler> {
 public:
  explicit NameChanger(bool keep) : keep_(keep) {}
  bool startObject(const String& name) override { return take(name); }
  bool endObject(const String& name) override { return take(name); }
  bool startArray(const String& name) override { return take(name); }
  bool endArray(const String& name) override { return take(name); }
  bool setValueCString(const char*, const Variant&) override { return true; }
  bool setValue(const String& name, const Variant&) override { return take(name); }

  std::string seen;
  int keptObjectAgain = 0;

 private:
  bool take(const String& name) {
    seen += testing_support::utf8Of(name.get()) + " ";
    if (keep_) {
      if (!name.isEmpty() && name.get() == kept_.get()) ++keptObjectAgain;
      kept_ = name;
    } else {
      name.get()->toUppercase();
    }
    return true;
  }
  bool keep_;
  String kept_;
};

TEST(JsonParseTest, ANameChangedOrKeptByTheHandlerIsNotHandedOutAgain) {
  const std::string document =
      "{\"ab\":1,\"ab\":{\"ab\":[\"ab\"],\"\xC3\xA9t\xC3\xA9\":2,\"\xC3\xA9t\xC3\xA9\":3},\"ab\":4}";
  for (tresult (*reader)(IStream*, IAttributeHandler*) : {&JsonParse, &UBJsonParse}) {
    std::string input = document;
    if (reader == &UBJsonParse) {
      ryx::RefPtr<MemoryStream> in = ryx::RefPtr<MemoryStream>::adopt(MemoryStream::create(document));
      ryx::RefPtr<MemoryStream> out = ryx::RefPtr<MemoryStream>::adopt(MemoryStream::create());
      IAttributeHandler* writer = UBJsonWrite(out.get(), 0);
      ASSERT_EQ(JsonParse(in.get(), writer), kResultOk);
      writer->release();
      input = out->bytes();
    }
    for (bool keep : {false, true}) {
      SCOPED_TRACE(keep ? "kept" : "changed");
      ryx::RefPtr<MemoryStream> stream = ryx::RefPtr<MemoryStream>::adopt(MemoryStream::create(input));
      ryx::RefPtr<NameChanger> changer = ryx::RefPtr<NameChanger>::adopt(new NameChanger(keep));
      ASSERT_EQ(reader(stream.get(), changer.get()), kResultOk);
      EXPECT_EQ(changer->seen, " ab ab ab  ab \xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9 ab ab  ");
      EXPECT_EQ(changer->keptObjectAgain, 0);
    }
  }
}

// A caller's handler that keeps every name and string value it is handed
// (so that no string object is used again) and logs as CountingHandler.
class KeepingCounter final : public CallerObject<IAttributeHandler> {
 public:
  ~KeepingCounter() override {
    for (IString* string : values_) string->release();
    counter_->release();
  }
  bool startObject(const String& name) override { return keep(name) && counter_->startObject(name); }
  bool endObject(const String& name) override { return keep(name) && counter_->endObject(name); }
  bool startArray(const String& name) override { return keep(name) && counter_->startArray(name); }
  bool endArray(const String& name) override { return keep(name) && counter_->endArray(name); }
  bool setValueCString(const char*, const Variant&) override { return false; }
  bool setValue(const String& name, const Variant& value) override {
    if (value.kind() == kVariantString) {
      value.string->retain();
      values_.push_back(value.string);
    }
    return keep(name) && counter_->setValue(name, value);
  }
  const std::string& log() const { return counter_->log(); }

 private:
  bool keep(const String& name) {
    names_.push_back(name);
    return true;
  }
  json_test::CountingHandler* counter_ = new json_test::CountingHandler;
  std::vector<String> names_;
  std::vector<IString*> values_;
};

// The reader's fast paths (a name or string inside the block, copied or
// handed on at once; a value widened into the spare string object; a name
// found again in the cache) against its slow ones (a text across blocks,
// gathered piece by piece; a new string object decoded by the string
// conversion): random names and values of ASCII, multi-byte characters,
// malformed bytes, raw control bytes and escapes, shifted through every
// alignment to the 4096-byte blocks, read whole, one and seven bytes per
// read, into a handler that keeps nothing and one that keeps everything.
TEST(JsonParseTest, FastAndSlowPathsAgree) {
  static const char* const pieces[] = {"a", "k", "Z", " ", "0", "~", "\x7F", "\xC3\xA9", "\xE2\x82\xAC",
                                       "\xF0\x9F\x98\x80", "\xE3\x81\x82",
                                       // Malformed: a stray continuation, an overlong form, a surrogate, a
                                       // truncated sequence, a byte never used, above U+10FFFF.
                                       "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x82", "\xFF", "\xF4\x90\x80\x80",
                                       // Raw control bytes and escapes, a lone and a paired surrogate.
                                       "\x01", "\t", "\\n", "\\\"", "\\\\", "\\/", "\\u00e9", "\\u20AC",
                                       "\\ud83d\\ude00", "\\ud800", "\\udc00x", "\\u0000", "\\q"};
  std::mt19937 random(23);
  auto text = [&](size_t most) {
    std::string made;
    size_t count = random() % (most + 1);
    // Mostly plain runs, as real names and values are.
    for (size_t i = 0; i < count; ++i)
      made += random() % 3 ? pieces[random() % 6] : pieces[random() % std::size(pieces)];
    return made;
  };
  std::vector<std::string> names;  // repeated, so that the cache finds them again
  for (int i = 0; i < 24; ++i) names.push_back(text(i < 12 ? 6 : 40));
  std::string body;
  for (int member = 0; member < 400; ++member) {
    body += member ? ",\n" : "\n";
    body += std::string(random() % 40, ' ');
    body += '"' + names[random() % names.size()] + "\": ";
    switch (random() % 4) {
      case 0:
        body += "{\"" + names[random() % names.size()] + "\":\"" + text(8) + "\"}";
        break;
      case 1:
        body += "[\"" + text(80) + "\",1]";
        break;
      default:
        body += '"' + text(random() % 8 ? 12 : 300) + '"';
    }
  }
  body += "\n}";
  for (size_t shift = 0; shift < 64; shift += 3) {
    SCOPED_TRACE(shift);
    // The whole document moves by `shift` bytes against the blocks.
    std::string document = std::string(shift, ' ') + "{" + body;
    std::string logs[6];
    int which = 0;
    for (int32_t chunk : {0, 1, 7}) {
      auto plain = held(new json_test::CountingHandler);
      auto keeping = held(new KeepingCounter);
      auto stream = held(MemoryStream::create(document));
      stream->setMaxChunk(chunk);
      EXPECT_EQ(JsonParse(stream.get(), plain.get()), kOk);
      logs[which++] = plain->log();
      stream = held(MemoryStream::create(document));
      stream->setMaxChunk(chunk);
      EXPECT_EQ(JsonParse(stream.get(), keeping.get()), kOk);
      logs[which++] = keeping->log();
    }
    ASSERT_GT(logs[0].size(), document.size() / 2);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(logs[i], logs[0]) << i;
  }
}

// Texts handed to the library's own writer are checked for ASCII first,
// in overlapping words: one malformed byte (or one two-byte character) at
// every place of names and values of 0-40 bytes is found, and the writer
// writes what it writes for the document with U+FFFD in its place.
TEST(JsonParseTest, OwnWriterGetsEveryMalformedByteRepaired) {
  auto written = [](const std::string& document, int32_t* reason) {
    auto in = held(MemoryStream::create(document));
    auto out = held(MemoryStream::create());
    IAttributeHandler* writer = JsonStringify(out.get(), kJsonCompact);
    IJsonWriterOptions* options = nullptr;
    EXPECT_EQ(writer->queryInterface(IJsonWriterOptions::iid, reinterpret_cast<void**>(&options)), kResultOk);
    EXPECT_EQ(JsonParse(in.get(), writer), kResultOk);
    *reason = options ? options->getReadResult(nullptr, nullptr) : -1;
    if (options) options->release();
    writer->release();
    return out->bytes();
  };
  for (size_t length = 1; length <= 40; ++length) {
    for (size_t at = 0; at < length; ++at) {
      for (const char* odd : {"\xFF", "\xC3\xA9"}) {
        SCOPED_TRACE(testing::PrintToString(std::vector<size_t>{length, at}) + odd);
        std::string text(length, 'a');
        bool malformed = odd[0] == '\xFF';
        std::string good = text;
        text.replace(at, 1, odd);
        good.replace(at, 1, malformed ? "\xEF\xBF\xBD" : odd);
        int32_t reason = -1, expectedReason = -1;
        std::string got = written("{\"" + text + "\":\"" + text + "\",\"" + text + "\":[1]}", &reason);
        std::string expected = written("{\"" + good + "\":\"" + good + "\",\"" + good + "\":[1]}", &expectedReason);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(expectedReason, kJsonReadOk);
        EXPECT_EQ(reason, malformed ? kJsonReadReplaced : kJsonReadOk);
      }
    }
  }
}

// Why a read failed and where, as the library's writer reports it.
TEST(JsonParseTest, Reasons) {
  static const json_test::ReasonCase cases[] = {
      {"[1] x", kOk, kJsonReadOk, 0, 3},
      {"", kFail, kJsonReadUnexpectedEnd, 0, -1},
      {"  \n", kFail, kJsonReadUnexpectedEnd, 3, -1},
      {"1", kFail, kJsonReadUnexpectedByte, 0, -1},
      {"\xEF\xBB\xBF{}", kFail, kJsonReadUnexpectedByte, 0, -1},
      {"[1,]", kFail, kJsonReadUnexpectedByte, 3, -1},
      {"{\"a\" 1}", kFail, kJsonReadUnexpectedByte, 5, -1},
      {"{\"a\":1 \"b\":2}", kFail, kJsonReadUnexpectedByte, 7, -1},
      {"[tru]", kFail, kJsonReadUnexpectedByte, 4, -1},
      {"[-]", kFail, kJsonReadUnexpectedByte, 2, -1},
      {"[\"abc", kFail, kJsonReadUnexpectedEnd, 5, -1},
      {"[\"\\u12x4\"]", kFail, kJsonReadUnexpectedByte, 6, -1},
      {std::string("[\"a\0\"]", 6), kFail, kJsonReadUnexpectedByte, 3, -1},
      {"[1e400]", kOk, kJsonReadNumberOutOfRange, 1, 7},
      {"[0, -1e400]", kOk, kJsonReadNumberOutOfRange, 4, 11},
      {"[1e-400]", kOk, kJsonReadOk, 0, 8},
      // What the reader delivers with U+FFFD: at the escape of half a
      // surrogate pair, after the text of malformed UTF-8.
      {"[\"\\ud800\"]", kOk, kJsonReadReplaced, 2, 10},
      {"[\"ab\\udc00\"]", kOk, kJsonReadReplaced, 4, 12},
      {"[\"\\ud800\\u0041\"]", kOk, kJsonReadReplaced, 2, 16},
      {"[\"\\ud800x\"]", kOk, kJsonReadReplaced, 2, 11},
      {"[\"\\ud83d\\ude00\"]", kOk, kJsonReadOk, 0, 16},
      {"[\"\\\\ud800\"]", kOk, kJsonReadOk, 0, 11},
      {"[\"\xFF\"]", kOk, kJsonReadReplaced, 4, 5},
      {"{\"\xC0\xAF\":1}", kOk, kJsonReadReplaced, 7, 8},
      {"[1e400, \"\\udc00\"]", kOk, kJsonReadNumberOutOfRange, 1, 17},
      // A failure after a note replaces it.
      {"[1e400,x]", kFail, kJsonReadUnexpectedByte, 7, -1},
      {"[\"\xFF\",x]", kFail, kJsonReadUnexpectedByte, 5, -1},
      {std::string(kJsonMaxDepth + 1, '['), kFail, kJsonReadTooDeep, kJsonMaxDepth, -1},
      {std::string(5000, ' ') + "[1,,", kFail, kJsonReadUnexpectedByte, 5003, -1},
  };
  json_test::runReasonCases(JsonParse, cases);
}

// A text holding U+0000 reaches a caller's handler whole: the string
// object counts every unit, through both readers; the library's writers,
// fed by such a handler, write it whole as \u0000.
TEST(JsonParseTest, ZeroUnitsArriveWhole) {
  using namespace std::string_literals;
  static const struct {
    json_test::Reader reader;
    std::string bytes;
    std::string log;
    std::string json;  // what JsonStringify writes when the handler passes the calls on
  } cases[] = {
      {JsonParse, R"(["a\u0000b",{"k\u0000":"\u0000"},"\u0000\u00e9\ud83d\ude00"])",
       "[0: 0:=3:a\0b {0: 2:k\0=1:\0 }0: 0:=4:\0\xC3\xA9\xF0\x9F\x98\x80 ]0:"s,
       "[\"a\\u0000b\",{\"k\\u0000\": \"\\u0000\"},\"\\u0000\xC3\xA9\xF0\x9F\x98\x80\"]"},
      {UBJsonParse,
       "{i\x02k\0Si\x03"
       "a\0bi\x01"
       "cC\0}"s,
       "{0: 2:k\0=3:a\0b 1:c=1:\0 }0:"s, "{\"k\\u0000\": \"a\\u0000b\",\"c\": \"\\u0000\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    testing_support::MemoryStream* stream = testing_support::MemoryStream::create(c.bytes);
    auto* handler = new json_test::CountingHandler;
    EXPECT_EQ(c.reader(stream, handler), kResultOk);
    EXPECT_EQ(handler->log(), c.log);
    handler->release();
    stream->release();
    // Through a caller's handler into the library's writer.
    testing_support::MemoryStream* in = testing_support::MemoryStream::create(c.bytes);
    testing_support::MemoryStream* out = testing_support::MemoryStream::create();
    IAttributeHandler* writer = JsonStringify(out, kJsonCompact);
    auto* forwarder = new json_test::ForwardingHandler(writer);
    EXPECT_EQ(c.reader(in, forwarder), kResultOk);
    forwarder->release();
    writer->release();
    EXPECT_EQ(out->bytes(), c.json);
    in->release();
    out->release();
  }
}

// The reader tells the library's own writers from a caller's handler
// without asking the handler anything.
TEST(JsonParseTest, NeverQueriesTheHandler) {
  for (const char* text : {R"({"a":[1,true,"x",null,2.5],"b":{}})", "[1,", "[]"}) {
    SCOPED_TRACE(text);
    json_test::expectNeverQueried(JsonParse, text);
  }
}

TEST(JsonParseTest, Arguments) {
  MemoryStream* stream = MemoryStream::create("{}");
  AttributeRecorder* recorder = new AttributeRecorder;
  EXPECT_EQ(JsonParse(nullptr, recorder), kResultFailed);
  EXPECT_EQ(JsonParse(stream, nullptr), kResultFailed);
  EXPECT_EQ(recorder->calls(), 0);
  EXPECT_EQ(stream->references(), 1);
  recorder->release();
  stream->release();
}

}  // namespace
