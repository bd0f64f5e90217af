// UBJsonParse. Input: the document's bytes.
// Invariants:
// - the end calls close the open containers in order, and a success closes
//   them all; nothing after the document is read;
// - a document that reads, converted by UBJsonWrite with 64-bit floats and
//   read again, gives the same events exactly, and converted again the
//   same bytes; converted by JsonStringify and read with JsonParse, the
//   same events (non-finite floats as null).
#include <ryxtext/json.h>

#include "json_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz::Events events = fuzz::read(UBJsonParse, bytes);
  FUZZ_CHECK(events.balanced);
  FUZZ_CHECK(events.result != kResultOk || events.open == 0);
  FUZZ_CHECK(events.result == kResultOk || events.result == kResultFailed);
  if (events.result != kResultOk) return 0;

  std::string binary = fuzz::convert(UBJsonParse, bytes, UBJsonWrite, kJsonDoublePrecision);
  fuzz::Events again = fuzz::read(UBJsonParse, binary);
  FUZZ_CHECK(again.result == kResultOk);
  FUZZ_CHECK(again.log == events.log);
  FUZZ_CHECK(fuzz::convert(UBJsonParse, binary, UBJsonWrite, kJsonDoublePrecision) == binary);
  // Bytes after the document do not change what is read.
  FUZZ_CHECK(fuzz::read(UBJsonParse, binary + "garbage").log == events.log);

  std::string text = fuzz::convert(UBJsonParse, bytes, JsonStringify, kJsonCompact);
  fuzz::Events fromText = fuzz::read(JsonParse, text);
  FUZZ_CHECK(fromText.result == kResultOk);
  FUZZ_CHECK(fromText.log == fuzz::asJsonKeepsIt(events.log));
  return 0;
}
