// The shared empty string behind GetEmptyString: one string object without
// text, made during load (below). The module's reference is a process-wide
// RefPtr, dropped by the first teardown stage; the object itself lives on
// the heap while other references (String values) remain. Callers never
// change it: a String value clones before any change.
#include "core/process_wide.h"
#include "strings/unicode_string.h"

namespace ryx {
namespace {

using EmptyReference = RefPtr<PlatformUnicodeString>;

// Refused when the string cannot be allocated: the next use tries again.
bool makeEmptyString(void* storage) {
  PlatformUnicodeString* string = PlatformUnicodeString::create();
  if (!string) return false;
  ::new (storage) EmptyReference(EmptyReference::adopt(string));
  return true;
}

EmptyReference* emptyString() {
  static ProcessWide<EmptyReference> reference(makeEmptyString, module::TeardownStage::kEmptyString);
  return reference.get();
}

// At load, so that it exists before any caller can run.
[[maybe_unused]] const bool madeAtLoad = emptyString() != nullptr;

}  // namespace
}  // namespace ryx

RYXTEXT_API IString* GetEmptyString() {
  ryx::EmptyReference* reference = ryx::emptyString();
  return reference ? reference->get() : nullptr;
}
