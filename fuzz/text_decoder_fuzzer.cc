// The text decoders of createTextDecoder (UTF-8, UTF-16 LE and BE, byte by
// byte). Input: one byte choosing the encoding, then the bytes to decode.
// Invariants:
// - every transform call returns kResultOk, consumes at most its input,
//   produces whole code points within outputSize and writes nothing past it;
// - decoding in arbitrary input and output chunks gives the same code points
//   as one call, and both equal an independent reference decoder of the
//   documented grammar (Unicode's well-formed UTF-8, one U+FFFD per maximal
//   malformed subpart, a trailing incomplete sequence one U+FFFD once
//   finish is set);
// - decodeChar agrees with the reference of its wider grammar on the first
//   character;
// - input without malformed parts encodes back to the same bytes.
#include <string.h>

#include "codecs/text_decoder.h"
#include "codecs/text_encoding.h"
#include "fuzz_support.h"
#include "reference_decoders.h"

namespace {

using fuzz::Decoded;

std::vector<uint32_t> toCodePoints(const std::vector<uint8_t>& bytes) {
  FUZZ_CHECK(bytes.size() % 4 == 0);
  std::vector<uint32_t> result(bytes.size() / 4);
  if (!result.empty()) memcpy(result.data(), bytes.data(), bytes.size());
  return result;
}

// Decodes `input` fed in chunks into output chunks, both sized by the
// generator; checks the per-call contract on the way.
std::vector<uint32_t> decodeInChunks(IDataTransformer* decoder, const std::string& input, fuzz::Generator& generator) {
  std::vector<uint8_t> out;
  std::string pending;
  size_t fed = 0;
  std::vector<uint8_t> room;
  bool stalled = false;
  for (int calls = 0;; ++calls) {
    FUZZ_CHECK(calls < 10 * static_cast<int>(input.size()) + 100);
    bool finish = fed == input.size();
    uint32_t space = fuzz::chunkLength(generator);
    if (stalled && space < 4) space = 4;
    room.assign(space + 16, 0xA5);  // 16 guard bytes after the space offered
    TransformBuffers buffers = {reinterpret_cast<const uint8_t*>(pending.data()), room.data(),
                                static_cast<uint32_t>(pending.size()), space, static_cast<uint8_t>(finish)};
    int32_t consumed = 0, produced = 0;
    FUZZ_CHECK(decoder->transform(&buffers, &consumed, &produced) == kResultOk);
    FUZZ_CHECK(consumed >= 0 && static_cast<size_t>(consumed) <= pending.size());
    FUZZ_CHECK(produced >= 0 && static_cast<uint32_t>(produced) <= space && produced % 4 == 0);
    for (uint32_t k = space; k < space + 16; ++k) FUZZ_CHECK(room[k] == 0xA5);
    out.insert(out.end(), room.begin(), room.begin() + produced);
    pending.erase(0, static_cast<size_t>(consumed));
    if (finish && pending.empty()) break;
    stalled = consumed == 0 && produced == 0;
    if (stalled) {
      if (!finish) {
        size_t n = fuzz::chunkLength(generator);
        if (n > input.size() - fed) n = input.size() - fed;
        pending.append(input, fed, n);
        fed += n;
      } else {
        // With finish set and room for a code point, all input must go.
        FUZZ_CHECK(space < 4);
      }
    }
  }
  return toCodePoints(out);
}

std::vector<uint32_t> decodeAtOnce(IDataTransformer* decoder, const std::string& input) {
  std::vector<uint8_t> out(4 * input.size() + 4);
  TransformBuffers buffers = {reinterpret_cast<const uint8_t*>(input.data()), out.data(),
                              static_cast<uint32_t>(input.size()), static_cast<uint32_t>(out.size()), 1};
  int32_t consumed = 0, produced = 0;
  FUZZ_CHECK(decoder->transform(&buffers, &consumed, &produced) == kResultOk);
  FUZZ_CHECK(static_cast<size_t>(consumed) == input.size());
  out.resize(static_cast<size_t>(produced));
  return toCodePoints(out);
}

std::string encodeAll(TextEncoding encoding, const std::vector<uint32_t>& codePoints) {
  IDataTransformer* encoder = ryx::createTextEncoder(encoding);
  FUZZ_CHECK(encoder);
  std::vector<uint8_t> out(6 * codePoints.size() + 6);
  TransformBuffers buffers = {reinterpret_cast<const uint8_t*>(codePoints.data()), out.data(),
                              static_cast<uint32_t>(4 * codePoints.size()), static_cast<uint32_t>(out.size()), 1};
  int32_t consumed = 0, produced = 0;
  FUZZ_CHECK(encoder->transform(&buffers, &consumed, &produced) == kResultOk);
  FUZZ_CHECK(static_cast<size_t>(consumed) == 4 * codePoints.size());
  encoder->release();
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(produced));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader reader(data, size);
  static const TextEncoding kEncodings[] = {kEncodingUtf8,   kEncodingUtf16LE, kEncodingUtf16BE,
                                            kEncodingLatin1, kEncodingAscii,   kEncodingShiftJis};
  TextEncoding encoding = kEncodings[reader.below(sizeof kEncodings / sizeof kEncodings[0])];
  std::string input = reader.rest();
  fuzz::Generator generator(fuzz::hashBytes(data, size));

  Decoded expected = encoding == kEncodingUtf8      ? fuzz::referenceUtf8(input)
                     : encoding == kEncodingUtf16LE ? fuzz::referenceUtf16(input, false)
                     : encoding == kEncodingUtf16BE ? fuzz::referenceUtf16(input, true)
                                                    : fuzz::referenceBytes(input);

  IDataTransformer* decoder = ryx::createTextDecoder(encoding);
  FUZZ_CHECK(decoder);
  FUZZ_CHECK(decodeAtOnce(decoder, input) == expected.codePoints);
  FUZZ_CHECK(decodeInChunks(decoder, input, generator) == expected.codePoints);

  // decodeChar: the first character alone, complete or not.
  auto* textDecoder = static_cast<ryx::TextDecoder*>(decoder);
  uint32_t codePoint = 0x12345678;
  int32_t used = textDecoder->decodeChar(&codePoint, reinterpret_cast<const uint8_t*>(input.data()),
                                         static_cast<int32_t>(input.size()));
  // decodeChar reads its own wider grammar.
  Decoded first = encoding == kEncodingUtf8 ? fuzz::referenceUtf8(input, false) : expected;
  if (first.firstLength > 0) {
    FUZZ_CHECK(used == first.firstLength);
    FUZZ_CHECK(codePoint == first.codePoints[0]);
  } else {
    FUZZ_CHECK(used <= 0);
    FUZZ_CHECK(codePoint == 0x12345678);
  }
  decoder->release();

  // Round trip: well-formed input encodes back to itself (Latin-1 for the
  // byte decoders, whose code points are the bytes).
  if (!expected.malformed) {
    bool utf = encoding == kEncodingUtf8 || encoding == kEncodingUtf16LE || encoding == kEncodingUtf16BE;
    FUZZ_CHECK(encodeAll(utf ? encoding : kEncodingLatin1, expected.codePoints) == input);
  }
  return 0;
}
