// IStringFormatter on the string object: numbers read from and appended to
// the text, and the template language of appendFormat and scanFormat.
// Reached only through the object's own IString operations.
//
// Number text is ASCII and goes through the C library in the "C" locale,
// whatever locale the host has set. The 64-bit conversions use glibc's own
// forms (PRId64, SCNx64...) of the "%I64d" family, with the same results.
#include <errno.h>
#include <inttypes.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/inline_buffer.h"
#include "platform/c_locale.h"
#include "strings/template_parser.h"
#include "strings/unicode_string.h"

namespace ryx {
namespace {

// Whether the digits of a number's text before its exponent are not all
// zero ("0.0e5" and "-0" are zeros, "1e-400" is not).
bool hasNonzeroMantissa(const char* text) {
  for (; *text && *text != 'e' && *text != 'E'; ++text) {
    if (*text >= '1' && *text <= '9') return true;
  }
  return false;
}

// The fixed buffers of the number operations: every printed number must fit
// in kNumberBufferSize - 1 bytes and a NUL.
constexpr int32_t kNumberBufferSize = 256;
// Units the template sinks collect before appending them in one call.
constexpr int32_t kCollectSize = 256;

// ASCII bytes for the C library's readers: kNumberBufferSize bytes in
// place, a heap block of the text's own size for longer text, so that no
// text is cut or read past its buffer. bytes() is always NUL-terminated.
// Thread safety: a local of one call.
class NumberText {
 public:
  NumberText() { bytes_.data()[0] = 0; }
  NumberText(const NumberText&) = delete;
  NumberText& operator=(const NumberText&) = delete;

  // Room for `length` bytes and a NUL; false when the heap refuses or the
  // length has no room for the NUL.
  bool reserve(int32_t length) {
    if (length == INT32_MAX || !bytes_.reserve(length + 1)) return false;
    bytes_.data()[0] = 0;
    return true;
  }
  char* bytes() { return bytes_.data(); }

  // The string's text converted with toCString(kEncodingAscii). A text that
  // does not fit the 256 bytes is converted into a block of its own size
  // (one byte per unit at most in a single-byte code page).
  void load(IString* string) {
    memset(bytes_.data(), 0, kNumberBufferSize);
    if (string->toCString(kEncodingAscii, bytes_.data(), kNumberBufferSize) == kResultOk) return;
    bytes_.data()[0] = 0;  // a failed conversion leaves no defined text
    int32_t length = string->getLength();
    if (length < kNumberBufferSize || !reserve(length)) return;
    if (string->toCString(kEncodingAscii, bytes_.data(), bytes_.capacity()) != kResultOk) bytes_.data()[0] = 0;
  }

 private:
  // Never counted in: the C library reads to the NUL.
  InlineBuffer<char, kNumberBufferSize, ExactGrowth<>> bytes_;
};

// A double as int64, truncated toward zero; NaN gives 0 and values beyond
// the int64 range the nearest bound (a plain cast would be undefined).
int64_t truncateToInt(double value) {
  if (isnan(value)) return 0;
  if (value >= 9223372036854775808.0) return INT64_MAX;
  if (value < -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);
}

int64_t variantAsInt(const Variant& argument) {
  if (argument.kind() == kVariantInt) return argument.intValue;
  if (argument.kind() == kVariantFloat) return truncateToInt(argument.floatValue);
  return 0;
}

double variantAsFloat(const Variant& argument) {
  if (argument.kind() == kVariantFloat) return argument.floatValue;
  if (argument.kind() == kVariantInt) return static_cast<double>(argument.intValue);
  return 0.0;
}

// Collects units and appends them to a string kCollectSize at a time, so
// that the string grows once per batch rather than per unit.
// Thread safety: a local of one call.
class UnitCollector {
 public:
  explicit UnitCollector(IString* target) : target_(target) {}
  bool put(char16_t unit) {
    units_[count_++] = unit;
    return count_ < kCollectSize || flush();
  }
  // Appends what was collected; false when the append failed (result()
  // then holds its code).
  bool flush() {
    if (count_ == 0) return true;
    tresult appended = target_->append(units_, count_);
    count_ = 0;
    if (appended != kResultOk) result_ = appended == kResultFalse ? kOutOfMemory : appended;
    return appended == kResultOk;
  }
  tresult result() const { return result_; }

