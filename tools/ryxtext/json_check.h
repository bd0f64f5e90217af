// The strict check of `ryxtext json check`: RFC 8259 JSON text, streamed.
#ifndef RYXTEXT_TOOL_JSON_CHECK_H_
#define RYXTEXT_TOOL_JSON_CHECK_H_

#include <cstdint>
#include <string>

#include "json_input.h"

namespace tool {

// Where and why a check failed.
struct JsonProblem {
  int64_t offset = -1;  // -1: no problem
  std::string why;
};

// Reads one JSON text from `input` as RFC 8259 defines it: any value at the
// top (a scalar too), white space around it and nothing else; no leading
// zeros, a fraction and an exponent with digits, only the RFC's escapes, no
// raw control characters and only well-formed UTF-8 in strings. Containers
// nest at most `maxDepth` deep. Numbers beyond the double range are JSON
// text (the RFC leaves their range to the reader).
JsonProblem checkStrictJson(JsonInput& input, int32_t maxDepth);

// The message for a byte that does not continue a document ("unexpected
// character 'x'", "unexpected byte 0x01", "unexpected zero byte").
std::string unexpectedByte(int byte);

}  // namespace tool

#endif  // RYXTEXT_TOOL_JSON_CHECK_H_
