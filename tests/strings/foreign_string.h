// A string that is not one of the library's: it forwards every IString
// operation to a real string but does not answer IStringInternal, so the
// library's operations must treat it as foreign.
#ifndef RYXTEXT_TESTS_STRINGS_FOREIGN_STRING_H_
#define RYXTEXT_TESTS_STRINGS_FOREIGN_STRING_H_

#include <ryxtext/caller_object.h>
#include <ryxtext/strings.h>

namespace testing_support {

// Lives on the stack of a test, which keeps its first reference. Thread
// safety: one thread.
class ForeignString final : public CallerObject<IString> {
 public:
  // Takes no reference on inner and gives none back, so the wrapped string has to outlive this
  // object. It must not be null, since the forwarding methods dereference it unchecked.
  explicit ForeignString(IString* inner) : inner_(inner) {}

  bool isEmpty() override { return inner_->isEmpty(); }
  int32_t getLength() override { return inner_->getLength(); }
  char16_t getCharAt(int32_t index) override { return inner_->getCharAt(index); }
  // The inner string fills out, so the same StringChars has to return through releaseChars of this
  // wrapper or of the inner string, which is the one that handed out the characters.
  tresult getChars(StringChars& out) override { return inner_->getChars(out); }
  tresult releaseChars(StringChars& out) override { return inner_->releaseChars(out); }
  tresult copyTo(char16_t* dest, int32_t size) override { return inner_->copyTo(dest, size); }
  tresult toCString(TextEncoding e, char* out, int32_t size) override { return inner_->toCString(e, out, size); }
  tresult toPascalString(TextEncoding e, uint8_t* out, int32_t size) override {
    return inner_->toPascalString(e, out, size);
  }
  // Only the left side is unwrapped. A foreign string passed as other reaches the inner string
  // still foreign.
  int32_t compare(IString* other, int32_t flags) override { return inner_->compare(other, flags); }
  int32_t compareChars(const char16_t* chars, int32_t count) override { return inner_->compareChars(chars, count); }
  int32_t indexOf(IString* search, int32_t flags) override { return inner_->indexOf(search, flags); }
  // The result is whatever the inner string makes and is not wrapped again, so a substring or
  // clone of a foreign string is no longer a ForeignString.
  IString* substring(int32_t index, int32_t count) override { return inner_->substring(index, count); }
  IStringTokenizer* tokenize(IString* delimiters, int32_t flags) override {
    return inner_->tokenize(delimiters, flags);
  }
  IString* clone() override { return inner_->clone(); }
  PlatformString toPlatformString() override { return inner_->toPlatformString(); }
  void freePlatformString(PlatformString string) override { inner_->freePlatformString(string); }
  // This exposes the inner string's own text, so an edit made through either object shows in both.
  char16_t* const* getTextPointer() override { return inner_->getTextPointer(); }
  uint32_t getHashCode() override { return inner_->getHashCode(); }
  tresult assign(const char16_t* chars, int32_t count) override { return inner_->assign(chars, count); }
  tresult appendCString(TextEncoding e, const char* text, int32_t length) override {
    return inner_->appendCString(e, text, length);
  }
  tresult appendPascalString(TextEncoding e, const uint8_t* text) override {
    return inner_->appendPascalString(e, text);
  }
  tresult append(const char16_t* chars, int32_t count) override { return inner_->append(chars, count); }
  // When a test passes this wrapper as its own argument, the inner string sees a pointer different
  // from itself that still reads its text. Comparing pointers does not reveal that the source
  // changes along with the target; the same holds for appendRepeated, insert and replace.
  tresult appendString(IString* other) override { return inner_->appendString(other); }
  tresult appendRepeated(IString* other, int32_t count) override { return inner_->appendRepeated(other, count); }
  tresult appendPlatformString(const wchar_t* text) override { return inner_->appendPlatformString(text); }
  tresult insert(int32_t index, IString* other) override { return inner_->insert(index, other); }
  tresult remove(int32_t index, int32_t count) override { return inner_->remove(index, count); }
  tresult truncate(int32_t length) override { return inner_->truncate(length); }
  void trimWhitespace() override { inner_->trimWhitespace(); }
  void toUppercase() override { inner_->toUppercase(); }
  void toLowercase() override { inner_->toLowercase(); }
  void capitalize() override { inner_->capitalize(); }
  int32_t replace(IString* search, IString* replacement, int32_t flags) override {
    return inner_->replace(search, replacement, flags);
  }
  void foldToAscii() override { inner_->foldToAscii(); }

 private:
  // The wrapper keeps no text or length of its own, so nothing here can go stale when the inner
  // string is edited directly.
  IString* inner_;  // borrowed
};

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_STRINGS_FOREIGN_STRING_H_
