// The handler one writer returns, passed to the other reader, converts
// between the formats both ways, for every file of the shared benchmark
// data: JSON to UBJSON and back gives the JSON that JSON to JSON gives, and
// that JSON to UBJSON again gives the same bytes.
#include <dirent.h>
#include <gtest/gtest.h>
#include <ryxtext/json.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/memory_stream.h"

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

TEST(ConversionTest, EveryBenchFileBothWays) {
  const std::string folder = RYXTEXT_BENCH_DATA "/json";
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::string(entry->d_name).find(".json") != std::string::npos) names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::ifstream file(folder + "/" + name, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    std::string json = content.str();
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

}  // namespace
