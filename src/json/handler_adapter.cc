#include "json/handler_adapter.h"

#include <string.h>

#include <new>

#include "codecs/utf8.h"
#include "core/heap.h"
#include "json/counted_string.h"
#include "json/writer_handler.h"
#include "strings/string_units.h"
#include "strings/unicode_string.h"

namespace ryx {
namespace {

// A new string object holding `text`, which holds a zero byte, whole: the
// bytes repaired first when malformed. Null when memory is refused.
UnicodeString* newCountedString(Utf8Text text) {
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

// A new string object holding `text` (`counted`: it holds a zero byte), with
// one reference; null when memory is refused.
UnicodeString* newString(Utf8Text text, bool counted) {
  if (counted) return newCountedString(text);
  PlatformUnicodeString* string = PlatformUnicodeString::create();
  if (string && !assignUtf8(string, text.bytes, text.length)) {
    string->release();
    return nullptr;
  }
  return string;
}

// Whether the adapter's reference to one of its own string objects is the
// only one (the handler did not keep it).
bool soleHolder(IString* string) { return static_cast<UnicodeString*>(string)->isSoleReference(); }

// The bytes of a short text (1 to 7 of them) as one word, without a call:
// the first and last four, or the first, middle and last byte; either way
// every byte is in it, so equal words mean equal texts.
uint64_t shortWord(const char* p, int32_t n) {
  if (n >= 4) {
    uint32_t first, last;
    memcpy(&first, p, 4);
    memcpy(&last, p + n - 4, 4);
    return first | static_cast<uint64_t>(last) << 32;
  }
  return static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) << 8 |
         static_cast<uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
}

// A slot index from the length and the first and last eight bytes: cheap,
// and names that share both ends are rare enough to only cost a miss.
uint32_t hashBytes(Utf8Text text) {
  uint64_t head, tail = 0;
  if (text.length >= 8) {
    memcpy(&head, text.bytes, 8);
    memcpy(&tail, text.bytes + text.length - 8, 8);
  } else {
    head = shortWord(text.bytes, text.length);
  }
  uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ static_cast<uint64_t>(text.length);
  return static_cast<uint32_t>(h >> 32 ^ h >> 47);
}

// Whether `n` bytes (1 to 40) at a and b are equal, eight at a time.
bool sameBytes(const char* a, const char* b, int32_t n) {
  if (n < 8) return shortWord(a, n) == shortWord(b, n);  // the word holds every byte
  uint64_t x, y;
  for (int32_t i = 0; i + 8 <= n; i += 8) {
    memcpy(&x, a + i, 8);
    memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  memcpy(&x, a + n - 8, 8);
  memcpy(&y, b + n - 8, 8);
  return x == y;
}

}  // namespace

HandlerAdapter::HandlerAdapter(IAttributeHandler* handler)
    : handler_(handler), writer_(WriterHandler::ownWriter(handler)) {}

HandlerAdapter::~HandlerAdapter() {
  if (spare_) spare_->release();
  if (names_) {
    for (int32_t i = 0; i < kNameSlots; ++i) names_[i].~NameSlot();
    heap::free(names_);
  }
}

const String* HandlerAdapter::nameValue(Utf8Text name) {
  if (name.isEmpty()) return &empty_;
  if (!names_ && !noNameCache_) {
    // A document of any size has names: one block for the slots per parse.
    void* block = heap::allocate(sizeof(NameSlot) * kNameSlots);
    if (block) {
      names_ = static_cast<NameSlot*>(block);
      for (int32_t i = 0; i < kNameSlots; ++i) new (&names_[i]) NameSlot;
    } else {
      noNameCache_ = true;
    }
  }
  if (names_ && name.length <= kNameBytes) {
    NameSlot& slot = names_[hashBytes(name) & (kNameSlots - 1)];
    // The slots hold names without zero bytes only: a hit needs no search.
    if (slot.value && slot.length == name.length && sameBytes(slot.bytes, name.bytes, name.length)) {
      if (soleHolder(slot.value->get())) return &*slot.value;
      slot.value.reset();  // the caller keeps that one: make another
    }
    if (!holdsZero(name)) {
      UnicodeString* made = newString(name, false);
      if (!made) return nullptr;
      slot.value.emplace(String::adopt(made));
      slot.length = name.length;
      memcpy(slot.bytes, name.bytes, static_cast<size_t>(name.length));
      return &*slot.value;
    }
  }
  bool counted = holdsZero(name);
  UnicodeString* made = newString(name, counted);
  if (!made) return nullptr;
  name_.emplace(String::adopt(made));
  return &*name_;
}

IString* HandlerAdapter::valueString(Utf8Text text, bool counted) {
  if (counted) return newCountedString(text);  // never kept spare
  if (spare_) {
    IString* string = spare_;
    spare_ = nullptr;
    if (assignUtf8(static_cast<PlatformUnicodeString*>(string), text.bytes, text.length)) return string;
    string->release();
    return nullptr;
  }
  return newString(text, false);
}

// Whether the text is ASCII only, eight bytes at a time: the common case,
// checked before the full check.
inline bool isAscii(Utf8Text text) {
  uint64_t bits = 0;
  int32_t i = 0;
  for (; i + 8 <= text.length; i += 8) {
    uint64_t word;
    memcpy(&word, text.bytes + i, 8);
    bits |= word;
  }
  for (; i < text.length; ++i) bits |= static_cast<unsigned char>(text.bytes[i]);
  return (bits & 0x8080808080808080ull) == 0;
}

bool HandlerAdapter::wellFormed(Utf8Text text, ByteBuilder& scratch, Utf8Text* out) {
  if (isAscii(text) || utf8::validPrefix(text.bytes, text.length) == text.length) {
    *out = text;
    return true;
  }
  repaired_ = true;
  scratch.truncate(0);
  if (!utf8::appendRepaired(scratch, text.bytes, text.length) || !scratch.appendByte(0)) {
    failed_ = true;
    return false;
  }
  *out = {scratch.data(), scratch.length() - 1};
  return true;
}

bool HandlerAdapter::bracket(Bracket which, Utf8Text name) {
  if (writer_) {
    Utf8Text checked;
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
  const String* string = nameValue(name);
  if (!string) {
    failed_ = true;
    return false;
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

bool HandlerAdapter::value(Utf8Text name, const Variant& value) {
  const String* string = nameValue(name);
  if (!string) {
    failed_ = true;
    return false;
  }
  return handler_->setValue(*string, value);
}

bool HandlerAdapter::startObject(Utf8Text name) { return bracket(Bracket::kStartObject, name); }
bool HandlerAdapter::endObject(Utf8Text name) { return bracket(Bracket::kEndObject, name); }
bool HandlerAdapter::startArray(Utf8Text name) { return bracket(Bracket::kStartArray, name); }
bool HandlerAdapter::endArray(Utf8Text name) { return bracket(Bracket::kEndArray, name); }

bool HandlerAdapter::setString(Utf8Text name, Utf8Text text) {
  if (writer_) {
    Utf8Text checkedName, checkedText;
    if (!wellFormed(name, nameScratch_, &checkedName) || !wellFormed(text, valueScratch_, &checkedText)) return false;
    return writer_->setString(checkedName, checkedText);
  }
  // The variant does not hold the reference: the object is released after
  // the call, so a handler that keeps it retains it.
  bool counted = holdsZero(text);
  IString* made = valueString(text, counted);
  if (!made) {
    failed_ = true;
    return false;
  }
  Variant variant;
  variant.type = kVariantString;
  variant.string = made;
  bool result = value(name, variant);
  // Kept spare when the handler did not keep it (and it is a plain string),
  // else released.
  if (soleHolder(made) && !counted) {
    spare_ = made;
  } else {
    made->release();
  }
  return result;
}

template <class Direct>
bool HandlerAdapter::scalar(Utf8Text name, Direct direct, const Variant& value) {
  if (writer_) {
    Utf8Text checked;
    return wellFormed(name, nameScratch_, &checked) && direct(checked);
  }
  return this->value(name, value);
}

// True and false cannot be told from integers through IAttributeHandler:
// a caller's handler receives 1 and 0. The library's own writers keep them,
// so that converting a document does not turn its booleans into numbers.
bool HandlerAdapter::setBool(Utf8Text name, bool flag) {
  Variant variant;
  variant.type = kVariantInt;
  variant.intValue = flag ? 1 : 0;
  return scalar(
      name, [&](Utf8Text checked) { return writer_->setBool(checked, flag); }, variant);
}

bool HandlerAdapter::setFloat(Utf8Text name, double number) {
  Variant variant;
  variant.type = kVariantFloat;
  variant.floatValue = number;
  return scalar(
      name, [&](Utf8Text checked) { return writer_->setFloat(checked, number); }, variant);
}

bool HandlerAdapter::setInt(Utf8Text name, int64_t number) {
  Variant variant;
  variant.type = kVariantInt;
  variant.intValue = number;
  return scalar(
      name, [&](Utf8Text checked) { return writer_->setInt(checked, number); }, variant);
}

bool HandlerAdapter::setNull(Utf8Text name) {
  return scalar(
      name, [&](Utf8Text checked) { return writer_->setNull(checked); }, Variant());
}

}  // namespace ryx
