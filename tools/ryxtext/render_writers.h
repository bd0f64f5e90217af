// The renderers of ryxtext render: a checked document written through the
// library's document writers, one renderer a format.
#ifndef RYXTEXT_TOOL_RENDER_WRITERS_H_
#define RYXTEXT_TOOL_RENDER_WRITERS_H_

#include <ryxtext/core.h>

#include <string>

#include "render_document.h"
#include "render_format_check.h"

namespace tool {
namespace render {

// Writes `document` to `stream` as `format` in `encoding`; everything has
// reached the stream when it returns (the writer's last reference is
// gone). False with `error` set at the first failure.
bool renderDocument(const Document& document, Format format, IStream* stream, const EncodingName& encoding,
                    std::string& error);

}  // namespace render
}  // namespace tool

#endif  // RYXTEXT_TOOL_RENDER_WRITERS_H_
