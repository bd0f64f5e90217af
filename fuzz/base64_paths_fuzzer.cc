// The Base64 coder on every path the processor has (scalar, SSSE3, AVX2):
// each vector path must give exactly the scalar path's result. Input: one
// byte for the input chunk size, one for the output room per call, then
// bytes that are both encoded and decoded as text.
// Invariants: for encoding and for decoding, in the chosen chunking, every
// path returns the same result codes, counts and output bytes as the scalar
// path, and writes nothing past the bytes it reports.
#include <ryxtext/transform.h>

#include <string>

#include "fuzz_support.h"
#include "platform/base64_vector.h"

namespace {

using ryx::platform::VectorPath;

// Everything a coder did with the input in the given chunking.
struct Run {
  std::string output;
  std::string log;  // per call: result, consumed, produced
};

Run code(int32_t mode, const std::string& input, size_t chunk, size_t room) {
  Run run;
  IDataTransformer* coder = CreateDataTransformer(&kBase64TransformerClass, mode);
  FUZZ_CHECK(coder != nullptr);
  FUZZ_CHECK(coder->open(16384, 16384) == kResultOk);
  size_t at = 0;
  for (int calls = 0; calls < 100000; ++calls) {
    size_t take = input.size() - at < chunk ? input.size() - at : chunk;
    std::string space(room + 8, '#');
    TransformBuffers buffers = {};
    buffers.input = reinterpret_cast<const uint8_t*>(input.data() + at);
    buffers.inputSize = static_cast<uint32_t>(take);
    buffers.output = reinterpret_cast<uint8_t*>(space.data());
    buffers.outputSize = static_cast<uint32_t>(room);
    buffers.finish = at + take == input.size();
    int32_t consumed = 0, produced = 0;
    tresult result = coder->transform(&buffers, &consumed, &produced);
    FUZZ_CHECK(consumed >= 0 && static_cast<size_t>(consumed) <= take);
    FUZZ_CHECK(produced >= 0 && static_cast<size_t>(produced) <= room);
    FUZZ_CHECK(space.find_first_not_of('#', static_cast<size_t>(produced)) == std::string::npos);
    run.output.append(space, 0, static_cast<size_t>(produced));
    run.log += std::to_string(result) + " " + std::to_string(consumed) + " " + std::to_string(produced) + ";";
    at += static_cast<size_t>(consumed);
    if (result != kResultOk || (buffers.finish && consumed == 0 && produced == 0)) break;
  }
  coder->release();
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader reader(data, size);
  size_t chunk = 1 + reader.byte() % 64 * 8;
  size_t room = 1 + reader.byte() % 64 * 12;
  std::string input(reinterpret_cast<const char*>(data) + (size < 2 ? size : 2), size < 2 ? 0 : size - 2);
  VectorPath best = ryx::platform::base64Path();
  FUZZ_CHECK(ryx::platform::setBase64Path(VectorPath::kScalar));
  Run encoded = code(kTransformEncode, input, chunk, room);
  Run decoded = code(kTransformDecode, input, chunk, room);
  for (VectorPath path : {VectorPath::kSsse3, VectorPath::kAvx2}) {
    if (!ryx::platform::setBase64Path(path)) continue;
    Run pathEncoded = code(kTransformEncode, input, chunk, room);
    Run pathDecoded = code(kTransformDecode, input, chunk, room);
    FUZZ_CHECK(pathEncoded.output == encoded.output && pathEncoded.log == encoded.log);
    FUZZ_CHECK(pathDecoded.output == decoded.output && pathDecoded.log == decoded.log);
  }
  ryx::platform::setBase64Path(best);
  return 0;
}
