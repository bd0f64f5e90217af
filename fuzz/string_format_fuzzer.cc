// The template language of IStringFormatter::scanFormat and appendFormat,
// with format strings from outside. Input: a mode byte, an argument count,
// then (free mode) a format and a text split at the first 0xFF byte, each
// byte one unit, or (structured mode) tokens that build a format of
// integer and hexadecimal placeholders between separators.
// Invariants:
// - scanFormat writes no Variant at or past argCount, fills at most one
//   argument per placeholder, and every argument it filled is an integer,
//   a float or a shared string without white space, no longer than the
//   width;
// - appendFormat leaves the text unchanged unless it returns kResultOk,
//   and then appends at most the format's units plus 255 units (or the
//   longest string argument) per placeholder; a format without "%" is
//   appended as it is;
// - structured mode: scanFormat over appendFormat's output with the same
//   format reads back every placeholder with the value printed (integers
//   in decimal or hexadecimal, zero-padded or not, and strings).
#include <ryxtext/strings.h>
#include <stdio.h>
#include <string.h>

#include "fuzz_support.h"

namespace {

constexpr int32_t kGuards = 4;
constexpr int64_t kGuardValue = 0x5A5A5A5A5A5A5A5Aull;

String makeString(const std::u16string& units) {
  String value;
  FUZZ_CHECK(value.assign(units.c_str(), static_cast<int32_t>(units.size())) == kResultOk);
  return value;
}

IStringFormatter* formatterOf(const String& string) {
  void* formatter = nullptr;
  FUZZ_CHECK(string->queryInterface(IStringFormatter::iid, &formatter) == kResultOk && formatter);
  return static_cast<IStringFormatter*>(formatter);
}

std::u16string textOf(const String& string) { return string.text() ? std::u16string(string.text()) : std::u16string(); }

int32_t countPercents(const std::u16string& format) {
  int32_t n = 0;
  for (char16_t unit : format) n += unit == u'%';
  return n;
}

bool isAsciiSpace(char16_t unit) { return unit == u' ' || (unit >= u'\t' && unit <= u'\r'); }

// scanFormat of `format` over `text` into argCount arguments followed by
// guards; returns the count filled after checking the arguments.
int32_t scanChecked(const String& text, const String& format, Variant* args, int32_t argCount) {
  for (int32_t i = 0; i < argCount + kGuards; ++i) {
    args[i].type = kVariantInt;
    args[i].intValue = kGuardValue;
  }
  IStringFormatter* formatter = formatterOf(text);
  int32_t filled = formatter->scanFormat(format.get(), args, argCount);
  formatter->release();
  FUZZ_CHECK(filled >= 0 && filled <= countPercents(textOf(format)));
  for (int32_t i = argCount; i < argCount + kGuards; ++i)
    FUZZ_CHECK(args[i].type == kVariantInt && args[i].intValue == kGuardValue);
  for (int32_t i = 0; i < argCount; ++i) {
    int16_t type = args[i].type;
    FUZZ_CHECK(type == kVariantInt || type == kVariantFloat || type == kVariantEmpty ||
               type == (kVariantString | kVariantShared));
    if (type == (kVariantString | kVariantShared)) {
      FUZZ_CHECK(args[i].string);
      String value(args[i].string);
      for (char16_t unit : textOf(value)) FUZZ_CHECK(!isAsciiSpace(unit));
    }
  }
  return filled;
}

void clearAll(Variant* args, int32_t count) {
  for (int32_t i = 0; i < count; ++i) args[i].clear();
}

void freeMode(fuzz::InputReader& reader, int32_t argCount) {
  std::string rest = reader.rest();
  size_t split = rest.find('\xFF');
  std::string formatBytes = rest.substr(0, split);
  std::string textBytes = split == std::string::npos ? std::string() : rest.substr(split + 1);
  auto widen = [](const std::string& bytes) {
    std::u16string units;
    for (unsigned char c : bytes) {
      if (c == 0) break;
      units.push_back(c >= 0xF0 ? static_cast<char16_t>(0x2000 + c) : static_cast<char16_t>(c));
    }
    return units;
  };
  std::u16string formatUnits = widen(formatBytes);
  String format = makeString(formatUnits);
  String text = makeString(widen(textBytes));

  std::vector<Variant> args(static_cast<size_t>(argCount + kGuards));
  scanChecked(text, format, args.data(), argCount);
  // The arguments it read, whatever their kinds, are what appendFormat gets.
  String target = makeString(u"prefix:");
  FUZZ_CHECK(target.unshare());
  std::u16string before = textOf(target);
  int32_t longest = 255;
  for (int32_t i = 0; i < argCount; ++i) {
    if (args[i].kind() == kVariantString) {
      int32_t length = args[i].string->getLength();
      if (length > longest) longest = length;
    }
  }
  IStringFormatter* formatter = formatterOf(target);
  tresult result = formatter->appendFormat(format.get(), args.data(), argCount);
  formatter->release();
  std::u16string after = textOf(target);
  FUZZ_CHECK(result == kResultOk || result == kResultFalse);
  if (result != kResultOk) {
    FUZZ_CHECK(after == before);
  } else {
    FUZZ_CHECK(after.compare(0, before.size(), before) == 0);
    size_t bound = formatUnits.size() + static_cast<size_t>(countPercents(formatUnits)) * static_cast<size_t>(longest);
    FUZZ_CHECK(after.size() - before.size() <= bound);
  }
  if (formatUnits.find(u'%') == std::u16string::npos)
    FUZZ_CHECK(formatUnits.empty() ? result == kResultFalse : after == before + formatUnits);
  clearAll(args.data(), argCount + kGuards);
}

void structuredMode(fuzz::InputReader& reader, int32_t argCount) {
  if (argCount == 0) argCount = 1;
  // Each argument is an integer or a string without white space; the
  // strings are held by `texts` for the call.
  std::vector<Variant> values(static_cast<size_t>(argCount));
  std::vector<String> texts(static_cast<size_t>(argCount));
  for (size_t i = 0; i < values.size(); ++i) {
    Variant& value = values[i];
    if (reader.below(4) == 0) {
      static const char kUnits[] = "abcXYZ09-+._%()=";
      std::u16string units;
      for (uint32_t n = 1 + reader.below(12); n > 0; --n)
        units.push_back(static_cast<char16_t>(kUnits[reader.below(sizeof kUnits - 1)]));
      if (reader.below(4) == 0) units.push_back(static_cast<char16_t>(0x100 + reader.u16() % 0x1000));
      texts[i] = makeString(units);
      value.type = kVariantString;
      value.string = texts[i].get();
      continue;
    }
    value.type = kVariantInt;
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits = bits << 8 | reader.byte();
    // Mostly small numbers, sometimes any 64-bit value.
    value.intValue = (bits & 1) ? static_cast<int64_t>(bits) : static_cast<int64_t>(bits >> 40) - (1 << 23);
  }
  static const char16_t kSeparators[] = u" ,;:/_|!#[]{}<>";
  std::u16string format;
  std::vector<int32_t> order;  // argument index of each placeholder
  int32_t tokens = 1 + static_cast<int32_t>(reader.below(8));
  for (int32_t t = 0; t < tokens; ++t) {
    int32_t index = static_cast<int32_t>(reader.below(static_cast<uint32_t>(argCount)));
    bool isString = values[static_cast<size_t>(index)].kind() == kVariantString;
    bool isHex = reader.flag();
    uint8_t width = reader.byte() % 24;
    const char* type = isString ? (reader.flag() ? "string" : "s")
                       : isHex  ? (reader.flag() ? "hex" : "x")
                                : (reader.flag() ? "int" : "i");
    char placeholder[48];
    // A scanned string takes at most `width` units: none for strings here.
    if (width && !isString)
      snprintf(placeholder, sizeof placeholder, "%%%s(%d:%d)", type, index + 1, width);
    else
      snprintf(placeholder, sizeof placeholder, "%%%s(%d)", type, index + 1);
    for (const char* c = placeholder; *c; ++c) format.push_back(static_cast<char16_t>(*c));
    order.push_back(index);
    // A separator that no number reads, so the numbers stay apart; white
    // space first after a string, which reads up to it.
    if (isString) format.push_back(u' ');
    int32_t separators = 1 + static_cast<int32_t>(reader.below(3));
    for (int32_t s = 0; s < separators; ++s)
      format.push_back(kSeparators[reader.below(sizeof kSeparators / sizeof kSeparators[0] - 1)]);
  }
  String formatString = makeString(format);
  String target;
  FUZZ_CHECK(target.unshare());
  IStringFormatter* formatter = formatterOf(target);
  FUZZ_CHECK(formatter->appendFormat(formatString.get(), values.data(), argCount) == kResultOk);
  formatter->release();

  std::vector<Variant> args(static_cast<size_t>(argCount + kGuards));
  int32_t filled = scanChecked(target, formatString, args.data(), argCount);
  FUZZ_CHECK(filled == static_cast<int32_t>(order.size()));
  // Every argument a placeholder names reads back the value printed.
  for (int32_t index : order) {
    const Variant& arg = args[static_cast<size_t>(index)];
    const Variant& value = values[static_cast<size_t>(index)];
    if (value.kind() == kVariantString) {
      FUZZ_CHECK(arg.type == (kVariantString | kVariantShared));
      FUZZ_CHECK(textOf(String(arg.string)) == textOf(texts[static_cast<size_t>(index)]));
    } else {
      FUZZ_CHECK(arg.type == kVariantInt && arg.intValue == value.intValue);
    }
  }
  clearAll(args.data(), argCount + kGuards);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader reader(data, size);
  bool structured = reader.below(4) == 0;
  int32_t argCount = static_cast<int32_t>(reader.below(5));
  if (structured)
    structuredMode(reader, argCount);
  else
    freeMode(reader, argCount);
  return 0;
}
