// The Base16, Base32 and Base64 decoders of CreateDataTransformer, directly
// and through a reading and a writing transform stream. Input: one byte
// choosing the variant, then text to decode (which is also taken as bytes
// to encode).
// Invariants:
// - decoding the text gives the output of an independent reference decoder
//   (white space skipped, lower case folded for Base16 and Base32, "="
//   padding, a failure at a character outside the alphabet or a group that
//   carries no whole byte, with the bytes of the groups before it), by all
//   three ways and in any chunking; a failure is sticky (a reading stream
//   returns -1 after it); a source that fails part way reads as the input
//   it handed out;
// - encoding the bytes gives whole padded groups of the alphabet, and
//   decoding that (with white space put in, lower-cased where folded) gives
//   the bytes back.
#include "fuzz_support.h"
#include "transform_driver.h"

namespace {

struct Variant {
  const UID* classId;
  int bits, bytes, characters;
  const char* alphabet;
};

const Variant kVariants[] = {
    {&kBase16TransformerClass, 4, 1, 2, "0123456789ABCDEF"},
    {&kBase32TransformerClass, 5, 5, 8, "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"},
    {&kBase64TransformerClass, 6, 3, 4, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"},
};

constexpr int kPad = -2;
constexpr int kSpace = -3;
constexpr int kBad = -1;

int classify(const Variant& v, unsigned char c) {
  if (c == '\r' || c == '\n' || c == '\t' || c == ' ') return kSpace;
  if (c == '=') return kPad;
  if (v.bits < 6 && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
  for (int i = 0; v.alphabet[i]; ++i)
    if (static_cast<unsigned char>(v.alphabet[i]) == c) return i;
  return kBad;
}

fuzz::TransformRun referenceDecode(const Variant& v, const std::string& text) {
  fuzz::TransformRun run;
  std::vector<int> group;
  auto flush = [&]() {
    size_t data = 0;
    while (data < group.size() && group[data] != kPad) ++data;
    while (group.size() < static_cast<size_t>(v.characters)) group.push_back(kPad);
    int count = data == static_cast<size_t>(v.characters) ? v.bytes : v.bits * static_cast<int>(data) / 8;
    uint64_t value = 0;
    for (int c : group) value = value << v.bits | static_cast<uint64_t>(c < 0 ? 0 : c);
    group.clear();
    if (count == 0) return false;
    for (int j = 0; j < count; ++j) run.output.push_back(static_cast<char>(value >> ((v.bytes - 1 - j) * 8)));
    return true;
  };
  for (unsigned char c : text) {
    int k = classify(v, c);
    if (k == kSpace) continue;
    if (k == kBad) {
      run.failed = true;
      return run;
    }
    group.push_back(k);
    if (group.size() == static_cast<size_t>(v.characters) && !flush()) {
      run.failed = true;
      return run;
    }
  }
  if (!group.empty() && !flush()) run.failed = true;
  return run;
}

std::string referenceEncode(const Variant& v, const std::string& bytes) {
  std::string text;
  for (size_t at = 0; at < bytes.size(); at += static_cast<size_t>(v.bytes)) {
    size_t n = bytes.size() - at < static_cast<size_t>(v.bytes) ? bytes.size() - at : static_cast<size_t>(v.bytes);
    uint64_t value = 0;
    for (int j = 0; j < v.bytes; ++j)
      value = value << 8 | (static_cast<size_t>(j) < n ? static_cast<uint8_t>(bytes[at + j]) : 0);
    for (int k = 0; k < v.characters; ++k) {
      bool data = k * v.bits < static_cast<int>(8 * n);
      text.push_back(data ? v.alphabet[(value >> ((v.characters - 1 - k) * v.bits)) & ((1u << v.bits) - 1)] : '=');
    }
  }
  return text;
}

IDataTransformer* create(const Variant& v, int32_t mode) {
  IDataTransformer* transformer = CreateDataTransformer(v.classId, mode);
  FUZZ_CHECK(transformer);
  return transformer;
}

void checkDecoding(const Variant& v, const std::string& text, fuzz::Generator& generator) {
  fuzz::TransformRun expected = referenceDecode(v, text);
  const size_t limit = text.size() + 16;

  IDataTransformer* decoder = create(v, kTransformDecode);
  fuzz::TransformRun direct = fuzz::transformDirect(decoder, text, generator, limit);
  FUZZ_CHECK(direct.output == expected.output);
  FUZZ_CHECK(direct.failed == expected.failed);
  if (direct.failed) {
    // Sticky: a later call fails and touches nothing.
    uint8_t out[8] = {0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
    TransformBuffers buffers = {reinterpret_cast<const uint8_t*>("QUJD"), out, 4, 8, 1};
    int32_t consumed = 0, produced = 0;
    FUZZ_CHECK(decoder->transform(&buffers, &consumed, &produced) == kResultFalse);
    FUZZ_CHECK(consumed == 0 && produced == 0 && out[0] == 0xA5);
  }
  decoder->release();

  // Through a reading stream, which ends with -1 exactly when decoding fails.
  bool failed = false;
  decoder = create(v, kTransformDecode);
  FUZZ_CHECK(fuzz::readThrough(decoder, text, generator, limit, -1, &failed) == expected.output);
  FUZZ_CHECK(failed == expected.failed);
  decoder->release();

  // A source that fails part way: what it handed out is the whole input.
  size_t cut = generator.below(static_cast<uint32_t>(text.size()) + 1);
  fuzz::TransformRun partial = referenceDecode(v, text.substr(0, cut));
  decoder = create(v, kTransformDecode);
  FUZZ_CHECK(fuzz::readThrough(decoder, text, generator, limit, static_cast<int64_t>(cut), &failed) == partial.output);
  FUZZ_CHECK(failed == partial.failed);
  decoder->release();

  decoder = create(v, kTransformDecode);
  bool shortWrite = false;
  tresult flushed = kResultOk;
  FUZZ_CHECK(fuzz::writeThrough(decoder, text, generator, &shortWrite, &flushed) == expected.output);
  if (shortWrite) FUZZ_CHECK(expected.failed);
  FUZZ_CHECK((flushed == kResultOk) == !expected.failed);
  decoder->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader reader(data, size);
  const Variant& v = kVariants[reader.below(3)];
  std::string input = reader.rest();
  fuzz::Generator generator(fuzz::hashBytes(data, size));

  checkDecoding(v, input, generator);

  // Encode, then decode the encoding with white space and case changes.
  IDataTransformer* encoder = create(v, kTransformEncode);
  fuzz::TransformRun encoded = fuzz::transformDirect(encoder, input, generator, 4 * input.size() + 16);
  encoder->release();
  FUZZ_CHECK(!encoded.failed);
  FUZZ_CHECK(encoded.output == referenceEncode(v, input));
  encoder = create(v, kTransformEncode);
  bool shortWrite = false;
  tresult flushed = kResultFalse;
  FUZZ_CHECK(fuzz::writeThrough(encoder, input, generator, &shortWrite, &flushed) == encoded.output);
  FUZZ_CHECK(!shortWrite && flushed == kResultOk);
  encoder->release();

  std::string text;
  for (char c : encoded.output) {
    if (generator.below(8) == 0) text.push_back(" \r\n\t"[generator.below(4)]);
    text.push_back(v.bits < 6 && c >= 'A' && c <= 'Z' && generator.below(2) ? static_cast<char>(c - 'A' + 'a') : c);
  }
  fuzz::TransformRun decoded = referenceDecode(v, text);
  FUZZ_CHECK(!decoded.failed && decoded.output == input);
  checkDecoding(v, text, generator);
  return 0;
}
