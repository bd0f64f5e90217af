// IString::appendCString and appendPascalString with every 8-bit encoding
// (the code-page conversion over ICU), and toCString back. Input: one byte
// choosing the encoding, one choosing the call and prefix, one the output
// size for toCString, then the 8-bit text (up to its first NUL).
// Invariants:
// - appendCString returns kResultOk for non-empty text and appends exactly
//   the units of a conversion that keeps the text before it unchanged;
// - 'ASCI' widens each byte as a signed value, 'Lat1' as unsigned; every
//   single-byte page gives one unit per byte and maps bytes below 0x80 to
//   themselves; well-formed UTF-8 gives its own UTF-16 and converts back to
//   the same bytes;
// - converting the units back to the page and reading them again gives the
//   same units (when no byte was malformed or unmapped);
// - toCString into a short buffer writes nothing past its size, succeeds
//   exactly when the text and its NUL fit, and else leaves a NUL last;
//   toPascalString does the same after its length byte.
#include <ryxtext/strings.h>
#include <string.h>

#include "fuzz_support.h"
#include "support/platform_rules.h"

namespace {

const TextEncoding kEncodings[] = {kEncodingAscii,    kEncodingLatin1,   kEncodingAnsi, kEncodingCp437,
                                   kEncodingMacRoman, kEncodingShiftJis, kEncodingUtf8, kEncodingSystem};

// Strict UTF-8 (at most 4 bytes, no surrogates, up to U+10FFFF) to UTF-16;
// false when the bytes are not well formed.
bool strictUtf8(const std::string& in, std::u16string* out) {
  const auto* p = reinterpret_cast<const uint8_t*>(in.data());
  size_t n = in.size();
  for (size_t i = 0; i < n;) {
    uint8_t b = p[i];
    int length;
    uint32_t value;
    uint8_t lowest = 0x80, highest = 0xBF;
    if (b < 0x80) {
      out->push_back(b);
      ++i;
      continue;
    } else if (b >= 0xC2 && b < 0xE0) {
      length = 2, value = b & 0x1F;
    } else if (b >= 0xE0 && b < 0xF0) {
      length = 3, value = b & 0x0F;
      if (b == 0xE0) lowest = 0xA0;
      if (b == 0xED) highest = 0x9F;
    } else if (b >= 0xF0 && b < 0xF5) {
      length = 4, value = b & 0x07;
      if (b == 0xF0) lowest = 0x90;
      if (b == 0xF4) highest = 0x8F;
    } else {
      return false;
    }
    if (n - i < static_cast<size_t>(length)) return false;
    for (int j = 1; j < length; ++j) {
      uint8_t next = p[i + j];
      if (next < (j == 1 ? lowest : 0x80) || next > (j == 1 ? highest : 0xBF)) return false;
      value = value << 6 | (next & 0x3F);
    }
    if (value > 0xFFFF) {
      out->push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(value));
    }
    i += static_cast<size_t>(length);
  }
  return true;
}

std::u16string textOf(IString* string) {
  StringChars chars = {nullptr, 0};
  string->getChars(chars);
  std::u16string text = chars.chars ? std::u16string(chars.chars) : std::u16string();
  string->releaseChars(chars);
  return text;
}

