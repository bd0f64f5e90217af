// JsonStringify: layout, number and string forms, blocks and the final
// flush, refused writes and nesting (memory refused on the way: oom_test.cc).
#include "json/json_writer.h"

#include <ryxtext/caller_object.h>
#include <ryxtext/json.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "json/counted_string.h"
#include "json/json_test_support.h"
#include "support/attribute_recorder.h"
#include "support/guarded_page.h"
#include "support/held.h"
#include "support/memory_stream.h"
#include "support/nul_string.h"
#include "support/string_values.h"
#include "support/utf8.h"

namespace {

using json_test::floatValue;
using json_test::intValue;
using json_test::none;
using testing_support::held;
using testing_support::MemoryStream;
using testing_support::stringValue;

// A string variant over a new string object; the caller releases it.
Variant stringVariant(const char16_t* text) {
  Variant variant;
  variant.type = kVariantString;
  // detach() hands the new object's reference to the variant, so somebody has to release it later.
  // A null text still gives a variant of the string kind, but with no object behind it; the layout
  // cases use that to show that such a value is written as "".
  variant.string = text ? testing_support::makeString(text).detach() : nullptr;
  return variant;
}

// The reference is dropped just for the string kind, and a string variant without an object is
// skipped. The variant is then reset to an empty one, so a second call on it does nothing.
void releaseVariant(Variant& variant) {
  if (variant.kind() == kVariantString && variant.string) variant.string->release();
  variant = Variant();
}

// Drives the handler; returns false when any call answered false.
using Script = std::function<bool(IAttributeHandler*)>;

// Runs one script against a new writer and returns the bytes that reached the stream. The answers
// pointer is optional and receives the script's own result, so a caller can check the output and
// the answers separately.
std::string write(const Script& script, int32_t flags, bool* answers = nullptr) {
  MemoryStream* stream = MemoryStream::create();
  IAttributeHandler* handler = JsonStringify(stream, flags);
  EXPECT_NE(handler, nullptr);
  bool all = script(handler);
  if (answers) *answers = all;
  // The handler goes before the bytes are read, because its release flushes what is still buffered
  // and gives up its reference to the stream. After that the test's own reference is the one left.
  handler->release();
  EXPECT_EQ(stream->references(), 1) << "the stream is released with the handler";
  std::string bytes = stream->bytes();
  stream->release();
  return bytes;
}

// Takes over the value's reference: the string is released as soon as the handler has answered.
// Callers can therefore build the argument in place, and must not release it again.
bool setValue(IAttributeHandler* handler, const char16_t* name, Variant value) {
  bool answer = handler->setValue(stringValue(name), value);
  releaseVariant(value);
  return answer;
}

// Each script runs three times, with no flags, compact, and with all bits but the compact one set,
// so it has to create its strings anew on each run. The calls are chained with &&, so the first
// refused call ends the script and shows up as a false answer.
TEST(JsonStringifyTest, Layout) {
  static const struct {
    const char* label;
    Script script;
    const char* text;
    const char* compact;
  } cases[] = {
      {"the member and element layout",
       [](IAttributeHandler* h) {
         // In the indented form a container that is a member starts on a line of its own below its
         // name, at the same depth, which leaves a space before the line break. Compact drops the
         // breaks and tabs but keeps the space after the colon.
         return h->startObject(none()) && setValue(h, u"a", intValue(1)) && h->startArray(stringValue(u"b")) &&
                setValue(h, u"", stringVariant(u"x")) && setValue(h, u"", Variant()) &&
                h->endArray(stringValue(u"b")) && h->endObject(none());
       },
       "{\r\n\t\"a\": 1,\r\n\t\"b\": \r\n\t[\r\n\t\t\"x\",\r\n\t\tnull\r\n\t]\r\n}", "{\"a\": 1,\"b\": [\"x\",null]}"},
      {"an empty object", [](IAttributeHandler* h) { return h->startObject(none()) && h->endObject(none()); },
       "{\r\n\r\n}", "{}"},
      {"two top-level containers",
       [](IAttributeHandler* h) {
         // A second container at the top level is accepted and set off by a comma, just like an
         // element.
         return h->startObject(none()) && h->endObject(none()) && h->startArray(none()) && h->endArray(none());
       },
       "{\r\n\r\n},\r\n[\r\n\r\n]", "{},[]"},
      {"a member with the empty name keeps it",
       [](IAttributeHandler* h) {
         // An empty name means "no name" in an array, but in an object it has to appear as "" or
         // the member would be lost. That goes for values and for containers alike.
         return h->startObject(none()) && setValue(h, u"", intValue(1)) && h->startObject(none()) &&
                h->endObject(none()) && h->endObject(none());
       },
       "{\r\n\t\"\": 1,\r\n\t\"\": \r\n\t{\r\n\r\n\t}\r\n}", "{\"\": 1,\"\": {}}"},
      {"a name in an array is not written",
       [](IAttributeHandler* h) {
         // The name given to the array at the top level is dropped as well. The array is opened as
         // "r" and closed without a name, so the two names need not match.
         return h->startArray(stringValue(u"r")) && setValue(h, u"x", intValue(1)) && h->endArray(none());
       },
       "[\r\n\t1\r\n]", "[1]"},
      {"an unnamed empty string gets no indentation",
       [](IAttributeHandler* h) {
         // An empty string and a string variant without an object come out the same. Both miss the
         // tab that the number in the case above gets at this depth.
         return h->startArray(none()) && setValue(h, u"", stringVariant(u"")) &&
                setValue(h, u"", stringVariant(nullptr)) && h->endArray(none());
       },
       "[\r\n\"\",\r\n\"\"\r\n]", "[\"\",\"\"]"},
      {"names and strings escaped",
       [](IAttributeHandler* h) {
         return h->startObject(none()) && setValue(h, u"q\"\n", stringVariant(u"\\/\b\f\n\r\t\x01\x1f\x7f\u00e9")) &&
                h->endObject(none());
       },
       "{\r\n\t\"q\\\"\\n\": \"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001F\x7f\xC3\xA9\"\r\n}",
       "{\"q\\\"\\n\": \"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001F\x7f\xC3\xA9\"}"},
      {"other kinds are null; setValueCString as setValue",
       [](IAttributeHandler* h) {
         Variant object;
         object.type = kVariantObject;
         object.object = nullptr;
         // The object variant is passed straight to the handler, since it holds nothing to
         // release. A null C string counts as the empty name, which an object writes as "".
         return h->startObject(none()) && h->setValue(stringValue(u"o"), object) &&
                h->setValueCString("n", intValue(5)) && h->setValueCString(nullptr, Variant()) && h->endObject(none());
       },
       "{\r\n\t\"o\": null,\r\n\t\"n\": 5,\r\n\t\"\": null\r\n}", "{\"o\": null,\"n\": 5,\"\": null}"},
      {"lone surrogates are written as U+FFFD",
       [](IAttributeHandler* h) {
         // The high surrogate D800 is followed by z and has no partner, so it is replaced by EF BF
         // BD. The proper pair for U+1F600 is joined into one four-byte sequence.
         return h->startArray(none()) && setValue(h, u"", stringVariant(u"a\xD800z\U0001F600")) && h->endArray(none());
       },
       "[\r\n\t\"a\xEF\xBF\xBDz\xF0\x9F\x98\x80\"\r\n]", "[\"a\xEF\xBF\xBDz\xF0\x9F\x98\x80\"]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    bool answers = false;
    EXPECT_EQ(write(c.script, 0, &answers), c.text);
    EXPECT_TRUE(answers);
    EXPECT_EQ(write(c.script, kJsonCompact, &answers), c.compact);
    EXPECT_TRUE(answers);
    // Other flag bits are ignored.
    EXPECT_EQ(write(c.script, ~kJsonCompact), c.text);
  }
}

// IJsonWriterOptions::setLayout: the layout jq and Python write (members'
// containers on the member's line, empty containers closed at once, no
// space at a line's end), line feeds, spaces or a tab, and floats in their
// shortest form.
TEST(JsonStringifyTest, OptionalLayouts) {
  Script document = [](IAttributeHandler* h) {
    return h->startObject(none()) && setValue(h, u"a", intValue(1)) && h->startArray(stringValue(u"b")) &&
           setValue(h, u"", stringVariant(u"x")) && setValue(h, u"", Variant()) && setValue(h, u"", floatValue(0.1)) &&
           setValue(h, u"", floatValue(3)) && setValue(h, u"", floatValue(-0.0)) &&
           setValue(h, u"", floatValue(1e21)) && setValue(h, u"", floatValue(5e-324)) &&
           setValue(h, u"", stringVariant(u"")) && h->endArray(stringValue(u"b")) &&
           h->startObject(stringValue(u"c")) && h->endObject(none()) && h->startArray(stringValue(u"d")) &&
           h->startArray(none()) && h->endArray(none()) && h->endArray(none()) && h->endObject(none());
  };
  constexpr int32_t kJq = kJsonLayoutLineFeed | kJsonLayoutInline | kJsonLayoutShortestNumbers;
  static const struct {
    int32_t indent, layout, flags;
    const char* text;
  } cases[] = {
      {2, kJq, 0,
       "{\n  \"a\": 1,\n  \"b\": [\n    \"x\",\n    null,\n    0.1,\n    3.0,\n    -0.0,\n    1e+21,\n    5e-324,\n"
       "    \"\"\n  ],\n  \"c\": {},\n  \"d\": [\n    []\n  ]\n}"},
      {0, kJsonLayoutInline, 0,
       "{\r\n\t\"a\": 1,\r\n\t\"b\": [\r\n\t\t\"x\",\r\n\t\tnull,\r\n"
       "\t\t0.1000000000000000055511151231257827021181583404541,\r\n\t\t3.0,\r\n\t\t-0.0,\r\n"
       "\t\t1000000000000000000000.0,\r\n"
       "\t\t4.9406564584124654417656879286822137236505980261432e-324,\r\n\t\t\"\"\r\n\t],\r\n\t\"c\": {},\r\n"
       "\t\"d\": [\r\n\t\t[]\r\n\t]\r\n}"},
      {1, kJsonLayoutLineFeed | kJsonLayoutShortestNumbers, 0,
       "{\n \"a\": 1,\n \"b\": \n [\n  \"x\",\n  null,\n  0.1,\n  3.0,\n  -0.0,\n  1e+21,\n  5e-324,\n\"\"\n ],\n"
       " \"c\": \n {\n\n },\n \"d\": \n [\n  [\n\n  ]\n ]\n}"},
      {4, kJq, kJsonCompact, "{\"a\":1,\"b\":[\"x\",null,0.1,3.0,-0.0,1e+21,5e-324,\"\"],\"c\":{},\"d\":[[]]}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.indent << " " << c.layout << " " << c.flags);
    auto stream = held(MemoryStream::create());
    auto handler = held(JsonStringify(stream.get(), c.flags));
    IJsonWriterOptions* options = nullptr;
    ASSERT_EQ(handler->queryInterface(IJsonWriterOptions::iid, reinterpret_cast<void**>(&options)), kResultOk);
    EXPECT_EQ(options->setLayout(17, c.layout), kInvalidArgument);
    EXPECT_EQ(options->setLayout(-1, c.layout), kInvalidArgument);
    EXPECT_EQ(options->setLayout(c.indent, c.layout), kResultOk);
    options->release();
    EXPECT_TRUE(document(handler.get()));
    handler.reset();
    EXPECT_EQ(stream->bytes(), c.text);
  }
  // The UBJSON writer has no layout.
  auto stream = held(MemoryStream::create());
  auto binary = held(UBJsonWrite(stream.get(), 0));
  IJsonWriterOptions* options = nullptr;
  ASSERT_EQ(binary->queryInterface(IJsonWriterOptions::iid, reinterpret_cast<void**>(&options)), kResultOk);
  EXPECT_EQ(options->setLayout(2, kJq), kNotImplemented);
  options->release();
}

// The writer's escaping, byte by byte: a backslash and a letter for the
// five with one, \u00XX for the other control bytes, a backslash before a
// quotation mark or a backslash; every other byte as it is.
std::string modelEscaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    static const char kLetters[] = "btn\0fr";  // 0x08 to 0x0D
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x08 && c <= 0x0D && c != 0x0B) {
      out += '\\';
      out += kLetters[c - 0x08];
    } else if (c < 0x20) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Every byte that is escaped, and some that are not, at every position of
// texts of 1 to 40 bytes (alone, and beside a second one at the end), each
// text ending where an unreadable page begins: the in-place escaper (whole
// chunks, windows ending at the text's end, byte by byte) agrees with the
// model, reads nothing past the text and writes nothing past its room of
// six bytes a byte.
TEST(JsonStringifyTest, InPlaceEscapingAgreesWithAModel) {
  std::string specials = {'"', '\\', '/', 'x', '\x7f', '\x80', '\xC3', '\xFF'};
  for (int c = 0; c < 0x20; ++c) specials += static_cast<char>(c);
  testing_support::GuardedPage guarded;
  char* pageEnd = guarded.page() + testing_support::GuardedPage::kPage;
  for (int length = 1; length <= 40; ++length) {
    for (int at = 0; at < length; ++at) {
      for (char special : specials) {
        for (bool second : {false, true}) {
          std::string text(static_cast<size_t>(length), 'a');
          for (int i = 0; i < length; ++i) text[static_cast<size_t>(i)] = static_cast<char>('a' + i % 26);
          text[static_cast<size_t>(at)] = special;
          if (second) text.back() = '\n';
          char* in = pageEnd - length;
          memcpy(in, text.data(), text.size());
          char out[6 * 40 + 16];
          memset(out, 0x55, sizeof out);
          char* end = ryx::text::json::Writer::putEscaped(out, in, length);
          ASSERT_EQ(std::string(out, end), modelEscaped(text)) << length << " " << at << " " << int(special);
          for (size_t i = 6 * static_cast<size_t>(length); i < sizeof out; ++i) ASSERT_EQ(out[i], 0x55) << i;
        }
      }
    }
  }
}

// The same for units: every escaped unit, units of two and three bytes in
// UTF-8, a surrogate pair and lone surrogates (high, low, a high one at the
// end) at every position of texts of 1 to 40 units, each ending where an
// unreadable page begins, or followed by seven more readable units that
// would be escaped (a string's block past its NUL; texts of up to 16 units
// then take the one-step way of eight or sixteen units at once, the others
// the general one): the in-place writer agrees with the model of the string conversion (a lone surrogate as
// U+FFFD) and the byte escaping, and writes at most two bytes past its
// room of six bytes a unit only when it may read past the text.
TEST(JsonStringifyTest, InPlaceUnitEscapingAgreesWithAModel) {
  std::vector<std::u16string> specials = {u"\"",     u"\\",     u"/",      u"\x7f",   u"\x80",   u"\u07ff",
                                          u"\u0800", u"\uffff", u"\xD800", u"\xDC00", u"\xDBFF", u"\U0001F600"};
  for (char16_t c = 0; c < 0x20; ++c) specials.push_back(std::u16string(1, c));
  testing_support::GuardedPage guarded;
  char16_t* pageEnd = reinterpret_cast<char16_t*>(guarded.page() + testing_support::GuardedPage::kPage);
  for (int length = 1; length <= 40; ++length) {
    for (int at = 0; at < length; ++at) {
      for (const std::u16string& special : specials) {
        for (int variant = 0; variant < 4; ++variant) {
          bool loneHighAtEnd = variant & 1;
          int32_t room = length + (variant & 2 ? 7 : 0);
          std::u16string text(static_cast<size_t>(length), u'a');
          for (int i = 0; i < length; ++i) text[static_cast<size_t>(i)] = static_cast<char16_t>(u'a' + i % 26);
          text.replace(static_cast<size_t>(at), special.size(), special);
          text.resize(static_cast<size_t>(length));  // a pair at the end keeps its high half only
          if (loneHighAtEnd) text.back() = 0xD83D;
          char16_t* in = pageEnd - room;
          memcpy(in, text.data(), 2 * text.size());
          for (int32_t i = length; i < room; ++i) in[i] = i % 2 ? u'"' : u'\xDC00';
          char out[6 * 40 + 16];
          memset(out, 0x55, sizeof out);
          char* end = ryx::text::json::Writer::putEscaped16(out, in, length, room);
          ASSERT_EQ(std::string(out, end), modelEscaped(testing_support::utf8Of(text)))
              << length << " " << at << " " << int(special[0]) << " " << room;
          size_t most = 6 * static_cast<size_t>(length) + (room > length ? 2 : 0);
          for (size_t i = most; i < sizeof out; ++i) ASSERT_EQ(out[i], 0x55) << i;
        }
      }
    }
  }
}

// Names and values of each kind of string object: the library's plain one
// (read directly), one counting past a U+0000 (read through getLength and
// getChars, so written whole) and a caller's whose getChars hands no units
// (written empty, as ever).
TEST(JsonStringifyTest, StringObjectsOfEveryKind) {
  ryx::CountedString* counted = ryx::CountedString::create();
  ASSERT_NE(counted, nullptr);
  ASSERT_TRUE(counted->assignCounted(u"x\0y", 3));
  String countedValue = String::adopt(counted);
  testing_support::NulString caller(std::u16string(u"n\0m", 3));
  String plain = stringValue(u"a\"\u00e9");
  std::string text = write(
      [&](IAttributeHandler* h) {
        auto value = [](const String& string) {
          Variant variant;
          variant.type = kVariantString;
          variant.string = string.get();
          return variant;
        };
        return h->startObject(none()) && h->setValue(plain, value(plain)) &&
               h->setValue(countedValue, value(countedValue)) && h->setValue(caller.value(), value(caller.value())) &&
               h->startArray(countedValue) && h->endArray(countedValue) && h->endObject(none());
      },
      kJsonCompact);
  EXPECT_EQ(text, "{\"a\\\"\xC3\xA9\": \"a\\\"\xC3\xA9\",\"x\\u0000y\": \"x\\u0000y\",\"\": \"\",\"x\\u0000y\": []}");
}

// Writes `values` (names and texts as UTF-8 through setValueCString) into
// an array after a first string of `pad` bytes; returns what follows that
// string.
// `indent` and `layout`, when indent is not negative, go to setLayout first.
std::string afterPad(int32_t flags, size_t pad, const std::function<bool(IAttributeHandler*)>& values,
                     int32_t indent = -1, int32_t layout = 0) {
  std::string padding(pad, 'p');
  std::string text = write(
      [&](IAttributeHandler* h) {
        if (indent >= 0) {
          IJsonWriterOptions* options = nullptr;
          EXPECT_EQ(h->queryInterface(IJsonWriterOptions::iid, reinterpret_cast<void**>(&options)), kResultOk);
          EXPECT_EQ(options->setLayout(indent, layout), kResultOk);
          options->release();
        }
        std::u16string units(padding.begin(), padding.end());
        return h->startObject(none()) && setValue(h, u"", stringVariant(units.c_str())) && values(h) &&
               h->endObject(none());
      },
      flags);
  size_t start = text.find(padding);
  EXPECT_NE(start, std::string::npos);
  return text.substr(start + pad);
}

// Each piece is written in place when its worst case fits before the end
// of the block, else appended piece by piece across the block's end: for
// every offset of a document's pieces against that end, the bytes are the
// same (compact output's brackets take a short way of their own in place).
TEST(JsonStringifyTest, InPlaceAndAppendedPiecesAgree) {
  auto values = [](IAttributeHandler* h) {
    bool all = true;
    for (int64_t value : {INT64_MIN, INT64_MAX, int64_t{0}, int64_t{-1}, int64_t{1000000007}})
      all = all && h->setValueCString("n\"\n", intValue(value));
    all = all && h->setValueCString("f", floatValue(0.1)) && h->setValueCString("z", Variant());
    all = all && h->startArray(stringValue(u"\u00e9\\")) && setValue(h, u"", stringVariant(u"q\"\x01\\\u00e9t")) &&
          h->startObject(none()) && h->endObject(none()) && h->startArray(none()) && h->setValue(none(), intValue(5)) &&
          h->endArray(none()) && h->endArray(none());
    all = all && setValue(h, u"p\xD800", stringVariant(u"\U0001F600\xDC00x\xD83D"));
    std::u16string name(300, u'k'), text(5000, u'v');
    name[7] = u'\t';
    text[4001] = u'"';
    return all && h->setValue(stringValue(name.c_str()), Variant()) &&
           setValue(h, name.c_str(), stringVariant(text.c_str())) && h->startObject(stringValue(name.c_str())) &&
           h->endObject(none());
  };
  // JsonStringify's own layouts, and the optional ones (jq's, spaces).
  constexpr int32_t kJq = kJsonLayoutLineFeed | kJsonLayoutInline | kJsonLayoutShortestNumbers;
  static const struct {
    int32_t flags, indent, layout;
  } layouts[] = {{0, -1, 0}, {kJsonCompact, -1, 0}, {0, 2, kJq}, {kJsonCompact, 4, kJq}, {0, 16, kJsonLayoutLineFeed}};
  for (const auto& l : layouts) {
    SCOPED_TRACE(testing::Message() << l.flags << " " << l.indent << " " << l.layout);
    const std::string expected = afterPad(l.flags, 1, values, l.indent, l.layout);
    for (size_t pad = 3700; pad <= 4100; ++pad)
      ASSERT_EQ(afterPad(l.flags, pad, values, l.indent, l.layout), expected) << pad;
  }
}

TEST(JsonStringifyTest, Numbers) {
  static const struct {
    Variant value;
    const char* text;
  } cases[] = {
      {intValue(-12), "-12"},
      {intValue(INT64_MIN), "-9223372036854775808"},
      {intValue(INT64_MAX), "9223372036854775807"},
      {intValue(0), "0"},
      {floatValue(3), "3.0"},
      {floatValue(0.5), "0.5"},
      {floatValue(0.1), "0.1000000000000000055511151231257827021181583404541"},
      {floatValue(-0.0), "-0.0"},
      {floatValue(1e21), "1000000000000000000000.0"},
      {floatValue(1e60), "999999999999999949387135297074018866963645011013410073083904.0"},
      // Integral, but too long for the number field: exponent form.
      {floatValue(1e62), "1e+62"},
      {floatValue(-1.7976931348623157e308), "-1.7976931348623157e+308"},
      {floatValue(5e-324), "4.9406564584124654417656879286822137236505980261432e-324"},
      // Not JSON numbers.
      {floatValue(NAN), "null"},
      {floatValue(INFINITY), "null"},
      {floatValue(-INFINITY), "null"},
  };
  // Integers around every power of ten and two, as printf writes them.
  std::vector<int64_t> integers;
  for (int64_t power = 1; power <= INT64_MAX / 10; power *= 10) {
    for (int64_t near : {power - 1, power, power + 1, 10 * power - 1}) integers.insert(integers.end(), {near, -near});
  }
  for (int bit = 0; bit < 63; ++bit) {
    int64_t power = int64_t{1} << bit;
    integers.insert(integers.end(), {power, power - 1, -power});
  }
  for (int64_t integer : integers) {
    char expected[32];
    snprintf(expected, sizeof expected, "[%lld]", static_cast<long long>(integer));
    EXPECT_EQ(write(
                  [&](IAttributeHandler* h) {
                    return h->startArray(none()) && h->setValue(none(), intValue(integer)) && h->endArray(none());
                  },
                  kJsonCompact),
              expected);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = write(
        [&](IAttributeHandler* h) {
          return h->startArray(none()) && h->setValue(none(), c.value) && h->endArray(none());
        },
        kJsonCompact);
    EXPECT_EQ(text, std::string("[") + c.text + "]");
  }
}

// The digits of a double that is not integral are printf's "%.50g": they
// agree with snprintf on random bit patterns, random values of every
// magnitude from 10^-6 to 10^17, short decimals (as documents hold them)
// and values whose exact decimal expansion has 49 to 51 digits (the first
// digit at 10^-4 or 10^-5, the largest fractions).
TEST(JsonStringifyTest, FloatsAgreeWithPrintf) {
  std::vector<double> values = {0.5,
                                0.1,
                                1e-4,
                                9.999999999999999e-5,
                                0.00010000000000000002,
                                1.5,
                                -0.75,
                                4503599627370495.5,
                                2251799813685247.75,
                                0.30000000000000004,
                                1.0 / 3,
                                2.0 / 3};
  for (int shift = 1; shift <= 60; ++shift) {
    double unit = std::ldexp(1.0, -shift);
    values.insert(values.end(), {unit, 1 + unit, 3 * unit, 1000 + unit, 1 - unit, -unit * 7});
  }
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = next();
    double value;
    memcpy(&value, &bits, sizeof value);
    values.push_back(value);
    double magnitude = std::pow(10.0, static_cast<double>(next() % 24) - 6);
    values.push_back(magnitude * static_cast<double>(next() >> 11) / 9007199254740992.0);
    char decimal[40];
    snprintf(decimal, sizeof decimal, "%lld.%06llu", static_cast<long long>(next() % 2000) - 1000,
             static_cast<unsigned long long>(next() % 1000000));
    values.push_back(strtod(decimal, nullptr));
  }
  for (double value : values) {
    if (!std::isfinite(value) || value == std::floor(value)) continue;
    char expected[80], text[ryx::text::json::Writer::kNumberField + 1];
    snprintf(expected, sizeof expected, "%.50g", value);
    memset(text, 'x', sizeof text);
    int32_t length = ryx::text::json::Writer::formatFloat(value, text);
    ASSERT_EQ(std::string(text, static_cast<size_t>(length)), expected) << std::hexfloat << value;
    ASSERT_EQ(text[length], 0);
  }
}

// A recording stream: the size of every write, and a limit after which it
// takes nothing.
class WriteLog final : public CallerObject<IStream> {
 public:
  int32_t read(void*, int32_t) override { return 0; }
  int32_t write(const void* buffer, int32_t size) override {
    // The size asked for is logged before the limit applies, so refused writes count as calls too.
    sizes.push_back(size);
    // A write that crosses the limit is taken in part: with room for 100, a block of 4096 leaves
    // 100 bytes here and room drops to 0. The short count returned is how the writer learns of the
    // refusal.
    int32_t taken = size < room ? size : room;
    room -= taken;
    bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(taken));
    return taken;
  }
  int64_t tell() override { return static_cast<int64_t>(bytes.size()); }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }

  std::vector<int32_t> sizes;
  std::string bytes;
  int32_t room = INT32_MAX;
};

