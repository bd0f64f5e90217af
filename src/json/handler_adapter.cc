#include "json/handler_adapter.h"

#include "json/utf8.h"
#include "json/writer_internal.h"
#include "strings/unicode_string.h"

namespace ryx {
namespace {

// A new string object holding `text` decoded from UTF-8 (all of its bytes,
// a zero byte included), with one reference for the caller; null when
// memory runs out.
IString* newString(Utf8Text text) {
  PlatformUnicodeString* string = PlatformUnicodeString::create();
  if (!string) return nullptr;
  if (text.length > 0 && string->appendCString(kEncodingUtf8, text.bytes, text.length) == kOutOfMemory) {
    string->release();
    return nullptr;
  }
  return string;
}

}  // namespace

HandlerAdapter::HandlerAdapter(IAttributeHandler* handler) : handler_(handler) {
  void* internal = nullptr;
  if (handler->queryInterface(IWriterHandlerInternal::iid, &internal) == kResultOk && internal)
    writer_ = static_cast<IWriterHandlerInternal*>(internal)->getWriter();
}

bool HandlerAdapter::wellFormed(Utf8Text text, ByteBuilder& scratch, Utf8Text* out) {
  if (utf8::validPrefix(text.bytes, text.length) == text.length) {
    *out = text;
    return true;
  }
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
  // An empty name is the shared empty string: no object to make.
  String string;
  if (!name.isEmpty()) {
    IString* made = newString(name);
    if (!made) {
      failed_ = true;
      return false;
    }
    string = String::adopt(made);
  }
  switch (which) {
    case Bracket::kStartObject:
      return handler_->startObject(string);
    case Bracket::kEndObject:
      return handler_->endObject(string);
    case Bracket::kStartArray:
      return handler_->startArray(string);
    case Bracket::kEndArray:
      return handler_->endArray(string);
  }
  return false;
}

bool HandlerAdapter::value(Utf8Text name, const Variant& value) {
  String string;
  if (!name.isEmpty()) {
    IString* made = newString(name);
    if (!made) {
      failed_ = true;
      return false;
    }
    string = String::adopt(made);
  }
  return handler_->setValue(string, value);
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
  IString* made = newString(text);
  if (!made) {
    failed_ = true;
    return false;
  }
  Variant variant;
  variant.type = kVariantString;
  variant.string = made;
  bool result = value(name, variant);
  made->release();
  return result;
}

// True and false cannot be told from integers through IAttributeHandler:
// a caller's handler receives 1 and 0. The library's own writers keep them,
// so that converting a document does not turn its booleans into numbers.
bool HandlerAdapter::setBool(Utf8Text name, bool flag) {
  if (writer_) {
    Utf8Text checked;
    return wellFormed(name, nameScratch_, &checked) && writer_->setBool(checked, flag);
  }
  Variant variant;
  variant.type = kVariantInt;
  variant.intValue = flag ? 1 : 0;
  return value(name, variant);
}

bool HandlerAdapter::setFloat(Utf8Text name, double number) {
  if (writer_) {
    Utf8Text checked;
    return wellFormed(name, nameScratch_, &checked) && writer_->setFloat(checked, number);
  }
  Variant variant;
  variant.type = kVariantFloat;
  variant.floatValue = number;
  return value(name, variant);
}

bool HandlerAdapter::setInt(Utf8Text name, int64_t number) {
  if (writer_) {
    Utf8Text checked;
    return wellFormed(name, nameScratch_, &checked) && writer_->setInt(checked, number);
  }
  Variant variant;
  variant.type = kVariantInt;
  variant.intValue = number;
  return value(name, variant);
}

bool HandlerAdapter::setNull(Utf8Text name) {
  if (writer_) {
    Utf8Text checked;
    return wellFormed(name, nameScratch_, &checked) && writer_->setNull(checked);
  }
  return value(name, Variant());
}

}  // namespace ryx
