#include "json/writer_handler.h"

#include <string.h>

#include "codecs/utf8.h"

namespace ryx {

const void* WriterHandler::plainStringTable() {
  static const void* const table = [] {
    PlatformUnicodeString* string = PlatformUnicodeString::create();
    if (!string) return static_cast<const void*>(nullptr);
    const void* found = *reinterpret_cast<const void* const*>(static_cast<IString*>(string));
    string->release();
    return found;
  }();
  return table;
}

bool WriterHandler::toUtf8(IString* string, ByteBuilder& out, Utf8View* text) {
  out.truncate(0);
  if (string) {
    // The string's own count, so that a text holding U+0000 is written
    // whole when the string counts past it.
    int32_t length = string->getLength();
    if (length > 0) {
      StringChars chars{nullptr, 0};
      string->getChars(chars);
      bool converted = !chars.chars || utf8::appendUtf16(out, chars.chars, length);
      string->releaseChars(chars);
      if (!converted) return false;
    }
  }
  if (!out.appendByte(0)) return false;
  *text = {out.data(), out.length() - 1};
  return true;
}

bool WriterHandler::startObject(const String& name) {
  Utf8View text;
  return toUtf8(name, &text) && writer_->startObject(text);
}

bool WriterHandler::endObject(const String& name) {
  Utf8View text;
  return toUtf8(name, &text) && writer_->endObject(text);
}

bool WriterHandler::startArray(const String& name) {
  Utf8View text;
  return toUtf8(name, &text) && writer_->startArray(text);
}

bool WriterHandler::endArray(const String& name) {
  Utf8View text;
  return toUtf8(name, &text) && writer_->endArray(text);
}

bool WriterHandler::write(Utf8View name, const Variant& value) {
  switch (value.kind()) {
    case kVariantInt:
      return writer_->setInt(name, value.intValue);
    case kVariantFloat:
      return writer_->setFloat(name, value.floatValue);
    case kVariantString: {
      Utf8View text;
      return toUtf8(value.string, value_, &text) && writer_->setString(name, text);
    }
    default:
      return writer_->setNull(name);
  }
}

bool WriterHandler::setValue(const String& name, const Variant& value) {
  Utf8View text;
  return toUtf8(name, &text) && write(text, value);
}

bool WriterHandler::setValueCString(const char* name, const Variant& value) {
  // The caller's bytes: malformed UTF-8 is repaired so that the output
  // stays well-formed.
  size_t length = name ? strlen(name) : 0;
  if (length > static_cast<size_t>(ByteBuilder::kMostBytes)) return false;
  name_.truncate(0);
  if (!utf8::appendRepaired(name_, name ? name : "", static_cast<int32_t>(length)) || !name_.appendByte(0))
    return false;
  return write({name_.data(), name_.length() - 1}, value);
}

}  // namespace ryx