TEST(JsonStringifyTest, Blocks) {
  // Nothing is written until the first call, nor by a release right away.
  auto stream = held(new WriteLog);
  JsonStringify(stream.get(), 0)->release();
  EXPECT_TRUE(stream->sizes.empty());

  // Full blocks as they fill; the rest when the outermost container closes.
  auto handler = held(JsonStringify(stream.get(), kJsonCompact));
  ASSERT_TRUE(handler->startArray(none()));
  for (int i = 0; i < 3000; ++i) ASSERT_TRUE(handler->setValue(none(), intValue(1)));
  EXPECT_EQ(stream->sizes, std::vector<int32_t>({4096}));
  ASSERT_TRUE(handler->endArray(none()));
  EXPECT_EQ(stream->sizes, std::vector<int32_t>({4096, 6001 - 4096}));
  // What a container left open holds goes out on release.
  ASSERT_TRUE(handler->startArray(none()));
  handler.reset();
  EXPECT_EQ(stream->sizes, std::vector<int32_t>({4096, 6001 - 4096, 2}));
  EXPECT_EQ(stream->bytes.substr(6001), ",[");
}

TEST(JsonStringifyTest, RefusedWrites) {
  // The full document has 6001 bytes, so each of these limits is hit. With 0 and 100 the first
  // block is already cut short, 4096 lets exactly that block through, and 5000 also takes 904
  // bytes of the rest.
  for (int32_t room : {0, 100, 4096, 5000}) {
    SCOPED_TRACE(room);
    WriteLog* stream = new WriteLog;
    stream->room = room;
    IAttributeHandler* handler = JsonStringify(stream, kJsonCompact);
    bool answer = handler->startArray(none());
    // The loop ends at the first refusal. For 4096 and 5000 it runs to the end, as the second
    // write comes with endArray.
    for (int i = 0; i < 3000 && answer; ++i) answer = handler->setValue(none(), intValue(7));
    if (answer) answer = handler->endArray(none());
    EXPECT_FALSE(answer) << "the refused write is reported";
    // Every later call fails and writes nothing.
    size_t calls = stream->sizes.size();
    EXPECT_FALSE(handler->setValue(none(), intValue(1)));
    EXPECT_FALSE(handler->startObject(none()));
    EXPECT_FALSE(handler->endArray(none()));
    handler->release();
    // The release must not try to flush again after a refusal, or bytes could follow a gap in the
    // output.
    EXPECT_EQ(stream->sizes.size(), calls);
    EXPECT_EQ(stream->bytes.size(), static_cast<size_t>(room));
    stream->release();
  }
}