 private:
  IString* target_;
  char16_t units_[kCollectSize];
  int32_t count_ = 0;           // units collected, < kCollectSize between calls
  tresult result_ = kResultOk;  // the first failed append, if any
};

// The text appendFormat builds before anything reaches the target, so
// that a template that fails leaves the target as it was: kCollectSize
// units in place, a heap block (doubled as needed) beyond them. A text
// stays below INT32_MAX units, as a string's does.
// Thread safety: a local of one call.
class FormatText {
 public:
  FormatText() = default;
  FormatText(const FormatText&) = delete;
  FormatText& operator=(const FormatText&) = delete;

  // False when the heap refuses the room (the text is then unchanged).
  bool put(char16_t unit) { return text_.append(unit); }
  bool put(const char16_t* units, int32_t count) { return text_.append(units, count); }
  // The number helpers' way in, as IString::appendCString takes ASCII
  // bytes: a length of -1 reads to the NUL; kOutOfMemory when refused.
  tresult appendCString(TextEncoding, const char* text, int32_t length) {
    if (!text || text[0] == 0 || length == 0) return kResultOk;
    if (length < 0) {
      size_t bytes = strlen(text);
      if (bytes > INT32_MAX) return kOutOfMemory;
      length = static_cast<int32_t>(bytes);
    }
    char16_t* out = text_.extend(length);
    if (!out) return kOutOfMemory;
    for (int32_t i = 0; i < length; ++i) out[i] = widenByte(text[i]);
    return kResultOk;
  }

  char16_t* units() { return text_.data(); }
  int32_t length() const { return text_.count(); }

 private:
  InlineBuffer<char16_t, kCollectSize, DoublingGrowth<INT32_MAX - 1>> text_;
};

template <class Target>
tresult printInt(Target* target, int64_t value, int32_t width);
template <class Target>
tresult printHex(Target* target, int64_t value, int32_t width);
template <class Target>
tresult printFloat(Target* target, double value, int32_t precision);

// appendFormat's sink: literal units and arguments go to a FormatText,
// which is appended to the target only once the whole template has been
// filled.
// Thread safety: a local of one call.
class FormatSink final : public TemplateSink {
 public:
  FormatSink(FormatText* out, const Variant* args, int32_t argCount) : out_(out), args_(args), argCount_(argCount) {}

  bool putChar(char16_t unit) override {
    if (out_->put(unit)) return true;
    growthResult_ = kOutOfMemory;
    return false;
  }

  bool putArgument(const Placeholder& placeholder) override {
    if (placeholder.index < 0 || placeholder.index >= argCount_) return false;
    const Variant& argument = args_[placeholder.index];
    int32_t type = placeholder.type;
    if (type == kFormatAuto) {
      switch (argument.kind()) {
        case kVariantInt:
          type = kFormatInt;
          break;
        case kVariantFloat:
          type = kFormatFloat;
          break;
        case kVariantString:
          type = kFormatString;
          break;
        default:
          return true;  // nothing to print for it
      }
    }
    tresult appended = kResultOk;
    switch (type) {
      case kFormatInt:
        appended = printInt(out_, variantAsInt(argument), placeholder.width);
        break;
      case kFormatHex:
        appended = printHex(out_, variantAsInt(argument), placeholder.width);
        break;
      case kFormatFloat:
        appended = printFloat(out_, variantAsFloat(argument), placeholder.width);
        break;
      case kFormatString:
        // Any other kind has no text, nor has a string of another
        // implementation: nothing is appended for it.
        if (argument.kind() == kVariantString && argument.string) {
          UnicodeString* string = internalString(argument.string);
          const char16_t* units = string ? string->chars() : nullptr;
          if (units && !out_->put(units, unitLength(units))) appended = kOutOfMemory;
        }
        break;
    }
    if (appended == kOutOfMemory) growthResult_ = kOutOfMemory;
    return appended == kResultOk;
  }

  // kOutOfMemory when the text could not grow, for literal units or for an
  // argument; else kResultOk.
  tresult growthResult() const { return growthResult_; }

