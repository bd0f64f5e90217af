// Strings for the strings tests: a library string made from a literal, and
// the text of any string as a std::u16string for comparisons.
#ifndef RYXTEXT_TESTS_STRINGS_STRING_VALUES_H_
#define RYXTEXT_TESTS_STRINGS_STRING_VALUES_H_

#include <gtest/gtest.h>

#include <string>

#include "core/ref_ptr.h"
#include "strings/unicode_string.h"

namespace testing_support {

// A new string holding `text` (null: never assigned, its chars null); a
// failed creation or assignment fails the calling test.
inline ryx::RefPtr<IString> makeString(const char16_t* text) {
  ryx::PlatformUnicodeString* string = ryx::PlatformUnicodeString::create();
  EXPECT_NE(string, nullptr);
  if (text) {
    EXPECT_EQ(string->assign(text, -1), kResultOk);
  }
  return ryx::RefPtr<IString>::adopt(string);
}

// The text behind the string's character pointer; empty when that is null.
inline std::u16string textOf(IString* string) {
  const char16_t* chars = *string->getTextPointer();
  return chars ? std::u16string(chars) : std::u16string();
}

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_STRINGS_STRING_VALUES_H_