// The writer does not recurse and sets no depth limit: balanced calls at
// any depth are written as asked, and a member keeps its name at every
// depth (the record of which containers are objects grows past its inline
// part).
TEST(JsonStringifyTest, AnyDepth) {
  constexpr int kDepth = 3 * kJsonMaxDepth + 7;
  String k = stringValue(u"k");
  auto stream = held(MemoryStream::create());
  auto handler = held(JsonStringify(stream.get(), kJsonCompact));
  std::string expected;
  for (int i = 0; i < kDepth; ++i) {
    // Objects at even depths, arrays at odd ones: inside an object the
    // next container is the member k.
    if (i % 2 == 0) {
      ASSERT_TRUE(handler->startObject(none())) << i;
      expected += "{";
    } else {
      ASSERT_TRUE(handler->startArray(k)) << i;
      expected += "\"k\": [";
    }
  }
  ASSERT_TRUE(handler->setValue(kDepth % 2 == 1 ? k : none(), intValue(1)));
  expected += kDepth % 2 == 1 ? "\"k\": 1" : "1";
  for (int i = kDepth - 1; i >= 0; --i) {
    ASSERT_TRUE(i % 2 == 0 ? handler->endObject(none()) : handler->endArray(none())) << i;
    expected += i % 2 == 0 ? "}" : "]";
  }
  handler.reset();
  EXPECT_EQ(stream->bytes(), expected);
  stream.reset();
  EXPECT_EQ(JsonStringify(nullptr, 0), nullptr);
}