 private:
  FormatText* out_;
  const Variant* args_;
  int32_t argCount_;
  tresult growthResult_ = kResultOk;
};

bool isDigitUnit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }
bool isHexUnit(char16_t unit) {
  return isDigitUnit(unit) || (unit >= u'A' && unit <= u'F') || (unit >= u'a' && unit <= u'f');
}
bool isFloatUnit(char16_t unit) {
  return isDigitUnit(unit) || unit == u'+' || unit == u'-' || unit == u'.' || unit == u'E' || unit == u'e';
}

// scanFormat's sink: matches literal units against the text at the
// position and reads each argument from there.
// Thread safety: a local of one call.
class ScanSink final : public TemplateSink {
 public:
  ScanSink(const char16_t* text, Variant* args, int32_t argCount) : text_(text), args_(args), argCount_(argCount) {}

  bool putChar(char16_t unit) override {
    if (text_[position_] == 0 || text_[position_] != unit) return false;
    ++position_;
    return true;
  }

  bool putArgument(const Placeholder& placeholder) override {
    if (placeholder.index < 0 || placeholder.index >= argCount_) return false;
    Variant& argument = args_[placeholder.index];
    argument.clear();
    bool read = placeholder.type == kFormatString ? readString(argument, placeholder.width)
                                                  : readNumber(argument, placeholder.type);
    if (read) ++filled_;
    return read;
  }

  int32_t filled() const { return filled_; }

 private:
  bool readString(Variant& argument, int32_t width) {
    RefPtr<PlatformUnicodeString> string = RefPtr<PlatformUnicodeString>::adopt(PlatformUnicodeString::create());
    if (!string) return false;
    IUnicodeUtilities* utilities = GetUnicodeUtilities();
    UnitCollector collector(string.get());
    for (int32_t taken = 0; text_[position_] != 0 && (width < 0 || taken < width); ++taken) {
      char16_t unit = text_[position_];
      if (utilities->isWhitespace(unit)) break;
      if (!collector.put(unit)) break;
      ++position_;
    }
    if (!collector.flush() || collector.result() != kResultOk) return false;
    argument.type = kVariantString | kVariantShared;
    argument.string = string.detach();
    return true;
  }

  bool readNumber(Variant& argument, int32_t type) {
    bool (*fits)(char16_t) = type == kFormatHex ? isHexUnit : type == kFormatFloat ? isFloatUnit : isDigitUnit;
    int32_t start = position_;
    int32_t end = start;
    if (text_[end] == u'+' || text_[end] == u'-') ++end;
    while (text_[end] != 0 && fits(text_[end]) && end < INT32_MAX - 1) ++end;
    if (end == start) return false;
    // Every taken unit is ASCII, so the bytes are the units narrowed.
    NumberText number;
    if (!number.reserve(end - start)) return false;
    char* bytes = number.bytes();
    for (int32_t i = start; i < end; ++i) bytes[i - start] = static_cast<char>(text_[i]);
    bytes[end - start] = 0;
    position_ = end;

    // The C library saturates a number beyond its type's range and says so
    // only in errno: such a number does not fit, so it fills nothing.
    platform::CLocaleScope scope;
    errno = 0;
    if (type == kFormatFloat) {
      double value = 0;
      sscanf(bytes, "%lf", &value);
      // Out of range is infinity or (underflow) zero; a subnormal is kept.
      // Not every C library sets ERANGE for a float (MinGW's does not), so
      // the value says it too: the text holds digits and no "inf", so an
      // infinity overflowed, and a zero from a nonzero digit underflowed.
      bool outOfRange = isinf(value) || (value == 0 && hasNonzeroMantissa(bytes));
      if ((errno == ERANGE && (value == 0 || isinf(value))) || outOfRange) return false;
      argument.type = kVariantFloat;
      argument.floatValue = value;
    } else if (type == kFormatHex) {
      uint64_t value = 0;
      sscanf(bytes, "%" SCNx64, &value);
      if (errno == ERANGE) return false;
      // The 64 bits as they are: above 7fffffffffffffff reads negative.
      argument.type = kVariantInt;
      argument.intValue = static_cast<int64_t>(value);
    } else {
      int64_t value = 0;
      sscanf(bytes, "%" SCNd64, &value);
      if (errno == ERANGE) return false;
      argument.type = kVariantInt;
      argument.intValue = value;
    }
    return true;
  }

