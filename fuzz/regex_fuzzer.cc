// The regular expression over any pattern and subjects. Input: one byte of
// flags, then the pattern up to the first 0x00 byte, then subjects
// separated by 0x00 bytes.
// Invariants:
// - a pattern that PCRE does not compile as written matches no subject;
// - a subject of valid UTF-8 gives the same answer through isFullMatch (a
//   String) as through isFullMatchCString, and the same answer twice;
// - the pattern "\Q" + subject (a quote left open) matches that subject
//   exactly, unless the subject holds "\E" or is invalid UTF-8, and the
//   pattern "(*UCP)" + that same quote does too: the whole-match form never
//   breaks a valid pattern;
// - nothing crashes or overflows the stack, whatever the pattern.
#include <pcre.h>
#include <ryxtext/regex.h>

#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

bool compiles(const std::string& pattern, int32_t flags) {
  const char* error = nullptr;
  int offset = 0;
  pcre* compiled = pcre_compile(pattern.c_str(), PCRE_UTF8 | ((flags & kRegexCaseInsensitive) ? PCRE_CASELESS : 0),
                                &error, &offset, nullptr);
  if (compiled) pcre_free(compiled);
  return compiled != nullptr;
}

// Strict UTF-8 to UTF-16 (as PCRE's own check: no surrogates, no overlong
// forms, nothing above U+10FFFF); false when malformed.
bool toUtf16(const std::string& in, std::u16string& out) {
  out.clear();
  for (size_t i = 0; i < in.size();) {
    unsigned char lead = static_cast<unsigned char>(in[i]);
    size_t n = lead < 0x80                    ? 1
               : lead >= 0xC2 && lead <= 0xDF ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
    if (n == 0 || i + n > in.size()) return false;
    uint32_t cp = n == 1 ? lead : lead & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      unsigned char c = static_cast<unsigned char>(in[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    static const uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD7C0 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return true;
}

String stringOf(const std::u16string& units) {
  String value;
  if (!units.empty()) FUZZ_CHECK(value.assign(units.c_str(), static_cast<int32_t>(units.size())) == kResultOk);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int32_t flags = data[0] & 1;
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = rest.find('\0', start)) != std::string::npos; start = at + 1)
    parts.push_back(rest.substr(start, at - start));
  parts.push_back(rest.substr(start));
  const std::string& pattern = parts[0];

  IRegularExpression* regex = CreateRegularExpression();
  FUZZ_CHECK(regex);
  FUZZ_CHECK(regex->setPatternCString(pattern.c_str(), flags) == kResultOk);
  bool valid = compiles(pattern, flags);
  std::u16string units;
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string& subject = parts[i];
    bool matched = regex->isFullMatchCString(subject.c_str());
    if (!valid) FUZZ_CHECK(!matched);
    FUZZ_CHECK(regex->isFullMatchCString(subject.c_str()) == matched);
    if (toUtf16(subject, units)) {
      String value = stringOf(units);
      FUZZ_CHECK(regex->isFullMatch(&value) == matched);
    }
  }

  // An open quote of each subject matches exactly that subject.
  IRegularExpression* quoted = CreateRegularExpression();
  FUZZ_CHECK(quoted);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& text = parts[i];
    if (text.find("\\E") != std::string::npos || !toUtf16(text, units)) continue;
    for (const char* prefix : {"\\Q", "(*UCP)\\Q"}) {
      FUZZ_CHECK(quoted->setPatternCString((prefix + text).c_str(), 0) == kResultOk);
      FUZZ_CHECK(quoted->isFullMatchCString(text.c_str()));
      FUZZ_CHECK(!quoted->isFullMatchCString((text + "x").c_str()));
    }
  }
  quoted->release();
  regex->release();
  return 0;
}
