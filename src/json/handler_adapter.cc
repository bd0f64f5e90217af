#include "json/handler_adapter.h"

#include <string.h>

#include "codecs/utf8.h"
#include "json/counted_string.h"
#include "json/writer_handler.h"
#include "strings/string_units.h"
#include "strings/unicode_string.h"

namespace ryx {
namespace {

// A new string object holding `text`, which holds a zero byte, whole: the
// bytes repaired first when malformed. Null when memory is refused.
UnicodeString* newCountedString(Utf8View text) {
  CountedString* string = CountedString::create();
  if (!string) return nullptr;
  bool made;
  if (utf8::validPrefix(text.bytes, text.length) == text.length) {
    made = string->assignUtf8(text.bytes, text.length);
  } else {
    ByteBuilder repaired;
    made = utf8::appendRepaired(repaired, text.bytes, text.length) &&
           string->assignUtf8(repaired.data(), repaired.length());
  }
  if (!made) {
    string->release();
    return nullptr;
  }
  return string;
}

// Whether the adapter's reference to one of its own string objects is the
// only one (the handler did not keep it).
bool soleHolder(IString* string) { return static_cast<UnicodeString*>(string)->isSoleReference(); }

}  // namespace

HandlerAdapter::HandlerAdapter(IAttributeHandler* handler)
    : handler_(handler), writer_(WriterHandler::ownWriter(handler)) {}

const String* HandlerAdapter::nameValue(Utf8View name) {
  if (!holdsZero(name)) return names_.get(name.bytes, name.length);
  UnicodeString* made = newCountedString(name);
  if (!made) return nullptr;
  countedName_ = String::adopt(made);
  return &countedName_;
}

IString* HandlerAdapter::valueString(Utf8View text, bool counted) {
  if (counted) return newCountedString(text);  // never kept spare
  PlatformUnicodeString* string = spare_ ? spare_.detach() : PlatformUnicodeString::create();
  if (!string) return nullptr;
  // Into the spare's block when it has room, ASCII widened inline: as
  // assignUtf8 would, without its calls. Malformed text takes assignUtf8.
  char16_t* chars = *string->getTextPointer();
  if (chars && string->capacity() >= 2 * static_cast<int64_t>(text.length) + 2) {
    if (text.length >= 8 && utf8::widenIfAscii(text.bytes, text.length, chars)) {
      chars[text.length] = 0;
      return string;
    }
    int32_t ascii = utf8::widenAscii(text.bytes, text.length, chars);
    int32_t rest =
        ascii == text.length ? 0 : utf8::decodeToUtf16(text.bytes + ascii, text.length - ascii, chars + ascii);
    if (rest >= 0) {
      chars[ascii + rest] = 0;
      return string;
    }
  }
  if (!assignUtf8(string, text.bytes, text.length)) {
    string->release();
    return nullptr;
  }
  return string;
}

// Whether the text is ASCII only: the common case, checked before the full
// check. Words that overlap rather than a loop over the last bytes: sixteen
// bytes at a time, eight or four twice for a short text.
inline bool isAscii(Utf8View text) {
  const char* p = text.bytes;
  int32_t n = text.length;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  if (n >= 8) {
    uint64_t bits = 0, word;
    for (int32_t i = 0; i + 16 <= n; i += 16) {
      uint64_t second;
      memcpy(&word, p + i, 8);
      memcpy(&second, p + i + 8, 8);
      bits |= word | second;
    }
    // The last sixteen bytes or fewer (those read above again, harmlessly).
    int32_t tail = n & 15;
    if (tail > 8) {
      memcpy(&word, p + n - tail, 8);
      bits |= word;
    }
    if (tail) {
      memcpy(&word, p + n - 8, 8);
      bits |= word;
    }
    return (bits & kHighs) == 0;
  }
  if (n >= 4) {
    uint32_t head, last;
    memcpy(&head, p, 4);
    memcpy(&last, p + n - 4, 4);
    return ((head | last) & 0x80808080u) == 0;
  }
  unsigned bits = 0;
  for (int32_t i = 0; i < n; ++i) bits |= static_cast<unsigned char>(p[i]);
  return (bits & 0x80) == 0;
}

// Out of line: inlined, it makes the frames of the calls to a caller's
// handler, which never come here, larger.
[[gnu::noinline]] bool HandlerAdapter::wellFormed(Utf8View text, ByteBuilder& scratch, Utf8View* out) {
  if (isAscii(text) || utf8::validPrefix(text.bytes, text.length) == text.length) {
    *out = text;
    return true;
  }
  repaired_ = true;
  scratch.truncate(0);
  if (!utf8::appendRepaired(scratch, text.bytes, text.length) || !scratch.appendByte(0)) {
    return failure_.fail();
  }
  *out = {scratch.data(), scratch.length() - 1};
  return true;
}

bool HandlerAdapter::bracket(Bracket which, Utf8View name) {
  if (writer_) {
    Utf8View checked;
    if (!wellFormed(name, nameScratch_, &checked)) return false;
    switch (which) {
      case Bracket::kStartObject:
        return writer_->startObject(checked);
      case Bracket::kEndObject:
        return writer_->endObject(checked);
      case Bracket::kStartArray:
        return writer_->startArray(checked);
      case Bracket::kEndArray:
        return writer_->endArray(checked);
    }
    return false;
  }
  // The empty name (array elements, the root) without a call.
  const String* string = name.length == 0 ? names_.empty() : nameValue(name);
  if (!string) {
    return failure_.fail();
  }
  switch (which) {
    case Bracket::kStartObject:
      return handler_->startObject(*string);
    case Bracket::kEndObject:
      return handler_->endObject(*string);
    case Bracket::kStartArray:
      return handler_->startArray(*string);
    case Bracket::kEndArray:
      return handler_->endArray(*string);
  }
  return false;
}

bool HandlerAdapter::value(Utf8View name, const Variant& value) {
  // The empty name (array elements, the root) without a call.
  const String* string = name.length == 0 ? names_.empty() : nameValue(name);
  if (!string) {
    return failure_.fail();
  }
  return handler_->setValue(*string, value);
}

bool HandlerAdapter::startObject(Utf8View name) { return bracket(Bracket::kStartObject, name); }
bool HandlerAdapter::endObject(Utf8View name) { return bracket(Bracket::kEndObject, name); }
bool HandlerAdapter::startArray(Utf8View name) { return bracket(Bracket::kStartArray, name); }
bool HandlerAdapter::endArray(Utf8View name) { return bracket(Bracket::kEndArray, name); }

bool HandlerAdapter::setString(Utf8View name, Utf8View text) {
  if (writer_) {
    Utf8View checkedName, checkedText;
    if (!wellFormed(name, nameScratch_, &checkedName) || !wellFormed(text, valueScratch_, &checkedText)) return false;
    return writer_->setString(checkedName, checkedText);
  }
  // The variant does not hold the reference: the object is released after
  // the call, so a handler that keeps it retains it.
  bool counted = holdsZero(text);
  RefPtr<IString> made = RefPtr<IString>::adopt(valueString(text, counted));
  if (!made) {
    return failure_.fail();
  }
  Variant variant;
  variant.type = kVariantString;
  variant.string = made.get();
  bool result = value(name, variant);
  // Kept spare when the handler did not keep it (and it is a plain string),
  // else released.
  if (!counted && soleHolder(made.get()))
    spare_ = RefPtr<PlatformUnicodeString>::adopt(static_cast<PlatformUnicodeString*>(made.detach()));
  return result;
}

template <class Direct>
bool HandlerAdapter::scalar(Utf8View name, Direct direct, const Variant& value) {
  if (writer_) {
    Utf8View checked;
    return wellFormed(name, nameScratch_, &checked) && direct(checked);
  }
  return this->value(name, value);
}

// True and false cannot be told from integers through IAttributeHandler:
// a caller's handler receives 1 and 0. The library's own writers keep them,
// so that converting a document does not turn its booleans into numbers.
bool HandlerAdapter::setBool(Utf8View name, bool flag) {
  Variant variant;
  variant.type = kVariantInt;
  variant.intValue = flag ? 1 : 0;
  return scalar(
      name, [&](Utf8View checked) { return writer_->setBool(checked, flag); }, variant);
}

bool HandlerAdapter::setFloat(Utf8View name, double number) {
  Variant variant;
  variant.type = kVariantFloat;
  variant.floatValue = number;
  return scalar(
      name, [&](Utf8View checked) { return writer_->setFloat(checked, number); }, variant);
}

bool HandlerAdapter::setInt(Utf8View name, int64_t number) {
  Variant variant;
  variant.type = kVariantInt;
  variant.intValue = number;
  return scalar(
      name, [&](Utf8View checked) { return writer_->setInt(checked, number); }, variant);
}

bool HandlerAdapter::setNull(Utf8View name) {
  return scalar(
      name, [&](Utf8View checked) { return writer_->setNull(checked); }, Variant());
}

}  // namespace ryx
