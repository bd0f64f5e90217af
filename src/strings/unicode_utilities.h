// The Unicode utilities behind GetUnicodeUtilities: a portable class over
// the C library's character functions in the "C" locale, and the platform
// class that takes letters and case from the platform's character tables.
#ifndef RYXTEXT_STRINGS_UNICODE_UTILITIES_H_
#define RYXTEXT_STRINGS_UNICODE_UTILITIES_H_

#include <ryxtext/strings.h>

#include "core/object.h"

namespace ryx {

// Every slot over the C library (iswalpha, towupper... in the "C" locale,
// whatever locale the host process has set). No fields.
// Thread-safety: stateless; any thread, concurrently.
class UnicodeUtilities : public ObjectImpl<IUnicodeUtilities> {
 public:
  bool isAlpha(char16_t unit) override;
  bool isAlphaNumeric(char16_t unit) override;
  bool isWhitespace(char16_t unit) override;
  bool isDigit(char16_t unit) override;
  bool isASCII(char16_t unit) override;
  bool isPrintable(char16_t unit) override;
  bool isLowercase(char16_t unit) override;
  bool isUppercase(char16_t unit) override;
  char16_t toLowercase(char16_t unit) override;
  char16_t toUppercase(char16_t unit) override;

 protected:
  ~UnicodeUtilities() override = default;
};

// Letters, case and case mapping from the platform's character tables
// (src/platform/character_table.h): on Windows the user32 functions
// IsCharAlphaW ... CharUpperBuffW, elsewhere ICU's tables standing in for
// them. White space, digits, ASCII and printability stay portable. No fields.
// Thread-safety: stateless; any thread, concurrently.
class WindowsUnicodeUtilities : public UnicodeUtilities {
 public:
  bool isAlpha(char16_t unit) override;
  bool isAlphaNumeric(char16_t unit) override;
  bool isLowercase(char16_t unit) override;
  bool isUppercase(char16_t unit) override;
  char16_t toLowercase(char16_t unit) override;
  char16_t toUppercase(char16_t unit) override;

 protected:
  ~WindowsUnicodeUtilities() override = default;
};

// The shared WindowsUnicodeUtilities (what GetUnicodeUtilities returns):
// a ProcessWide object, built on first use, ended by the module teardown.
// Never null. Thread-safe.
IUnicodeUtilities* unicodeUtilities();

}  // namespace ryx

#endif  // RYXTEXT_STRINGS_UNICODE_UTILITIES_H_
