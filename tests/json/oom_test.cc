// Out-of-memory loops over the JSON and UBJSON readers and writers, with
// each heap allocation refused in turn. A refused block never shortens a
// text: a parse fails with a prefix of the full run's calls, a writer
// writes everything or stops where the refusal hit, and no block is left
// behind.
#include <ryxtext/json.h>

#include <initializer_list>
#include <string>

#include "json/json_test_support.h"
#include "support/heap_faults.h"
#include "support/held.h"
#include "support/memory_stream.h"
#include "support/string_values.h"

namespace {

using json_test::intValue;
using json_test::none;
using json_test::Parsed;
using testing_support::forEachAllocationFailure;
using testing_support::held;
using testing_support::MemoryStream;
using testing_support::stringValue;

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Runs `document` through `reader` with each allocation refused: every
// refused run fails cleanly (json_test::expectFailedCleanly), every other
// one delivers what the full run does, and some refusal fails the parse.
void expectParsesWholeOrFailsCleanly(json_test::Reader reader, const std::string& document) {
  Parsed full = json_test::parse(reader, document);
  ASSERT_EQ(full.result, kResultOk);
  int failures = 0;
  forEachAllocationFailure([&] {
    Parsed parsed = json_test::parse(reader, document);
    if (ryx::heap::faults::failed()) {
      failures += json_test::expectFailedCleanly(parsed, full);
    } else {
      EXPECT_EQ(parsed.result, kResultOk);
      EXPECT_EQ(parsed.log, full.log);
    }
  });
  EXPECT_GT(failures, 0) << "no refused block ever failed the parse";
}

TEST(JsonOomTest, ParseFailsCleanly) {
  std::string longText(10000, 'q');
  std::string document = "{\"" + longText + "\":[\"" + longText + "\",{\"b\":\"\xC3\xA9\"}]," +
                         "\"c\":" + std::string(5000, '1') + ".5," + "\"d\":" + json_test::nestedArrays(300) + "}";
  expectParsesWholeOrFailsCleanly(JsonParse, document);
}

TEST(JsonOomTest, UBJsonParseFailsCleanly) {
  std::string longText(9000, 'q');
  std::string document = bytes({'{', 'i', 3, 'k', 'e', 'y', '[', 'S', 'I', 0x23, 0x28}) + longText +
                         bytes({'{', 'U', 200}) + std::string(200, 'n') + "Z}]}";
  expectParsesWholeOrFailsCleanly(UBJsonParse, document);
}

// Memory refused for a deeper level stops the writer; nothing is lost
// silently (every later call answers false).
TEST(JsonOomTest, StringifyStopsAtARefusedLevel) {
  auto stream = held(MemoryStream::create());
  auto handler = held(JsonStringify(stream.get(), kJsonCompact));
  ASSERT_NE(handler.get(), nullptr);
  for (int i = 0; i < kJsonMaxDepth; ++i) ASSERT_TRUE(handler->startArray(none())) << i;
  ryx::heap::faults::failAt(1);
  EXPECT_FALSE(handler->startArray(none()));
  EXPECT_TRUE(ryx::heap::faults::failed());
  ryx::heap::faults::failAt(0);
  EXPECT_FALSE(handler->endArray(none()));
}

// `write(handler)` makes the calls and says whether all succeeded; with an
// allocation refused, the writer cannot be made (and keeps no reference to
// the stream), or it writes `whole` when all calls succeeded and one of
// `partial` when not.
template <class Writer, class Write>
void expectWritesWholeOrPart(Writer writer, int32_t flags, Write write, const std::string& whole,
                             std::initializer_list<const char*> partial) {
  forEachAllocationFailure([&] {
    auto stream = held(MemoryStream::create());
    IAttributeHandler* handler = writer(stream.get(), flags);
    if (!handler) {
      EXPECT_TRUE(ryx::heap::faults::failed());
      EXPECT_EQ(stream->references(), 1) << "not retained when the handler cannot be made";
      return;
    }
    bool all = write(handler);
    handler->release();
    if (all) {
      EXPECT_EQ(stream->bytes(), whole);
    } else {
      bool known = false;
      for (const char* part : partial) known = known || stream->bytes() == part;
      EXPECT_TRUE(known) << stream->bytes().substr(0, 40);
    }
  });
}

TEST(JsonOomTest, StringifyWritesAllOrNothingOfAValue) {
  std::u16string longName(5000, u'n');
  std::u16string longText(9000, u'\u00e9');
  Variant text;
  text.type = kVariantString;
  auto textString = testing_support::makeString(longText.c_str());
  text.string = textString.get();
  String name = stringValue(longName.c_str());
  std::string expected = "{\"" + std::string(5000, 'n') + "\": \"";
  for (int i = 0; i < 9000; ++i) expected += "\xC3\xA9";
  expected += "\"}";
  expectWritesWholeOrPart(JsonStringify, kJsonCompact,
                          [&](IAttributeHandler* handler) {
                            bool all = handler->startObject(none());
                            all = handler->setValue(name, text) && all;
                            return handler->endObject(none()) && all;
                          },
                          expected, {"{}", ""});
}

TEST(JsonOomTest, UBJsonWriteWritesAllOrNothingOfAName) {
  // A name that needs heap blocks of its own.
  std::u16string name(6000, u'n');
  String nameValue = stringValue(name.c_str());
  std::string expected = bytes({'{', 'I', 0x17, 0x70}) + std::string(6000, 'n') + bytes({'i', 1, '}'});
  expectWritesWholeOrPart(UBJsonWrite, 0,
                          [&](IAttributeHandler* handler) {
                            bool all = handler->startObject(none());
                            all = handler->setValue(nameValue, intValue(1)) && all;
                            return handler->endObject(none()) && all;
                          },
                          expected, {"{}"});  // a refused conversion writes nothing
}

}  // namespace
