// IWriterHandlerInternal: lets a reader recognise a handler of this
// library's writers and call the writer behind it directly, without making
// string objects and Variants of each name and value in between (the
// pattern of IStringInternal for strings).
#ifndef RYXTEXT_JSON_WRITER_INTERNAL_H_
#define RYXTEXT_JSON_WRITER_INTERNAL_H_

#include <ryxtext/json.h>

#include "core/object.h"
#include "json/attribute_handler.h"

namespace ryx {

// Not in the public headers: only the library's own handlers answer it.
// Thread safety: as the handler.
struct IWriterHandlerInternal : IUnknown {
  // The writer that the handler's operations feed, borrowed: valid while
  // the handler lives. It takes UTF-8 that is well-formed.
  virtual AttributeHandler* getWriter() = 0;

  static constexpr UID iid = {0xF4D70337, 0x26F1, 0x454B, {0x8F, 0x11, 0x4C, 0x39, 0xAC, 0x25, 0x76, 0x60}};
};

// Handed out borrowed, as IStringInternal is: queryInterface adds no reference.
template <>
inline constexpr bool kQueryAddsReference<IWriterHandlerInternal> = false;

}  // namespace ryx

#endif  // RYXTEXT_JSON_WRITER_INTERNAL_H_
