// IRegularExpression against PCRE2 with its JIT, in one run, printed as a
// table of ratios (ryxtext time / PCRE2 time) after the runs:
//
// - isFullMatch on String subjects against pcre2_match of the 16-bit
//   library on the same UTF-16 units;
// - isFullMatchCString on UTF-8 subjects against pcre2_match of the 8-bit
//   library on the same bytes;
//
// over the "text" values of twitter.json, with three patterns a tweet
// filter might use: a URL, a mention and a case-insensitive word list, each
// "(?s).*" X ".*", which the library keeps as a suffix search; and the URL
// once more as "[\s\S]*" X "[\s\S]*", the same question in a shape kept as
// the anchored whole-match form, for what the JIT path costs alone. The
// peer compiles the pattern with PCRE2_ANCHORED | PCRE2_ENDANCHORED (PCRE2's
// own whole-subject match) and PCRE2_UTF, JIT-compiles it and matches
// through pcre2_match with one match block made beforehand, so it checks
// the subject's UTF as the library does. Every subject gets the same
// answer from all four before anything is timed.
#define PCRE2_CODE_UNIT_WIDTH 0
#include <benchmark/benchmark.h>
#include <pcre2.h>
#include <ryxtext/ryxtext.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ratio_reporter.h"
#include "support/tweet_texts.h"

namespace {

using Tweets = bench::TweetTexts;

const Tweets& tweets() {
  static const Tweets corpus = bench::readTweetTexts(RYXTEXT_BENCH_DATA, "pcre2_bench");
  return corpus;
}

struct Pattern {
  const char* name;
  const char* text;
  int32_t flags;
};
const Pattern kPatterns[] = {
    {"url", "(?s).*https?://[A-Za-z0-9./?=_%:&#+-]+.*", 0},
    {"mention", "(?s).*@\\w+.*", 0},
    {"words-caseless", "(?s).*\\b(?:love|happy|great|thanks|awesome|today)\\b.*", kRegexCaseInsensitive},
    {"url-anchored", "[\\s\\S]*https?://[A-Za-z0-9./?=_%:&#+-]+[\\s\\S]*", 0},
};

uint32_t peerOptions(const Pattern& pattern) {
  return PCRE2_UTF | PCRE2_ANCHORED | PCRE2_ENDANCHORED |
         ((pattern.flags & kRegexCaseInsensitive) ? PCRE2_CASELESS : 0u);
}

// The peer in one code-unit width: the compiled and JIT-compiled pattern
// and its match block.
struct Peer8 {
  pcre2_code_8* code = nullptr;
  pcre2_match_data_8* data = nullptr;
  explicit Peer8(const Pattern& pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(pattern.text), PCRE2_ZERO_TERMINATED, peerOptions(pattern),
                           &error, &offset, nullptr);
    if (!code || pcre2_jit_compile_8(code, PCRE2_JIT_COMPLETE) != 0) {
      std::fprintf(stderr, "pcre2_bench: %s: no 8-bit JIT\n", pattern.name);
      std::exit(1);
    }
    data = pcre2_match_data_create_from_pattern_8(code, nullptr);
  }
  ~Peer8() {
    pcre2_match_data_free_8(data);
    pcre2_code_free_8(code);
  }
  bool matches(const std::string& subject) const {
    return pcre2_match_8(code, reinterpret_cast<PCRE2_SPTR8>(subject.data()), subject.size(), 0, 0, data, nullptr) >= 0;
  }
};

struct Peer16 {
  pcre2_code_16* code = nullptr;
  pcre2_match_data_16* data = nullptr;
  explicit Peer16(const Pattern& pattern) {
    std::u16string text(pattern.text, pattern.text + std::char_traits<char>::length(pattern.text));  // ASCII
    int error = 0;
    PCRE2_SIZE offset = 0;
    code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(text.c_str()), text.size(), peerOptions(pattern), &error,
                            &offset, nullptr);
    if (!code || pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE) != 0) {
      std::fprintf(stderr, "pcre2_bench: %s: no 16-bit JIT\n", pattern.name);
      std::exit(1);
    }
    data = pcre2_match_data_create_from_pattern_16(code, nullptr);
  }
  ~Peer16() {
    pcre2_match_data_free_16(data);
    pcre2_code_free_16(code);
  }
  bool matches(const std::u16string& subject) const {
    return pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(subject.data()), subject.size(), 0, 0, data, nullptr) >=
           0;
  }
};

IRegularExpression* createRegex(const Pattern& pattern) {
  IRegularExpression* regex = CreateRegularExpression();
  regex->setPatternCString(pattern.text, pattern.flags);
  return regex;
}

void registerPattern(const Pattern& pattern) {
  const Tweets& t = tweets();
  {
    IRegularExpression* regex = createRegex(pattern);
    Peer8 peer8(pattern);
    Peer16 peer16(pattern);
    size_t matches = 0;
    for (size_t i = 0; i < t.utf8.size(); ++i) {
      bool answer = peer8.matches(t.utf8[i]);
      if (regex->isFullMatch(&t.strings[i]) != answer || regex->isFullMatchCString(t.utf8[i].c_str()) != answer ||
          peer16.matches(t.utf16[i]) != answer) {
        std::fprintf(stderr, "pcre2_bench: %s: the answers differ on tweet %zu\n", pattern.name, i);
        std::exit(1);
      }
      matches += answer;
    }
    std::printf("%s: %zu of %zu tweets match\n", pattern.name, matches, t.utf8.size());
    regex->release();
  }

  std::string name = pattern.name;
  benchmark::RegisterBenchmark(("isFullMatch/" + name + "/ryxtext").c_str(), [pattern](benchmark::State& state) {
    const Tweets& t = tweets();
    IRegularExpression* regex = createRegex(pattern);
    for (auto _ : state)
      for (const String& text : t.strings) benchmark::DoNotOptimize(regex->isFullMatch(&text));
    regex->release();
  });
  benchmark::RegisterBenchmark(("isFullMatch/" + name + "/peer").c_str(), [pattern](benchmark::State& state) {
    const Tweets& t = tweets();
    Peer16 peer(pattern);
    for (auto _ : state)
      for (const std::u16string& text : t.utf16) benchmark::DoNotOptimize(peer.matches(text));
  });
  benchmark::RegisterBenchmark(("isFullMatchCString/" + name + "/ryxtext").c_str(), [pattern](benchmark::State& state) {
    const Tweets& t = tweets();
    IRegularExpression* regex = createRegex(pattern);
    for (auto _ : state)
      for (const std::string& text : t.utf8) benchmark::DoNotOptimize(regex->isFullMatchCString(text.c_str()));
    regex->release();
  });
  benchmark::RegisterBenchmark(("isFullMatchCString/" + name + "/peer").c_str(), [pattern](benchmark::State& state) {
    const Tweets& t = tweets();
    Peer8 peer(pattern);
    for (auto _ : state)
      for (const std::string& text : t.utf8) benchmark::DoNotOptimize(peer.matches(text));
  });
}

}  // namespace

int main(int argc, char** argv) {
  for (const Pattern& pattern : kPatterns) registerPattern(pattern);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter("/peer", "PCRE2");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