// Conversion through the writer's own handler keeps booleans, zero bytes
// and every value.
TEST(JsonStringifyTest, FromJsonParse) {
  static const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"[true,false,null]", "[true,false,null]"},
      {R"({"a\u0000b":"x\u0000y"})", R"({"a\u0000b": "x\u0000y"})"},
      {R"({"":{"":[]}})", R"({"": {"": []}})"},
      {"[1.5,-0,1e400,12345678901234567890]", "[1.5,0,null,12345678901234567168.0]"},
      {"{\"\xFF\":\"\xE2\x82\"}", "{\"\xEF\xBF\xBD\": \"\xEF\xBF\xBD\"}"},
  };
  // The number row shows what parsing changes before the writer sees it: -0 arrives as the integer
  // 0, 1e400 is too large for a double and ends as null, and the 20-digit integer exceeds int64_t
  // and becomes the nearest double. In the last row the stray byte and the cut-off sequence E2 82
  // each turn into a single U+FFFD.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    MemoryStream* in = MemoryStream::create(c.in);
    MemoryStream* out = MemoryStream::create();
    IAttributeHandler* handler = JsonStringify(out, kJsonCompact);
    EXPECT_EQ(JsonParse(in, handler), kResultOk);
    handler->release();
    EXPECT_EQ(out->bytes(), c.out);
    in->release();
    out->release();
  }
}

}  // namespace
