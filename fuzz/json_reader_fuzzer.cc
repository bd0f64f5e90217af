// JsonParse. Input: the document's bytes.
// Invariants:
// - the events and the result are the same whatever the stream's chunking;
// - the end calls close the open containers in order, and a success closes
//   them all;
// - a document that reads, converted by JsonStringify (laid out or compact)
//   and read again, gives the same events (non-finite floats as null); by
//   UBJsonWrite with 64-bit floats and read with UBJsonParse, the same
//   events exactly; converted twice, the same text as once.
#include <ryxtext/json.h>

#include "json_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz::Events whole = fuzz::read(JsonParse, bytes);
  fuzz::Generator generator(fuzz::hashBytes(data, size));
  fuzz::Events chunked = fuzz::read(JsonParse, bytes, static_cast<int32_t>(fuzz::chunkLength(generator)));
  FUZZ_CHECK(chunked.result == whole.result);
  FUZZ_CHECK(chunked.log == whole.log);
  FUZZ_CHECK(whole.balanced);
  FUZZ_CHECK(whole.result != kResultOk || whole.open == 0);
  FUZZ_CHECK(whole.result == kResultOk || whole.result == kResultFailed);
  if (whole.result != kResultOk) return 0;

  for (int32_t flags : {0, kJsonCompact}) {
    std::string text = fuzz::convert(JsonParse, bytes, JsonStringify, flags);
    fuzz::Events again = fuzz::read(JsonParse, text);
    FUZZ_CHECK(again.result == kResultOk);
    FUZZ_CHECK(again.log == fuzz::asJsonKeepsIt(whole.log));
    FUZZ_CHECK(fuzz::convert(JsonParse, text, JsonStringify, flags) == text);
  }
  std::string binary = fuzz::convert(JsonParse, bytes, UBJsonWrite, kJsonDoublePrecision);
  fuzz::Events fromBinary = fuzz::read(UBJsonParse, binary);
  FUZZ_CHECK(fromBinary.result == kResultOk);
  FUZZ_CHECK(fromBinary.log == whole.log);
  return 0;
}
