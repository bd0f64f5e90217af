#include "collections/static_values.h"

#include "core/process_wide.h"

namespace ryx {
namespace {

// Made at load, before any caller runs (or by a first use from another
// static initialiser, whichever comes first).
[[maybe_unused]] const bool madeAtLoad = (emptyStringValue(), emptyCStringValue(), true);

}  // namespace

const String& emptyStringValue() {
  // Holds a reference to the shared empty string until its teardown stage.
  static ProcessWide<String> value;
  return *value;
}

const CString& emptyCStringValue() {
  // Holds no object; ended with the String value all the same.
  static ProcessWide<CString> value;
  return *value;
}

}  // namespace ryx
