#include "collections/static_values.h"

#include <new>

#include "core/module.h"

namespace ryx {
namespace {

// Trivially destructible storage: the values are C++ objects with
// destructors, which the library keeps out of static destruction. The
// String value's reference is released by its teardown stage instead.
alignas(String) unsigned char stringStorage[sizeof(String)];
alignas(CString) unsigned char cStringStorage[sizeof(CString)];

void releaseStringValue() { std::launder(reinterpret_cast<String*>(stringStorage))->~String(); }

// Made at load, before any caller runs (and by a first use from another
// static initialiser, whichever comes first).
[[maybe_unused]] const bool madeAtLoad = (emptyStringValue(), emptyCStringValue(), true);

}  // namespace

const String& emptyStringValue() {
  // Thread-safe one-time construction; the pointer is trivially destructible.
  static String* const value = [] {
    String* made = new (stringStorage) String();
    module::registerTeardown(module::TeardownStage::kStaticValues, releaseStringValue);
    return made;
  }();
  return *value;
}

const CString& emptyCStringValue() {
  // Holds no object, so it needs no teardown.
  static CString* const value = new (cStringStorage) CString();
  return *value;
}

}  // namespace ryx
