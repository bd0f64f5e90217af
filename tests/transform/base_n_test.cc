// The Base16, Base32 and Base64 coders, driven directly and in every split
// of input and output that a caller may hand them; every test runs once on
// each Base64 path (scalar, SSSE3, AVX2) the processor has.
#include <gtest/gtest.h>
#include <ryxtext/transform.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base64_vector.h"

namespace {

using namespace std::string_view_literals;

struct Variant {
  const char* name;
  const UID* classId;
};
const Variant kVariants[] = {
    {"Base16", &kBase16TransformerClass},
    {"Base32", &kBase32TransformerClass},
    {"Base64", &kBase64TransformerClass},
};

struct Released {
  void operator()(IUnknown* object) const {
    if (object) object->release();
  }
};
using Transformer = std::unique_ptr<IDataTransformer, Released>;

Transformer make(const UID& classId, int32_t mode) {
  Transformer transformer(CreateDataTransformer(&classId, mode));
  EXPECT_NE(transformer, nullptr);
  if (transformer) {
    EXPECT_EQ(transformer->open(16384, 16384), kResultOk);
  }
  return transformer;
}

struct Step {
  tresult result;
  int32_t consumed;
  int32_t produced;
};

// One transform call over `input` into `output` (poisoned with '#').
Step call(IDataTransformer* transformer, std::string_view input, std::string& output, size_t space, bool finish) {
  output.assign(space, '#');
  TransformBuffers buffers{reinterpret_cast<const uint8_t*>(input.data()), reinterpret_cast<uint8_t*>(output.data()),
                           static_cast<uint32_t>(input.size()), static_cast<uint32_t>(space),
                           static_cast<uint8_t>(finish)};
  Step step{kResultFailed, 0, 0};
  step.result = transformer->transform(&buffers, &step.consumed, &step.produced);
  return step;
}

// Runs a whole text through, handing at most `inChunk` bytes and `outChunk`
// bytes of space per call, then finish with no input until nothing comes.
// Fails the test on a call result other than kResultOk unless `result`
// receives it.
std::string runAll(IDataTransformer* transformer, std::string_view input, size_t inChunk, size_t outChunk,
                   tresult* result = nullptr) {
  std::string all, output;
  size_t at = 0;
  for (int guard = 0; guard < 1000000; ++guard) {
    size_t n = std::min(inChunk, input.size() - at);
    bool finish = at + n == input.size();
    Step step = call(transformer, input.substr(at, n), output, outChunk, finish);
    if (step.result != kResultOk) {
      if (result)
        *result = step.result;
      else
        ADD_FAILURE() << "result " << step.result;
      return all;
    }
    EXPECT_LE(static_cast<size_t>(step.produced), outChunk);
    // Nothing past the reported count was written.
    EXPECT_EQ(output.find_first_not_of('#', static_cast<size_t>(step.produced)), std::string::npos);
    all.append(output, 0, static_cast<size_t>(step.produced));
    at += static_cast<size_t>(step.consumed);
    if (finish && at == input.size() && step.produced == 0) break;
  }
  if (result) *result = kResultOk;
  return all;
}

// A plain bit-by-bit RFC 4648 encoder as the reference.
std::string referenceEncode(const Variant& variant, std::string_view data) {
  static const char* const alphabets[] = {"0123456789ABCDEF", "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567",
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"};
  static const int bits[] = {4, 5, 6}, groupChars[] = {2, 8, 4};
  size_t v = static_cast<size_t>(&variant - kVariants);
  std::string out;
  size_t totalBits = data.size() * 8;
  for (size_t bit = 0; bit < totalBits; bit += bits[v]) {
    int value = 0;
    for (int k = 0; k < bits[v]; ++k) {
      size_t b = bit + k;
      int set = b < totalBits ? (static_cast<uint8_t>(data[b / 8]) >> (7 - b % 8)) & 1 : 0;
      value = value << 1 | set;
    }
    out += alphabets[v][value];
  }
  while (out.size() % groupChars[v]) out += '=';
  return out;
}

size_t groupCharacters(const Variant& variant) {
  static const size_t characters[] = {2, 8, 4};
  return characters[&variant - kVariants];
}

size_t groupBytes(const Variant& variant) {
  static const size_t bytes[] = {1, 5, 3};
  return bytes[&variant - kVariants];
}

using ryx::platform::VectorPath;

// Sets the Base64 path for the test; skips it when the processor lacks the
// path, and puts the best one back afterwards.
class BaseNTest : public testing::TestWithParam<VectorPath> {
 protected:
  void SetUp() override {
    saved_ = ryx::platform::base64Path();
    if (!ryx::platform::setBase64Path(GetParam())) GTEST_SKIP() << "the processor lacks this path";
  }
  void TearDown() override { ryx::platform::setBase64Path(saved_); }

 private:
  VectorPath saved_ = VectorPath::kScalar;
};

TEST_P(BaseNTest, FactoryMakesBothDirectionsAndAnswersTheTransformerInterface) {
  for (const Variant& variant : kVariants) {
    SCOPED_TRACE(variant.name);
    for (int32_t mode : {kTransformEncode, kTransformDecode}) {
      Transformer transformer(CreateDataTransformer(variant.classId, mode));
      ASSERT_NE(transformer, nullptr);
      void* out = reinterpret_cast<void*>(1);
      EXPECT_EQ(transformer->queryInterface(IZlibSettings::iid, &out), kNoInterface);
      EXPECT_EQ(out, nullptr);
      int32_t in = 1, outSize = 1;
      EXPECT_EQ(transformer->getBufferSizes(&in, &outSize), kResultOk);
      EXPECT_EQ(in, 16384);
      EXPECT_EQ(outSize, 16384);
    }
    EXPECT_EQ(CreateDataTransformer(variant.classId, 2), nullptr);
    EXPECT_EQ(CreateDataTransformer(variant.classId, -1), nullptr);
  }
}

TEST_P(BaseNTest, EncodesTheRfc4648Vectors) {
  static const struct {
    size_t variant;
    const char* data;
    const char* text;
  } cases[] = {
      {0, "", ""},
      {0, "f", "66"},
      {0, "fo", "666F"},
      {0, "foobar", "666F6F626172"},
      {1, "", ""},
      {1, "f", "MY======"},
      {1, "fo", "MZXQ===="},
      {1, "foo", "MZXW6==="},
      {1, "foob", "MZXW6YQ="},
      {1, "fooba", "MZXW6YTB"},
      {1, "foobar", "MZXW6YTBOI======"},
      {2, "", ""},
      {2, "f", "Zg=="},
      {2, "fo", "Zm8="},
      {2, "foo", "Zm9v"},
      {2, "foob", "Zm9vYg=="},
      {2, "fooba", "Zm9vYmE="},
      {2, "foobar", "Zm9vYmFy"},
      {2, "M", "TQ=="},  // the byte 4D alone: two characters and two padding characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kVariants[c.variant].name) + " " + c.data);
    Transformer encoder = make(*kVariants[c.variant].classId, kTransformEncode);
    EXPECT_EQ(runAll(encoder.get(), c.data, 64, 64), c.text);
    Transformer decoder = make(*kVariants[c.variant].classId, kTransformDecode);
    EXPECT_EQ(runAll(decoder.get(), c.text, 64, 64), c.data);
  }
}

TEST_P(BaseNTest, EncoderHoldsBackAPartialGroupUntilFinish) {
  Transformer encoder = make(kBase64TransformerClass, kTransformEncode);
  std::string output;
  Step step = call(encoder.get(), "\x01\x02\x03\x04", output, 64, false);
  EXPECT_EQ(step.result, kResultOk);
  EXPECT_EQ(step.consumed, 4);
  EXPECT_EQ(step.produced, 4);
  EXPECT_EQ(output.substr(0, 4), "AQID");
  step = call(encoder.get(), "", output, 64, true);
  EXPECT_EQ(step.produced, 4);
  EXPECT_EQ(output.substr(0, 4), "BA==");
  step = call(encoder.get(), "", output, 64, true);
  EXPECT_EQ(step.produced, 0);
}

TEST_P(BaseNTest, EncoderNeverWritesPastTheOutputSpace) {
  for (const Variant& variant : kVariants) {
    SCOPED_TRACE(variant.name);
    Transformer encoder = make(*variant.classId, kTransformEncode);
    std::string expected = referenceEncode(variant, "abcdefghij");
    // One byte less than a group: the call takes a group's input at most,
    // writes nothing and keeps the group for the next call.
    size_t group = groupCharacters(variant);
    std::string output;
    Step step = call(encoder.get(), "abcdefghij", output, group - 1, true);
    EXPECT_EQ(step.result, kResultOk);
    EXPECT_EQ(step.produced, 0);
    EXPECT_EQ(step.consumed, static_cast<int32_t>(groupBytes(variant)));
    EXPECT_EQ(output, std::string(group - 1, '#'));
    // Every output space of a group or more still gives the whole text.
    for (size_t space = group; space <= 2 * group + 1; ++space) {
      SCOPED_TRACE(space);
      Transformer fresh = make(*variant.classId, kTransformEncode);
      EXPECT_EQ(runAll(fresh.get(), "abcdefghij", 3, space), expected);
    }
  }
}

TEST_P(BaseNTest, RoundTripsInEverySplitOfInputAndOutput) {
  std::mt19937 random(7);
  for (const Variant& variant : kVariants) {
    for (size_t length : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 16, 31, 100}) {
      std::string data(length, '\0');
      for (char& c : data) c = static_cast<char>(random());
      std::string text = referenceEncode(variant, data);
      for (size_t inChunk : {1, 2, 3, 5, 7, 64}) {
        for (size_t outChunk : {1, 2, 3, 4, 5, 8, 9, 64}) {
          SCOPED_TRACE(std::string(variant.name) + " length " + std::to_string(length) + " in " +
                       std::to_string(inChunk) + " out " + std::to_string(outChunk));
          // The encoder needs room for a group; the decoder hands out bytes one by one.
          Transformer encoder = make(*variant.classId, kTransformEncode);
          ASSERT_EQ(runAll(encoder.get(), data, inChunk, std::max(outChunk, groupCharacters(variant))), text);
          Transformer decoder = make(*variant.classId, kTransformDecode);
          ASSERT_EQ(runAll(decoder.get(), text, inChunk, outChunk), data);
        }
      }
    }
  }
}

TEST_P(BaseNTest, WholeGroupsMoveInOneCall) {
  // A transform stream's 16 KiB blocks go through in one call each.
  std::string data(12288, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 3);
  Transformer encoder = make(kBase64TransformerClass, kTransformEncode);
  std::string text;
  Step step = call(encoder.get(), data, text, 16384, false);
  EXPECT_EQ(step.consumed, 12288);
  EXPECT_EQ(step.produced, 16384);
  EXPECT_EQ(text, referenceEncode(kVariants[2], data));
  Transformer decoder = make(kBase64TransformerClass, kTransformDecode);
  std::string decoded;
  step = call(decoder.get(), text, decoded, 12288, false);
  EXPECT_EQ(step.consumed, 16384);
  EXPECT_EQ(step.produced, 12288);
  EXPECT_EQ(decoded, data);
}

TEST_P(BaseNTest, DecoderSkipsWhiteSpaceAndFoldsCaseWhereTheAlphabetAllows) {
  static const struct {
    size_t variant;
    const char* text;
    const char* data;
  } cases[] = {
      {2, "Zm9v\r\nYmFy\r\n", "foobar"},      // MIME line breaks
      {2, " Z m\t9v Ym\nFy ", "foobar"},      // white space inside groups
      {2, "Zm9vYg==\n", "foob"},              // after the padding
      {2, "\n\n\n", ""},                      // nothing but white space
      {2, "zM9V", "\xcc\xcf\x55"},            // Base64 does not fold case
      {0, "666f6F62 6172", "foobar"},         // Base16 folds lower case
      {1, "mzxw6ytb\r\noi======", "foobar"},  // Base32 too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Transformer decoder = make(*kVariants[c.variant].classId, kTransformDecode);
    EXPECT_EQ(runAll(decoder.get(), c.text, 64, 64), c.data);
    Transformer split = make(*kVariants[c.variant].classId, kTransformDecode);
    EXPECT_EQ(runAll(split.get(), c.text, 1, 1), c.data);
  }
}

TEST_P(BaseNTest, DecoderFailsOnCharactersOutsideTheAlphabet) {
  static const struct {
    size_t variant;
    std::string_view text;
    int32_t consumed;  // up to the bad character
    const char* data;  // produced before it
  } cases[] = {
      {2, "Zm9v!mFy"sv, 4, "foo"},   {2, "Zm-v"sv, 2, ""},
      {2, "Zm9v\x80"sv, 4, "foo"},   {2, "Zm9vYmFy\0"sv, 8, "foobar"},  // NUL is not white space
      {2, "Zm9v_w=="sv, 4, "foo"},                                      // the URL-safe alphabet is another one
      {2, "Zm9v\vYmFy"sv, 4, "foo"},                                    // only CR, LF, tab and space are skipped
      {0, "66G6"sv, 2, "f"},         {1, "MZXW1==="sv, 4, ""},          // 1 is not in the Base32 alphabet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Transformer decoder = make(*kVariants[c.variant].classId, kTransformDecode);
    std::string output;
    Step step = call(decoder.get(), c.text, output, 64, true);
    EXPECT_EQ(step.result, kResultFalse);
    EXPECT_EQ(step.consumed, c.consumed);
    EXPECT_EQ(output.substr(0, static_cast<size_t>(step.produced)), c.data);
    // The failure sticks: nothing more is consumed or produced.
    Step again = call(decoder.get(), "Zm9v", output, 64, true);
    EXPECT_EQ(again.result, kResultFalse);
    EXPECT_EQ(again.consumed, 0);
    EXPECT_EQ(again.produced, 0);
  }
}

TEST_P(BaseNTest, DecoderDecodesAnUnpaddedLastGroupOnlyWithFinish) {
  static const struct {
    size_t variant;
    const char* text;
    const char* withoutFinish;
    const char* withFinish;
  } cases[] = {
      {2, "Zm9vYg", "foo", "foob"}, {2, "Zm9vYmE", "foo", "fooba"}, {2, "Zm9vYmE\n", "foo", "fooba"},
      {1, "MZXW6YQ", "", "foob"},   {1, "MZXQ", "", "fo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Transformer decoder = make(*kVariants[c.variant].classId, kTransformDecode);
    std::string output;
    Step step = call(decoder.get(), c.text, output, 64, false);
    EXPECT_EQ(step.result, kResultOk);
    EXPECT_EQ(step.consumed, static_cast<int32_t>(std::strlen(c.text)));
    EXPECT_EQ(output.substr(0, static_cast<size_t>(step.produced)), c.withoutFinish);
    std::string rest;
    step = call(decoder.get(), "", rest, 64, true);
    EXPECT_EQ(step.result, kResultOk);
    EXPECT_EQ(output.substr(0, std::strlen(c.withoutFinish)) + rest.substr(0, static_cast<size_t>(step.produced)),
              c.withFinish);
  }
}

TEST_P(BaseNTest, DecoderFailsOnAGroupThatCarriesNoWholeByte) {
  static const struct {
    size_t variant;
    const char* text;
  } cases[] = {
      {2, "Zm9vY"},                       // a lone last character: 6 bits
      {2, "Zm9vY==="},                    // padding after one character
      {2, "===="},     {1, "MZXW6YTBO"},  // 5 bits after a whole group
      {1, "M======="}, {0, "666"},        // half a byte at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Transformer decoder = make(*kVariants[c.variant].classId, kTransformDecode);
    tresult result = kResultOk;
    runAll(decoder.get(), c.text, 64, 64, &result);
    EXPECT_EQ(result, kResultFalse);
  }
}

TEST_P(BaseNTest, DecodedBytesWaitForOutputSpace) {
  // One byte of space per call hands a group's bytes out over successive
  // calls; the next group's characters are not consumed meanwhile.
  Transformer decoder = make(kBase64TransformerClass, kTransformDecode);
  std::string output;
  Step step = call(decoder.get(), "Zm9vYmFy", output, 1, false);
  EXPECT_EQ(step.consumed, 4);
  EXPECT_EQ(step.produced, 1);
  EXPECT_EQ(output, "f");
  step = call(decoder.get(), "YmFy", output, 1, false);
  EXPECT_EQ(step.consumed, 0);
  EXPECT_EQ(output, "o");
  step = call(decoder.get(), "YmFy", output, 2, false);
  EXPECT_EQ(step.consumed, 4);
  EXPECT_EQ(output, "ob");
}

TEST_P(BaseNTest, CountsAreAddedToTheCallersValues) {
  Transformer encoder = make(kBase16TransformerClass, kTransformEncode);
  std::string output(8, '#');
  const uint8_t input[] = {0xAB, 0xCD};
  TransformBuffers buffers{input, reinterpret_cast<uint8_t*>(output.data()), 2, 8, 0};
  int32_t consumed = 1, produced = 2;  // continues after the first byte, at output offset 2
  EXPECT_EQ(encoder->transform(&buffers, &consumed, &produced), kResultOk);
  EXPECT_EQ(consumed, 2);
  EXPECT_EQ(produced, 4);
  EXPECT_EQ(output, "##CD####");
}

// What one coder makes of `input` in one call with room to spare.
struct Coded {
  tresult result;
  int32_t consumed, produced;
  std::string output;
  bool operator==(const Coded&) const = default;
};

Coded codeOnce(int32_t mode, const std::string& input, bool finish) {
  Transformer coder = make(kBase64TransformerClass, mode);
  std::string output(2 * input.size() + 16, '#');
  TransformBuffers buffers = {};
  buffers.input = reinterpret_cast<const uint8_t*>(input.data());
  buffers.inputSize = static_cast<uint32_t>(input.size());
  buffers.output = reinterpret_cast<uint8_t*>(output.data());
  buffers.outputSize = static_cast<uint32_t>(output.size());
  buffers.finish = finish;
  Coded coded = {kResultOk, 0, 0, {}};
  coded.result = coder->transform(&buffers, &coded.consumed, &coded.produced);
  coded.output = output;  // all of it: bytes past `produced` must stay '#'
  return coded;
}

// Long inputs, which the vector blocks take: the path under test must give
// exactly what the scalar path gives, for encoding and for decoding text
// with padding, white space and bad bytes at random places (the blocks
// must hand those to the scalar loop), whole or cut short.
TEST_P(BaseNTest, Base64PathsAgreeWithTheScalarPath) {
  std::mt19937 random(21);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::string bytes(random() % 400, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    bool finish = round % 3 != 0;
    Coded encoded = codeOnce(kTransformEncode, bytes, finish);
    std::string text = encoded.output.substr(0, static_cast<size_t>(encoded.produced));
    if (round % 2 && !text.empty()) {
      static const char kIntruders[] = "= \n\r\t*\x80\xff-_";
      for (int k = random() % 3; k >= 0; --k) text[random() % text.size()] = kIntruders[random() % 11];
    }
    Coded decoded = codeOnce(kTransformDecode, text, finish);
    ryx::platform::setBase64Path(VectorPath::kScalar);
    Coded scalarEncoded = codeOnce(kTransformEncode, bytes, finish);
    Coded scalarDecoded = codeOnce(kTransformDecode, text, finish);
    ryx::platform::setBase64Path(GetParam());
    ASSERT_EQ(encoded, scalarEncoded);
    ASSERT_EQ(decoded, scalarDecoded);
    if (round % 2 == 0 && finish) {
      EXPECT_EQ(decoded.result, kResultOk);
      EXPECT_EQ(decoded.output.substr(0, static_cast<size_t>(decoded.produced)), bytes);
    }
  }
}

std::string pathName(const testing::TestParamInfo<VectorPath>& info) {
  static const char* const kNames[] = {"Scalar", "Ssse3", "Avx2"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Paths, BaseNTest, testing::Values(VectorPath::kScalar, VectorPath::kSsse3, VectorPath::kAvx2),
                         pathName);

}  // namespace
