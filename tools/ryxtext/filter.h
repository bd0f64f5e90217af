// The byte filters' common run: a FILE through a library transformer to
// standard output, block by block, never holding the input whole.
#ifndef RYXTEXT_TOOL_FILTER_H_
#define RYXTEXT_TOOL_FILTER_H_

#include <ryxtext/transform.h>

#include "held.h"
#include "input_file.h"

namespace tool {

// What to say when a filter run ends early.
struct FilterTexts {
  const char* rejected;    // the transformer stopped taking input
  const char* unfinished;  // its end could not be reached with the input given
};

// How the output is laid out.
struct FilterLayout {
  bool text = false;  // text output: it ends in a newline unless empty
  int64_t wrap = 0;   // text output: a newline after every `wrap` characters (0: one line)
};

// Passes the input through `transformer` to standard output.
int runFilter(Held<IDataTransformer> transformer, InputFile& input, const FilterTexts& texts,
              const FilterLayout& layout = {});

}  // namespace tool

#endif  // RYXTEXT_TOOL_FILTER_H_
