// The regular expression over any pattern and subjects. Input: one byte of
// flags (bit 0 kRegexCaseInsensitive, bits 1-2 the thread's stack: 64, 128,
// 256 or 512 KiB), then the pattern up to the first 0x00 byte, then subjects
// separated by 0x00 bytes. Everything but the reference compile runs on a
// thread with that small a stack.
// Invariants:
// - a pattern that PCRE does not compile as written matches no subject;
// - a subject of valid UTF-8 gives the same answer through isFullMatch (a
//   String) as through isFullMatchCString, and the same answer twice;
// - the pattern "\Q" + subject (a quote left open) matches that subject
//   exactly, unless the subject holds "\E" or is invalid UTF-8, and the
//   pattern "(*UCP)" + that same quote does too: the whole-match form never
//   breaks a valid pattern;
// - the JIT gives the interpreter's answer on the same compiled form,
//   unless either reaches a limit (they count differently);
// - a pattern kept as a suffix search gives the answers of its whole-match
//   form (the pattern grouped after its settings), unless a limit is reached;
// - nothing crashes or overflows the stack, whatever the pattern.
#include <pcre.h>
#include <pthread.h>
#include <ryxtext/regex.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "regex/regular_expression.h"
#include "regex/whole_match_form.h"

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

bool limitReached(int result) {
  return result == PCRE_ERROR_MATCHLIMIT || result == PCRE_ERROR_RECURSIONLIMIT || result == PCRE_ERROR_JIT_STACKLIMIT;
}

void expectEnginesAgree(int jit, int interpreter) {
  if (!limitReached(jit) && !limitReached(interpreter)) FUZZ_CHECK((jit >= 0) == (interpreter >= 0));
}

String stringOf(const std::u16string& units) {
  String value;
  if (!units.empty()) FUZZ_CHECK(value.assign(units.c_str(), static_cast<int32_t>(units.size())) == kResultOk);
  return value;
}

struct Run {
  int32_t flags;
  std::vector<std::string> parts;  // the pattern, then the subjects
  bool valid;                      // whether PCRE compiles the pattern on a large stack
};

void runOnSmallStack(const Run& run) {
  using Engine = ryx::RegularExpression::Engine;
  const std::string& pattern = run.parts[0];
  IRegularExpression* regex = CreateRegularExpression();
  FUZZ_CHECK(regex);
  FUZZ_CHECK(regex->setPatternCString(pattern.c_str(), run.flags) == kResultOk);
  auto* object = static_cast<ryx::RegularExpression*>(regex);
  ryx::RegularExpression* grouped = nullptr;
  if (object->isSuffixSearch()) {
    size_t lead = ryx::leadingSettingsLength(pattern.c_str(), pattern.size());
    std::string whole = pattern.substr(0, lead) + "(?:" + pattern.substr(lead) + "\\E)";
    grouped = ryx::RegularExpression::create();
    FUZZ_CHECK(grouped);
    FUZZ_CHECK(grouped->setPatternCString(whole.c_str(), run.flags) == kResultOk);
    FUZZ_CHECK(!grouped->isSuffixSearch());
    if (!grouped->isCompiled()) {  // one level deeper than the small stack allows
      grouped->release();
      grouped = nullptr;
    }
  }
  std::u16string units;
  for (size_t i = 1; i < run.parts.size(); ++i) {
    const std::string& subject = run.parts[i];
    bool matched = regex->isFullMatchCString(subject.c_str());
    if (!run.valid) FUZZ_CHECK(!matched);
    FUZZ_CHECK(regex->isFullMatchCString(subject.c_str()) == matched);
    int interpreter = object->matchResult(Engine::kInterpreter, subject.c_str(), subject.size());
    expectEnginesAgree(object->matchResult(Engine::kAny, subject.c_str(), subject.size()), interpreter);
    if (grouped)
      expectEnginesAgree(grouped->matchResult(Engine::kInterpreter, subject.c_str(), subject.size()), interpreter);
    if (toUtf16(subject, units)) {
      String value = stringOf(units);
      FUZZ_CHECK(regex->isFullMatch(&value) == matched);
      if (object->isCompiledForUtf16())
        expectEnginesAgree(object->matchResult(Engine::kAny, units.c_str(), units.size()),
                           object->matchResult(Engine::kInterpreter, units.c_str(), units.size()));
    }
  }

  // An open quote of each subject matches exactly that subject.
  IRegularExpression* quoted = CreateRegularExpression();
  FUZZ_CHECK(quoted);
  for (size_t i = 0; i < run.parts.size(); ++i) {
    const std::string& text = run.parts[i];
    if (text.find("\\E") != std::string::npos || !toUtf16(text, units)) continue;
    for (const char* prefix : {"\\Q", "(*UCP)\\Q"}) {
      FUZZ_CHECK(quoted->setPatternCString((prefix + text).c_str(), 0) == kResultOk);
      FUZZ_CHECK(quoted->isFullMatchCString(text.c_str()));
      FUZZ_CHECK(!quoted->isFullMatchCString((text + "x").c_str()));
    }
  }
  quoted->release();
  if (grouped) grouped->release();
  regex->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Run run;
  run.flags = data[0] & 1;
  size_t stackBytes = size_t{64 * 1024} << ((data[0] >> 1) & 3);
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t start = 0;
  for (size_t at; (at = rest.find('\0', start)) != std::string::npos; start = at + 1)
    run.parts.push_back(rest.substr(start, at - start));
  run.parts.push_back(rest.substr(start));
  // On this thread's stack: PCRE's own nesting limit keeps it within 8 MiB.
  run.valid = compiles(run.parts[0], run.flags);

  pthread_attr_t attributes;
  FUZZ_CHECK(pthread_attr_init(&attributes) == 0);
  FUZZ_CHECK(pthread_attr_setstacksize(&attributes, stackBytes) == 0);
  pthread_t thread;
  auto body = [](void* argument) -> void* {
    runOnSmallStack(*static_cast<const Run*>(argument));
    return nullptr;
  };
  FUZZ_CHECK(pthread_create(&thread, &attributes, body, &run) == 0);
  FUZZ_CHECK(pthread_join(thread, nullptr) == 0);
  pthread_attr_destroy(&attributes);
  return 0;
}
