// Strings for the tests: a library string object or a String value made
// from a literal, and the text of either as a std::u16string to compare.
#ifndef RYXTEXT_TESTS_SUPPORT_STRING_VALUES_H_
#define RYXTEXT_TESTS_SUPPORT_STRING_VALUES_H_

#include <gtest/gtest.h>

#include <string>

#include "core/ref_ptr.h"
#include "strings/unicode_string.h"

namespace testing_support {

// A new string holding `text` (null: never assigned, its chars null); a
// failed creation or assignment fails the calling test. The one way the
// tests make a string object; makeUnicodeString keeps the class for tests
// of its own operations.
inline ryx::RefPtr<ryx::PlatformUnicodeString> makeUnicodeString(const char16_t* text) {
  ryx::PlatformUnicodeString* string = ryx::PlatformUnicodeString::create();
  EXPECT_NE(string, nullptr);
  if (string && text) {
    EXPECT_EQ(string->assign(text, -1), kResultOk);
  }
  return ryx::RefPtr<ryx::PlatformUnicodeString>::adopt(string);
}
inline ryx::RefPtr<IString> makeString(const char16_t* text) {
  return ryx::RefPtr<IString>::adopt(makeUnicodeString(text).detach());
}

// The text behind the string's character pointer; empty when that is null.
inline std::u16string textOf(IString* string) {
  const char16_t* chars = *string->getTextPointer();
  return chars ? std::u16string(chars) : std::u16string();
}

// A String value holding `text` (not null; empty: the shared empty string);
// a failed assignment fails the calling test.
inline String stringValue(const char16_t* text) {
  String value;
  if (text[0]) {
    EXPECT_EQ(value.assign(text), kResultOk);
  }
  return value;
}

// The value's text; empty when its text pointer is null.
inline std::u16string textOf(const String& value) {
  return value.text() ? std::u16string(value.text()) : std::u16string();
}

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_SUPPORT_STRING_VALUES_H_
