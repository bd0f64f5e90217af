// AttributeRecorder: a caller's IAttributeHandler that writes every call it
// receives into an event log, one token per call separated by spaces:
//   {name  }name  [name  ]name   the brackets, with the container's name
//   name=i42  name=f1.5  name="text"  name=null   the values of setValue
//   name:=...                                     the same for setValueCString
// Names and string texts are shown as UTF-8; a float with "%.17g".
#ifndef RYXTEXT_TESTS_SUPPORT_ATTRIBUTE_RECORDER_H_
#define RYXTEXT_TESTS_SUPPORT_ATTRIBUTE_RECORDER_H_

#include <ryxtext/caller_object.h>
#include <ryxtext/json.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "support/utf8.h"

namespace testing_support {

// The text of a string object as UTF-8 (its units up to the first NUL).
inline std::string utf8Of(IString* string) {
  if (!string) return "(null)";
  const char16_t* chars = *string->getTextPointer();
  size_t n = 0;
  if (chars)
    while (chars[n]) ++n;
  return utf8Of(chars, n);
}

// Thread safety: one thread at a time.
class AttributeRecorder final : public CallerObject<IAttributeHandler> {
 public:
  bool startObject(const String& name) override { return open('{', utf8Of(name.get())); }
  bool endObject(const String& name) override { return close('{', utf8Of(name.get())); }
  bool startArray(const String& name) override { return open('[', utf8Of(name.get())); }
  bool endArray(const String& name) override { return close('[', utf8Of(name.get())); }
  bool setValueCString(const char* name, const Variant& value) override {
    return add("", name ? name : "", ":=", valueText(value));
  }
  bool setValue(const String& name, const Variant& value) override {
    return add("", utf8Of(name.get()), "=", valueText(value));
  }

  const std::string& log() const { return log_; }
  // Whether every end call so far closed the innermost open container, of
  // its kind and with its name.
  bool balanced() const { return balanced_; }
  // The containers open now.
  size_t depth() const { return open_.size(); }
  // The number of calls so far.
  int calls() const { return calls_; }

  static std::string valueText(const Variant& value) {
    char number[40];
    switch (value.kind()) {
      case kVariantInt:
        snprintf(number, sizeof number, "i%lld", static_cast<long long>(value.intValue));
        return number;
      case kVariantFloat:
        snprintf(number, sizeof number, "f%.17g", value.floatValue);
        return number;
      case kVariantString: {
        std::string text(1, '"');
        text += utf8Of(value.string);
        text += '"';
        return text;
      }
      case kVariantEmpty:
        return "null";
      default:
        return "kind" + std::to_string(value.kind());
    }
  }

 private:
  bool add(const char* bracket, const std::string& name, const char* separator, const std::string& value) {
    if (!log_.empty()) log_ += ' ';
    log_ += bracket;
    log_ += name;
    log_ += separator;
    log_ += value;
    ++calls_;
    return true;
  }

  bool open(char kind, const std::string& name) {
    open_.push_back(kind + name);
    return add(kind == '{' ? "{" : "[", name, "", "");
  }
  bool close(char kind, const std::string& name) {
    if (open_.empty() || open_.back() != kind + name) balanced_ = false;
    if (!open_.empty()) open_.pop_back();
    return add(kind == '{' ? "}" : "]", name, "", "");
  }

  std::string log_;
  int calls_ = 0;
  std::vector<std::string> open_;  // kind and name of each open container
  bool balanced_ = true;
};

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_SUPPORT_ATTRIBUTE_RECORDER_H_
