// The empty values the dictionaries return for a missing entry: an empty
// String (holding the shared empty string) and an empty CString (no text,
// no object). Both are made while the library loads.
#ifndef RYXTEXT_COLLECTIONS_STATIC_VALUES_H_
#define RYXTEXT_COLLECTIONS_STATIC_VALUES_H_

#include <ryxtext/strings.h>

namespace ryx {

// Borrowed; valid until the library is unloaded. Thread-safe.
const String& emptyStringValue();
const CString& emptyCStringValue();

}  // namespace ryx

#endif  // RYXTEXT_COLLECTIONS_STATIC_VALUES_H_
