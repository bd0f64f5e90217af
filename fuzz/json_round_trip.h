// What the JSON and UBJSON fuzz targets share: a parse into an event log
// (tests/support/attribute_recorder.h), a conversion through the library's
// own writers, and the invariants between them.
#ifndef RYXTEXT_FUZZ_JSON_ROUND_TRIP_H_
#define RYXTEXT_FUZZ_JSON_ROUND_TRIP_H_

#include <ryxtext/json.h>

#include <string>

#include "fuzz_support.h"
#include "support/attribute_recorder.h"
#include "support/memory_stream.h"

namespace fuzz {

using Reader = tresult (*)(IStream*, IAttributeHandler*);
using Writer = IAttributeHandler* (*)(IStream*, int32_t);

struct Events {
  tresult result;
  std::string log;
  bool balanced;  // every end call closed the innermost container, by kind and name
  size_t open;    // containers left open
};

// Reads `bytes` with `reader`, the stream handing out at most `chunk`
// bytes per read (0: all).
inline Events read(Reader reader, const std::string& bytes, int32_t chunk = 0) {
  testing_support::MemoryStream* stream = testing_support::MemoryStream::create(bytes);
  stream->setMaxChunk(chunk);
  auto* recorder = new testing_support::AttributeRecorder;
  tresult result = reader(stream, recorder);
  Events events{result, recorder->log(), recorder->balanced(), recorder->depth()};
  FUZZ_CHECK(stream->references() == 1);
  recorder->release();
  stream->release();
  return events;
}

// What `bytes` read by `reader` become through the writer's own handler.
inline std::string convert(Reader reader, const std::string& bytes, Writer writer, int32_t flags) {
  testing_support::MemoryStream* in = testing_support::MemoryStream::create(bytes);
  testing_support::MemoryStream* out = testing_support::MemoryStream::create();
  IAttributeHandler* handler = writer(out, flags);
  FUZZ_CHECK(handler);
  FUZZ_CHECK(reader(in, handler) == kResultOk);
  handler->release();
  FUZZ_CHECK(out->references() == 1);
  std::string written = out->bytes();
  in->release();
  out->release();
  return written;
}

// The log with every non-finite float as null, as JSON text writes it.
inline std::string asJsonKeepsIt(const std::string& log) {
  std::string result;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find(' ', at);
    if (end == std::string::npos) end = log.size();
    std::string token = log.substr(at, end - at);
    size_t equals = token.find('=');
    if (equals != std::string::npos && token.compare(equals + 1, 1, "f") == 0) {
      std::string number = token.substr(equals + 2);
      if (number == "inf" || number == "-inf" || number == "nan" || number == "-nan")
        token = token.substr(0, equals + 1) + "null";
    }
    if (!result.empty()) result += ' ';
    result += token;
    at = end + 1;
  }
  return result;
}

}  // namespace fuzz

#endif  // RYXTEXT_FUZZ_JSON_ROUND_TRIP_H_
