// A caller's string whose text holds U+0000 among its units: getLength
// counts every unit, as a string with embedded NULs does, while the text
// pointer reads as NUL-terminated text that ends early. The writers must
// take all of it. Only the operations a writer reads are served.
#ifndef RYXTEXT_TESTS_SUPPORT_NUL_STRING_H_
#define RYXTEXT_TESTS_SUPPORT_NUL_STRING_H_

#include <ryxtext/caller_object.h>
#include <ryxtext/strings.h>

#include <string>

namespace testing_support {

// Lives on the stack of a test, which keeps its first reference; value()
// gives a String holding it. Thread safety: one thread.
class NulString final : public CallerObject<IString> {
 public:
  explicit NulString(std::u16string units) : units_(std::move(units)), text_(units_.data()) {}
  String value() { return String(this); }

  bool isEmpty() override { return units_.empty(); }
  int32_t getLength() override { return static_cast<int32_t>(units_.size()); }
  char16_t getCharAt(int32_t index) override {
    return index >= 0 && static_cast<size_t>(index) < units_.size() ? units_[static_cast<size_t>(index)] : 0;
  }
  char16_t* const* getTextPointer() override { return &text_; }

  tresult getChars(StringChars&) override { return kNotImplemented; }
  tresult releaseChars(StringChars&) override { return kNotImplemented; }
  tresult copyTo(char16_t*, int32_t) override { return kNotImplemented; }
  tresult toCString(TextEncoding, char*, int32_t) override { return kNotImplemented; }
  tresult toPascalString(TextEncoding, uint8_t*, int32_t) override { return kNotImplemented; }
  int32_t compare(IString*, int32_t) override { return 0; }
  int32_t compareChars(const char16_t*, int32_t) override { return 0; }
  int32_t indexOf(IString*, int32_t) override { return -1; }
  IString* substring(int32_t, int32_t) override { return nullptr; }
  IStringTokenizer* tokenize(IString*, int32_t) override { return nullptr; }
  IString* clone() override { return nullptr; }
  PlatformString toPlatformString() override { return nullptr; }
  void freePlatformString(PlatformString) override {}
  uint32_t getHashCode() override { return 0; }
  tresult assign(const char16_t*, int32_t) override { return kNotImplemented; }
  tresult appendCString(TextEncoding, const char*, int32_t) override { return kNotImplemented; }
  tresult appendPascalString(TextEncoding, const uint8_t*) override { return kNotImplemented; }
  tresult append(const char16_t*, int32_t) override { return kNotImplemented; }
  tresult appendString(IString*) override { return kNotImplemented; }
  tresult appendRepeated(IString*, int32_t) override { return kNotImplemented; }
  tresult appendPlatformString(const wchar_t*) override { return kNotImplemented; }
  tresult insert(int32_t, IString*) override { return kNotImplemented; }
  tresult remove(int32_t, int32_t) override { return kNotImplemented; }
  tresult truncate(int32_t) override { return kNotImplemented; }
  void trimWhitespace() override {}
  void toUppercase() override {}
  void toLowercase() override {}
  void capitalize() override {}
  int32_t replace(IString*, IString*, int32_t) override { return 0; }
  void foldToAscii() override {}

 private:
  std::u16string units_;  // NUL-terminated after its last unit, as std::u16string is
  char16_t* text_;
};

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_SUPPORT_NUL_STRING_H_