// toCString into exactly `size` bytes followed by guards.
tresult toCStringChecked(IString* string, TextEncoding encoding, int32_t size, std::string* out) {
  std::vector<char> buffer(static_cast<size_t>(size) + 16, '\x5A');
  tresult result = string->toCString(encoding, buffer.data(), size);
  for (size_t k = static_cast<size_t>(size); k < buffer.size(); ++k) FUZZ_CHECK(buffer[k] == '\x5A');
  FUZZ_CHECK(result == kResultOk || result == kOutOfMemory);
  if (result == kResultOk) {
    FUZZ_CHECK(memchr(buffer.data(), 0, static_cast<size_t>(size)) != nullptr);  // the NUL fits
    *out = std::string(buffer.data());
  } else {
    FUZZ_CHECK(buffer[static_cast<size_t>(size) - 1] == 0);
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader reader(data, size);
  TextEncoding encoding = kEncodings[reader.below(8)];
  uint8_t how = reader.byte();
  uint32_t outChoice = reader.byte();
  std::string bytes = reader.rest();
  bytes = bytes.substr(0, strlen(bytes.c_str()));  // the text ends at its first NUL
  bool pascal = (how & 1) && bytes.size() <= 255;
  bool counted = (how & 2) != 0;

  IString* string = GetEmptyString()->clone();
  FUZZ_CHECK(string);
  std::u16string prefix = (how & 4) ? u"pre\u00E9\U0001F600" : u"";
  if (!prefix.empty()) FUZZ_CHECK(string->assign(prefix.c_str(), -1) == kResultOk);

  tresult result;
  if (pascal) {
    std::string counted8 = std::string(1, static_cast<char>(bytes.size())) + bytes;
    result = string->appendPascalString(encoding, reinterpret_cast<const uint8_t*>(counted8.data()));
  } else {
    result = string->appendCString(encoding, bytes.c_str(), counted ? static_cast<int32_t>(bytes.size()) : -1);
  }
  FUZZ_CHECK(result == kResultOk);
  std::u16string text = textOf(string);
  FUZZ_CHECK(text.compare(0, prefix.size(), prefix) == 0);
  std::u16string added = text.substr(prefix.size());
  // A byte sequence may decode to U+0000 only from a NUL byte, and there is
  // none: the appended units are all there.
  bool singleByte = encoding != kEncodingShiftJis && encoding != kEncodingUtf8 && encoding != kEncodingSystem;
  if (singleByte) FUZZ_CHECK(added.size() == bytes.size());
  for (size_t i = 0; singleByte && i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (encoding == kEncodingAscii)
      FUZZ_CHECK(added[i] == static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(byte))));
    else if (encoding == kEncodingLatin1 || byte < 0x80)
      FUZZ_CHECK(added[i] == byte);
  }
  std::u16string strict;
  // The system's code page is UTF-8 on Linux, an ANSI page on Windows.
  bool utf8 = encoding == kEncodingUtf8 || (encoding == kEncodingSystem && testing_support::systemIsUtf8());
  bool wellFormed = utf8 && strictUtf8(bytes, &strict);
  if (wellFormed) FUZZ_CHECK(added == strict);

  // Back to the page and read again: the same units, when every unit came
  // from a mapped byte sequence ('ASCI' stores bytes, not characters).
  IString* part = GetEmptyString()->clone();
  FUZZ_CHECK(part);
  if (!added.empty()) FUZZ_CHECK(part->assign(added.c_str(), -1) == kResultOk);
  int32_t room = static_cast<int32_t>(4 * added.size() + 1);
  std::string back;
  FUZZ_CHECK(toCStringChecked(part, encoding, room, &back) == kResultOk);
  if (added.find(u'\uFFFD') == std::u16string::npos && encoding != kEncodingAscii) {
    if (singleByte || wellFormed) FUZZ_CHECK(back == bytes);
    IString* again = GetEmptyString()->clone();
    FUZZ_CHECK(again);
    FUZZ_CHECK(again->appendCString(encoding, back.c_str(), -1) == kResultOk);
    FUZZ_CHECK(textOf(again) == added);
    again->release();
  }
  // A short buffer: it fits exactly when the whole conversion and its NUL do.
  int32_t small = 1 + static_cast<int32_t>(outChoice % (back.size() + 3));
  std::string cut;
  tresult fits = toCStringChecked(part, encoding, small, &cut);
  FUZZ_CHECK((fits == kResultOk) == (static_cast<size_t>(small) > back.size()));
  if (fits == kResultOk) FUZZ_CHECK(cut == back);
  // The Pascal form: a length byte (at most 254), then the same bytes.
  std::vector<uint8_t> pascalOut(static_cast<size_t>(small) + 1 + 16, 0x5A);
  tresult pascalFits = part->toPascalString(encoding, pascalOut.data(), small + 1);
  for (size_t k = static_cast<size_t>(small) + 1; k < pascalOut.size(); ++k) FUZZ_CHECK(pascalOut[k] == 0x5A);
  FUZZ_CHECK((pascalFits == kResultOk) == (fits == kResultOk));
  if (pascalFits == kResultOk) {
    FUZZ_CHECK(pascalOut[0] == (back.size() < 254 ? back.size() : 254));
    FUZZ_CHECK(memcmp(pascalOut.data() + 1, back.c_str(), back.size() + 1) == 0);
  } else {
    FUZZ_CHECK(pascalOut[0] == 0);
  }
  part->release();
  string->release();
  return 0;
}
