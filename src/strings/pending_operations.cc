// String operations whose subsystems are not built yet. Each answers
// kNotImplemented (or the "nothing" result of its kind) until it moves to
// the file that implements it.
#include "strings/unicode_string.h"

namespace ryx {

IStringTokenizer* UnicodeStringBase::tokenize(IString*, int32_t) { return nullptr; }
uint32_t UnicodeStringBase::getHashCode() { return 0; }
void UnicodeStringBase::foldToAscii() {}

tresult UnicodeStringBase::getFloatValue(double& out) { out = 0; return kNotImplemented; }
tresult UnicodeStringBase::getIntValue(int64_t& out) { out = 0; return kNotImplemented; }
tresult UnicodeStringBase::getHexValue(int64_t& out) { out = 0; return kNotImplemented; }
int32_t UnicodeStringBase::scanFormat(IString*, Variant*, int32_t) { return 0; }
tresult UnicodeStringBase::appendIntValue(int64_t, int32_t) { return kNotImplemented; }
tresult UnicodeStringBase::appendHexValue(int64_t, int32_t) { return kNotImplemented; }
tresult UnicodeStringBase::appendFloatValue(double, int32_t) { return kNotImplemented; }
tresult UnicodeStringBase::appendFormat(IString*, const Variant*, int32_t) { return kNotImplemented; }

tresult UnicodeString::copyTo(char16_t*, int32_t) { return kNotImplemented; }
tresult UnicodeString::toCString(TextEncoding, char*, int32_t) { return kNotImplemented; }
tresult UnicodeString::toPascalString(TextEncoding, uint8_t*, int32_t) { return kNotImplemented; }
int32_t UnicodeString::compare(IString*, int32_t) { return -2; }
int32_t UnicodeString::compareChars(const char16_t*, int32_t) { return -2; }
int32_t UnicodeString::indexOf(IString*, int32_t) { return -1; }
IString* UnicodeString::substring(int32_t, int32_t) { return nullptr; }
tresult UnicodeString::appendCString(TextEncoding, const char*, int32_t) { return kNotImplemented; }
tresult UnicodeString::appendPascalString(TextEncoding, const uint8_t*) { return kNotImplemented; }
tresult UnicodeString::append(const char16_t*, int32_t) { return kNotImplemented; }
tresult UnicodeString::appendString(IString*) { return kNotImplemented; }
tresult UnicodeString::appendRepeated(IString*, int32_t) { return kNotImplemented; }
tresult UnicodeString::insert(int32_t, IString*) { return kNotImplemented; }
tresult UnicodeString::remove(int32_t, int32_t) { return kNotImplemented; }
tresult UnicodeString::truncate(int32_t) { return kNotImplemented; }
void UnicodeString::trimWhitespace() {}
void UnicodeString::toUppercase() {}
void UnicodeString::toLowercase() {}
void UnicodeString::capitalize() {}
int32_t UnicodeString::replace(IString*, IString*, int32_t) { return 0; }

PlatformString PlatformUnicodeString::toPlatformString() { return nullptr; }
void PlatformUnicodeString::freePlatformString(PlatformString) {}
tresult PlatformUnicodeString::appendPlatformString(const wchar_t*) { return kNotImplemented; }

}  // namespace ryx
