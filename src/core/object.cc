/*
 * Ends an interface query with the object's base pointer or null.
 */
#include "core/object.h"

namespace ryx {

tresult Object::queryInterface(const UID& iid, void** out) {
  if (!out) return kInvalidArgument;
  if (iid == IUnknown::iid) {
    *out = static_cast<IUnknown*>(this);
    // The caller owns this reference and must release it.
    retain();
    return kResultOk;
  }
  *out = nullptr;
  return kNoInterface;
}

}  // namespace ryx
