// String operations whose subsystems are not built yet. Each answers
// kNotImplemented (or the "nothing" result of its kind) until it moves to
// the file that implements it.
#include "strings/unicode_string.h"

namespace ryx {

tresult UnicodeStringBase::getFloatValue(double& out) { out = 0; return kNotImplemented; }
tresult UnicodeStringBase::getIntValue(int64_t& out) { out = 0; return kNotImplemented; }
tresult UnicodeStringBase::getHexValue(int64_t& out) { out = 0; return kNotImplemented; }
int32_t UnicodeStringBase::scanFormat(IString*, Variant*, int32_t) { return 0; }
tresult UnicodeStringBase::appendIntValue(int64_t, int32_t) { return kNotImplemented; }
tresult UnicodeStringBase::appendHexValue(int64_t, int32_t) { return kNotImplemented; }
tresult UnicodeStringBase::appendFloatValue(double, int32_t) { return kNotImplemented; }
tresult UnicodeStringBase::appendFormat(IString*, const Variant*, int32_t) { return kNotImplemented; }

}  // namespace ryx
