/*
 * Checks how ParseVariantString turns a text into an integer, a float or, failing both, the string
 * itself, and who owns the result. The call overwrites the variant it is given, so a shared string
 * held there is released first. A string result is borrowed from the caller and is valid only
 * while that string lives. The last test covers a default-made variant.
 */
#include <gtest/gtest.h>
#include <ryxtext/strings.h>

#include <new>
#include <string>

#include "support/string_values.h"

namespace {

using testing_support::stringValue;

TEST(ParseVariantStringTest, NumbersAndStrings) {
  // An integer takes a leading minus but no plus, while a float takes either: +5 stays a string
  // and +1.5 becomes 1.5.
  static const struct {
    const char16_t* text;
    int16_t type;
    int64_t intValue;
    double floatValue;
  } cases[] = {
      {u"42", kVariantInt, 42, 0},        {u"-42", kVariantInt, -42, 0},           {u"007", kVariantInt, 7, 0},
      {u"1-2", kVariantInt, 1, 0},  // the integer reader stops at the second sign
      {u"+5", kVariantString, 0, 0},      {u"--5", kVariantString, 0, 0},          {u"3.25", kVariantFloat, 0, 3.25},
      {u"1e3", kVariantFloat, 0, 1000.0}, {u"+1.5", kVariantFloat, 0, 1.5},        {u"-.5", kVariantFloat, 0, -0.5},
      {u"1.2.3", kVariantString, 0, 0},   {u"+-+1", kVariantString, 0, 0},         {u"1,5", kVariantString, 0, 0},
      {u" 42", kVariantString, 0, 0},     {u"0x10", kVariantString, 0, 0},         {u"e", kVariantString, 0, 0},
      {u".", kVariantString, 0, 0},       {u"\uFF14\uFF12", kVariantString, 0, 0},  // full-width digits are no digits
      {u"", kVariantString, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::u16string(c.text).size());
    String text = stringValue(c.text);
    Variant result;
    result.type = kVariantFloat;  // poison
    result.floatValue = 99.0;
    EXPECT_EQ(ParseVariantString(result, text), kResultOk);
    EXPECT_EQ(result.type, c.type);
    if (c.type == kVariantInt) {
      EXPECT_EQ(result.intValue, c.intValue);
    }
    if (c.type == kVariantFloat) {
      EXPECT_EQ(result.floatValue, c.floatValue);
    }
    if (c.type == kVariantString) {
      EXPECT_EQ(result.string, text.get()) << "the caller's own string";
    }
  }
}

TEST(ParseVariantStringTest, StringResultAddsNoReference) {
  String text = stringValue(u"word");
  EXPECT_EQ(text->retain(), 2u);
  text->release();
  Variant result;
  result.type = kVariantEmpty;
  result.intValue = 0;
  ParseVariantString(result, text);
  EXPECT_EQ(result.type, kVariantString);
  // The reference of text and this probe make 2; a counted result would make 3.
  EXPECT_EQ(text->retain(), 2u);
  text->release();
  result.clear();  // not shared: releases nothing
  EXPECT_EQ(text->retain(), 2u);
  text->release();
}

TEST(ParseVariantStringTest, ReleasesASharedValueFirst) {
  String held = stringValue(u"held");
  IString* object = held.get();
  object->retain();  // the variant's reference
  Variant result;
  result.type = kVariantString | kVariantShared;
  result.string = object;
  // The temporary string dies with this statement, which is fine here because the integer result
  // does not point to it.
  ParseVariantString(result, stringValue(u"12"));
  EXPECT_EQ(result.type, kVariantInt);
  EXPECT_EQ(result.intValue, 12);
  // held and the variant made 2, the parse took one away, and the probe brings the count back to
  // 2.
  EXPECT_EQ(object->retain(), 2u) << "the variant's reference was released";
  object->release();
}

}  // namespace

namespace {

TEST(VariantTest, ANewVariantIsEmptyAndClearsSafely) {
  // Garbage where the variant will live: a default-made one must not read it.
  alignas(Variant) unsigned char storage[sizeof(Variant)];
  // Bytes of 0xFF set every bit of the type, the shared flag included, so clear would release a
  // garbage pointer if the constructor left the fields alone.
  memset(storage, 0xFF, sizeof storage);
  Variant* variant = new (storage) Variant;
  EXPECT_EQ(variant->type, kVariantEmpty);
  EXPECT_EQ(variant->intValue, 0);
  variant->clear();
  String text;
  ASSERT_EQ(text.assign(u"7"), kResultOk);
  EXPECT_EQ(ParseVariantString(*variant, text), kResultOk);
  EXPECT_EQ(variant->type, kVariantInt);
  EXPECT_EQ(variant->intValue, 7);
}

}  // namespace
