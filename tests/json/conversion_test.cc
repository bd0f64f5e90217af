// The handler one writer returns, passed to the other reader, converts
// between the formats both ways, for every document kept in tests/data/json
// (and the large benchmark documents when RYXTEXT_BENCH_DATA names them):
// JSON to UBJSON and back gives the JSON that JSON to JSON gives, and that
// JSON to UBJSON again gives the same bytes.
#include <gtest/gtest.h>
#include <ryxtext/json.h>

#include <string>
#include <vector>

#include "support/memory_stream.h"
#include "support/test_documents.h"

namespace {

using testing_support::MemoryStream;

std::string convert(tresult (*parse)(IStream*, IAttributeHandler*), IAttributeHandler* (*create)(IStream*, int32_t),
                    int32_t flags, const std::string& input) {
  MemoryStream* in = MemoryStream::create(input);
  MemoryStream* out = MemoryStream::create();
  IAttributeHandler* writer = create(out, flags);
  EXPECT_EQ(parse(in, writer), kResultOk);
  writer->release();
  std::string bytes = out->bytes();
  in->release();
  out->release();
  return bytes;
}

void expectBothWays(const std::vector<std::string>& documents) {
  for (const std::string& path : documents) {
    SCOPED_TRACE(path);
    std::string json = testing_support::readDocument(path);
    ASSERT_FALSE(json.empty());
    for (int32_t flags : {0, kJsonCompact}) {
      std::string direct = convert(JsonParse, JsonStringify, flags, json);
      std::string binary = convert(JsonParse, UBJsonWrite, kJsonDoublePrecision, json);
      std::string back = convert(UBJsonParse, JsonStringify, flags, binary);
      EXPECT_EQ(back.size(), direct.size());
      EXPECT_TRUE(back == direct) << "JSON through UBJSON differs from JSON to JSON";
      EXPECT_TRUE(convert(JsonParse, UBJsonWrite, kJsonDoublePrecision, back) == binary);
      // Written again, the JSON text does not change.
      EXPECT_TRUE(convert(JsonParse, JsonStringify, flags, direct) == direct);
    }
  }
}

TEST(ConversionTest, EveryKindOfDocumentBothWays) {
  std::vector<std::string> documents = testing_support::documentsIn(RYXTEXT_TEST_DATA "/json", ".json");
  ASSERT_FALSE(documents.empty()) << "no documents in " RYXTEXT_TEST_DATA "/json";
  expectBothWays(documents);
}

TEST(ConversionTest, EveryBenchmarkDocumentBothWays) {
  if (testing_support::benchDataFolder().empty()) GTEST_SKIP() << testing_support::kNoBenchData;
  std::vector<std::string> documents =
      testing_support::documentsIn(testing_support::benchDataFolder() + "/json", ".json");
  ASSERT_FALSE(documents.empty()) << "no documents in " << testing_support::benchDataFolder() << "/json";
  expectBothWays(documents);
}

}  // namespace