  const char16_t* text_;
  int32_t position_ = 0;  // next unit of text_ to match or read
  Variant* args_;
  int32_t argCount_;
  int32_t filled_ = 0;
};

// Prints into a cleared 256-byte buffer and appends it as ASCII. A number
// that would not fit (a width or precision too large) is refused with
// kResultFalse and nothing is appended: cutting it would change its value.
template <class Target, class... Values>
tresult appendPrinted(Target* string, const char* format, Values... values) {
  char buffer[kNumberBufferSize] = {};
  int printed;
  {
    platform::CLocaleScope scope;
    printed = snprintf(buffer, sizeof buffer, format, values...);
  }
  if (printed < 0 || printed >= kNumberBufferSize) return kResultFalse;
  return string->appendCString(kEncodingAscii, buffer, -1);
}

// Writes the digits of `magnitude` in `base` (10 or 16, upper-case) ending
// just before `end`, zero-padded to at least `minDigits`; returns where they
// start. The digits are those snprintf's "%0*" PRIu64 and "%0*" PRIX64 give;
// they need neither the C library nor its locale. Room: 64 + minDigits bytes.
char* writeDigits(uint64_t magnitude, uint32_t base, int32_t minDigits, char* end) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char* p = end;
  do {
    *--p = kDigits[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  while (end - p < minDigits) *--p = '0';
  return p;
}

// Appends an optional '-' and the digits of `magnitude`, padded to
// `minDigits`; minDigits < kNumberBufferSize.
template <class Target>
tresult appendNumber(Target* string, bool negative, uint64_t magnitude, uint32_t base, int32_t minDigits) {
  char text[kNumberBufferSize + 64];
  char* end = text + sizeof text;
  char* start = writeDigits(magnitude, base, minDigits, end);
  if (negative) *--start = '-';
  return string->appendCString(kEncodingAscii, start, static_cast<int32_t>(end - start));
}

// The first precision that appendFloatValue prints with the C library's
// rounding rather than its own half-away-from-zero step.
constexpr int32_t kFirstCorrectlyRoundedPrecision = 15;

// Appends magnitude / 10^decimals with exactly `decimals` decimals, from
// the integer's own digits: scaling back in binary would add an error of
// its own (123.456 at 13 decimals would read 123.4560000000001).
// magnitude < 2^52 and decimals < 15, so at most 16 digits.
template <class Target>
tresult appendScaledInteger(Target* string, bool negative, uint64_t magnitude, int32_t decimals) {
  char digits[64];
  char* end = digits + sizeof digits;
  char* first = writeDigits(magnitude, 10, decimals + 1, end);
  char text[32];
  int32_t length = 0;
  if (negative) text[length++] = '-';
  int32_t whole = static_cast<int32_t>(end - first) - decimals;
  memcpy(text + length, first, static_cast<size_t>(whole));
  length += whole;
  if (decimals > 0) {
    text[length++] = '.';
    memcpy(text + length, first + whole, static_cast<size_t>(decimals));
    length += decimals;
  }
  return string->appendCString(kEncodingAscii, text, length);
}

template <class Target>
tresult printInt(Target* target, int64_t value, int32_t width) {
  if (width >= kNumberBufferSize) return kResultFalse;
  // As "%0*" PRId64: the sign counts in the width.
  bool negative = value < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return appendNumber(target, negative, magnitude, 10, width - (negative ? 1 : 0));
}

template <class Target>
tresult printHex(Target* target, int64_t value, int32_t width) {
  if (width >= kNumberBufferSize) return kResultFalse;
  // Hex prints the 64-bit two's complement of a negative value.
  return appendNumber(target, false, static_cast<uint64_t>(value), 16, width);
}

template <class Target>
tresult printFloat(Target* target, double value, int32_t precision) {
  if (precision < 0) return appendPrinted(target, "%.50g", value);
  // "0." and the decimals alone would not fit.
  if (precision >= kNumberBufferSize - 2) return kResultFalse;
  // From 15 decimals on the scale factor is too coarse for the digits it
  // would decide; the C library prints those of the correctly rounded value.
  if (precision >= kFirstCorrectlyRoundedPrecision) return appendPrinted(target, "%.*f", precision, value);
  // Round half away from zero at `precision` decimals, with the scale
  // factor built by repeated multiplication.
  double up = 1.0;
  int32_t digits = precision;
  for (; digits >= 8; digits -= 8) up *= 1e8;
  for (; digits > 0; --digits) up *= 10.0;
  double scaled = value * up;
  // From 2^52 on a double has no fraction left to round, and the product
  // may have lost digits of the value (or overflowed): print the value.
  if (!isfinite(scaled) || fabs(scaled) >= 0x1p52) return appendPrinted(target, "%.*f", precision, value);
  double rounded = trunc(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
  return appendScaledInteger(target, signbit(rounded), static_cast<uint64_t>(fabs(rounded)), precision);
}

}  // namespace

tresult UnicodeStringBase::getFloatValue(double& out) {
  out = 0;
  NumberText number;
  number.load(this);
  char* bytes = number.bytes();
  if (char* comma = strchr(bytes, ',')) *comma = '.';
  double value = 0;
  platform::CLocaleScope scope;
  if (sscanf(bytes, "%lf", &value) != 1) return kResultFalse;
  out = value;
  return kResultOk;
}

tresult UnicodeStringBase::getIntValue(int64_t& out) {
  out = 0;
  NumberText number;
  number.load(this);
  const char* p = number.bytes();
  while (*p == ' ') ++p;
  bool negative = *p == '-';
  if (negative) ++p;
  if (*p < '0' || *p > '9') return kResultFalse;
  // Unsigned: an overflow wraps as the 64-bit arithmetic of the format
  // intends, without the undefined behaviour of signed overflow.
  uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<uint64_t>(*p - '0');
  out = static_cast<int64_t>(negative ? 0 - value : value);
  return kResultOk;
}

tresult UnicodeStringBase::getHexValue(int64_t& out) {
  out = 0;
  NumberText number;
  number.load(this);
  uint64_t value = 0;
  platform::CLocaleScope scope;
  if (sscanf(number.bytes(), "%" SCNx64, &value) != 1) return kResultFalse;
  out = static_cast<int64_t>(value);
  return kResultOk;
}

tresult UnicodeStringBase::appendIntValue(int64_t value, int32_t width) {
  return printInt(static_cast<IString*>(this), value, width);
}

tresult UnicodeStringBase::appendHexValue(int64_t value, int32_t width) {
  return printHex(static_cast<IString*>(this), value, width);
}

tresult UnicodeStringBase::appendFloatValue(double value, int32_t precision) {
  return printFloat(static_cast<IString*>(this), value, precision);
}

tresult UnicodeStringBase::appendFormat(IString* format, const Variant* args, int32_t argCount) {
  if (!format) return kInvalidArgument;
  if (!args || argCount < 0) argCount = 0;
  StringChars chars = {nullptr, 0};
  format->getChars(chars);
  if (!chars.chars) {
    format->releaseChars(chars);
    return kResultFalse;
  }
  tresult result;
  {
    FormatText text;
    FormatSink sink(&text, args, argCount);
    bool parsed = parseTemplate(chars.chars, sink);
    if (sink.growthResult() != kResultOk)
      result = sink.growthResult();  // the text could not grow
    else if (!parsed)
      result = kResultFalse;
    else
      result = text.length() > 0 ? append(text.units(), text.length()) : kResultOk;
  }
  format->releaseChars(chars);
  return result;
}

int32_t UnicodeStringBase::scanFormat(IString* format, Variant* args, int32_t argCount) {
  if (!format) return 0;
  if (!args || argCount < 0) argCount = 0;
  StringChars own = {nullptr, 0};
  getChars(own);
  if (!own.chars) {
    releaseChars(own);
    return 0;
  }
  StringChars chars = {nullptr, 0};
  format->getChars(chars);
  int32_t filled = 0;
  if (chars.chars) {
    ScanSink sink(own.chars, args, argCount);
    parseTemplate(chars.chars, sink);
    filled = sink.filled();
  }
  format->releaseChars(chars);
  releaseChars(own);
  return filled;
}

}  // namespace ryx
