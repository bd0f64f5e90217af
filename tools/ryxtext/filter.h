// The byte filters' common run: a FILE through a library transformer to
// standard output, block by block, never holding the input whole.
#ifndef RYXTEXT_TOOL_FILTER_H_
#define RYXTEXT_TOOL_FILTER_H_

#include <ryxtext/transform.h>

#include <memory>

#include "input_file.h"

namespace tool {

template <class T>
struct Releaser {
  void operator()(T* object) const {
    if (object) object->release();
  }
};
// One reference to a library object, released with the holder.
template <class T>
using Held = std::unique_ptr<T, Releaser<T>>;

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
