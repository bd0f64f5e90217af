// IMutableCString and the CString value: a sequence of operations read
// from the input (appends of new bytes and of the value's own text, copies
// that must not see each other's changes, resize, clone, create, appends
// of converted UTF-16 text, clear), checked against a plain model.
// Invariants:
// - the value's text is the model's after every operation (copy on write:
//   a copy keeps its text when the other changes);
// - a block holds the text and its NUL, and resize(n) gives exactly
//   ((n + 1) rounded down to 16) + 16 bytes (no block for n <= 0);
// - clone and CreateMutableCString copy the text, with no block when empty;
// - append(String, encoding) appends what toCString gives for the text.
#include <ryxtext/strings.h>
#include <string.h>

#include "fuzz_support.h"
#include "strings/mutable_cstring.h"

namespace {

std::string textOf(const CString& value) { return value.text() ? std::string(value.text()) : std::string(); }

void checkBlock(IMutableCString* object) {
  if (!object || !object->getText()) return;
  auto* string = static_cast<ryx::MutableCString*>(object);
  FUZZ_CHECK(strnlen(object->getText(), static_cast<size_t>(string->capacity())) <
             static_cast<size_t>(string->capacity()));
}

void check(const CString& value, const std::string& model) {
  FUZZ_CHECK(textOf(value) == model);
  FUZZ_CHECK(value.length() == static_cast<int32_t>(model.size()));
  FUZZ_CHECK(value.isEmpty() == model.empty());
  checkBlock(value.get());
}

const TextEncoding kEncodings[] = {kEncodingAscii,    kEncodingLatin1,   kEncodingAnsi, kEncodingCp437,
                                   kEncodingMacRoman, kEncodingShiftJis, kEncodingUtf8, kEncodingSystem};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader reader(data, size);
  CString value("literal");
  std::string model = "literal";
  CString copy;
  std::string copyModel;
  for (int step = 0; step < 64 && reader.remaining() > 0; ++step) {
    switch (reader.below(9)) {
      case 0: {  // append new bytes, measured or counted
        std::string bytes = reader.bytes(reader.below(40));
        bytes = bytes.substr(0, strlen(bytes.c_str()));
        if (reader.flag()) {
          value.append(bytes.c_str());
        } else {
          int32_t count = static_cast<int32_t>(reader.below(static_cast<uint32_t>(bytes.size()) + 1));
          value.append(bytes.c_str(), count);
          bytes.resize(static_cast<size_t>(count));
        }
        model += bytes;
        break;
      }
      case 1: {  // append a part of the value's own text
        if (model.empty()) break;
        uint32_t from = reader.below(static_cast<uint32_t>(model.size()));
        int32_t count = static_cast<int32_t>(reader.below(static_cast<uint32_t>(model.size() - from)) + 1);
        value.append(value.text() + from, count);
        model += model.substr(from, static_cast<size_t>(count));
        break;
      }
      case 2:  // copy: later changes of either must not reach the other
        copy = value;
        copyModel = model;
        break;
      case 3: {  // resize the object directly, storing the NUL as a caller must
        if (!value.unshare() || !value.get()) break;
        int32_t length = static_cast<int32_t>(reader.below(300)) - 20;
        IMutableCString* object = value.get();
        FUZZ_CHECK(object->resize(length));
        auto* string = static_cast<ryx::MutableCString*>(object);
        if (length <= 0) {
          FUZZ_CHECK(object->getText() == nullptr && string->capacity() == 0);
          model.clear();
        } else {
          FUZZ_CHECK(string->capacity() == ((length + 1) & ~15) + 16);
          if (static_cast<size_t>(length) < model.size()) model.resize(static_cast<size_t>(length));
          object->getText()[model.size()] = 0;
        }
        value = CString::adopt(object->clone());
        break;
      }
      case 4: {  // clone
        if (!value.get()) break;
        IMutableCString* clone = value.get()->clone();
        FUZZ_CHECK(clone);
        FUZZ_CHECK(model.empty() ? clone->getText() == nullptr : std::string(clone->getText()) == model);
        checkBlock(clone);
        clone->release();
        break;
      }
      case 5: {  // create from the text
        IMutableCString* created = CreateMutableCString(value.text());
        FUZZ_CHECK(created);
        FUZZ_CHECK(model.empty() ? created->getText() == nullptr : std::string(created->getText()) == model);
        value = CString::adopt(created);
        break;
      }
      case 6: {  // append UTF-16 text converted to an 8-bit encoding
        TextEncoding encoding = kEncodings[reader.below(8)];
        std::u16string units;
        for (uint32_t n = reader.below(16); n > 0; --n) {
          char16_t unit = static_cast<char16_t>(reader.u16());
          units.push_back(unit ? unit : u'0');
        }
        String text;
        FUZZ_CHECK(text.assign(units.c_str(), static_cast<int32_t>(units.size())) == kResultOk);
        std::vector<char> converted(4 * units.size() + 1);
        if (!units.empty()) {
          FUZZ_CHECK(text->toCString(encoding, converted.data(), static_cast<int32_t>(converted.size())) == kResultOk);
          model += converted.data();
        }
        value.append(text, encoding);
        break;
      }
      case 7:
        value.clear();
        model.clear();
        break;
      default: {  // a literal again, then copied by a change
        value = CString("lit");
        model = "lit";
        break;
      }
    }
    check(value, model);
    check(copy, copyModel);
  }
  return 0;
}
