// IRegularExpression::isFullMatch (String subjects) and isFullMatchCString
// (UTF-8 subjects) against pcre_exec (no JIT) called directly with the
// plain whole-match form "(?:" pattern "\E)\z" (pcrecpp's FullMatch), the
// same options and anchoring, over the "text" values
// of twitter.json with three patterns: a URL, a hashtag and a
// case-insensitive word list; printed as a table of ratios (ryxtext time /
// peer time) after the runs.
#include <benchmark/benchmark.h>
#include <pcre.h>
#include <ryxtext/ryxtext.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/ratio_reporter.h"
#include "support/tweet_texts.h"

namespace {

using Tweets = bench::TweetTexts;

const Tweets& tweets() {
  static const Tweets corpus = bench::readTweetTexts(RYXTEXT_BENCH_DATA, "regex_bench");
  return corpus;
}

struct Pattern {
  const char* name;
  const char* text;
  int32_t flags;
};
const Pattern kPatterns[] = {
    {"url", "(?s).*https?://[A-Za-z0-9./?=_%:&#+-]+.*", 0},
    {"hashtag", "(?s).*#\\w+.*", 0},
    {"words-caseless", "(?s).*\\b(?:love|happy|great|thanks|awesome|today)\\b.*", kRegexCaseInsensitive},
};

// The plain whole-match form of these patterns (none has a leading
// setting): "(?:" pattern "\E)\z", with the same options. The library keeps
// them, which begin with "(?s).*", as suffix searches instead.
pcre* compileWholeMatch(const Pattern& pattern) {
  // The group keeps any alternation inside the anchor, \E ends a \Q the pattern may have left open
  // so that the closing parenthesis is not taken literally, and \z, unlike $, refuses to stop
  // before a final line break. The hashtag pattern becomes (?:(?s).*#\w+.*\E)\z.
  std::string form = std::string("(?:") + pattern.text + "\\E)\\z";
  const char* error = nullptr;
  int offset = 0;
  // PCRE_UTF8 makes the dot and the classes step over whole characters instead of bytes. PCRE_UCP
  // is not set, so \w does not match Japanese letters and a tag written only in them is no hashtag
  // here.
  int options = PCRE_UTF8 | ((pattern.flags & kRegexCaseInsensitive) ? PCRE_CASELESS : 0);
  pcre* compiled = pcre_compile(form.c_str(), options, &error, &offset, nullptr);
  if (!compiled) {
    std::fprintf(stderr, "regex_bench: %s: %s\n", pattern.name, error);
    std::exit(1);
  }
  return compiled;
}

// Each call compiles a separate expression, which the caller must release.
IRegularExpression* createRegex(const Pattern& pattern) {
  IRegularExpression* regex = CreateRegularExpression();
  regex->setPatternCString(pattern.text, pattern.flags);
  return regex;
}

size_t peerMatches(pcre* compiled, const Tweets& t) {
  size_t matches = 0;
  // PCRE wants a multiple of three and uses the last third as work space, so three ints hold just
  // the start and end of the whole match. The patterns have no capturing groups, so no more is
  // needed. Any result from 0 up counts as a match; a negative one, whether no match or an error,
  // does not.
  int ovector[3];
  for (const std::string& text : t.utf8)
    matches +=
        pcre_exec(compiled, nullptr, text.data(), static_cast<int>(text.size()), 0, PCRE_ANCHORED, ovector, 3) >= 0;
  return matches;
}

// Runs all three ways of matching once over the corpus, exits if their counts differ, and then
// registers four benchmarks. Their lambdas capture the pattern by value and build their own
// compiled objects, so the two made for the check can be freed here.
void registerRegex(const Pattern& pattern) {
  const Tweets& t = tweets();
  // The three must agree before any is timed.
  IRegularExpression* regex = createRegex(pattern);
  pcre* compiled = compileWholeMatch(pattern);
  size_t ours = 0, oursCString = 0;
  for (const String& text : t.strings) ours += regex->isFullMatch(&text);
  for (const std::string& text : t.utf8) oursCString += regex->isFullMatchCString(text.c_str());
  size_t peer = peerMatches(compiled, t);
  // Compares totals: each match adds 1 to its count, and both library forms must reach the number
  // pcre_exec gives.
  if (ours != peer || oursCString != peer) {
    std::fprintf(stderr, "regex_bench: %s: %zu / %zu matches, pcre_exec %zu\n", pattern.name, ours, oursCString, peer);
    std::exit(1);
  }
  std::printf("%s: %zu of %zu tweets match\n", pattern.name, peer, t.utf8.size());
  regex->release();
  pcre_free(compiled);

  // The two sides of one row share the name up to the last slash, as in isFullMatch/url/ryxtext
  // and isFullMatch/url/peer.
  std::string base = std::string("isFullMatch/") + pattern.name;
  benchmark::RegisterBenchmark((base + "/ryxtext").c_str(), [pattern](benchmark::State& state) {
    const Tweets& t = tweets();
    // Created before the loop, so compiling the pattern is not timed. One iteration matches every
    // tweet once.
    IRegularExpression* regex = createRegex(pattern);
    for (auto _ : state)
      for (const String& text : t.strings) benchmark::DoNotOptimize(regex->isFullMatch(&text));
    regex->release();
  });
  benchmark::RegisterBenchmark((std::string("isFullMatchCString/") + pattern.name + "/ryxtext").c_str(),
                               [pattern](benchmark::State& state) {
                                 const Tweets& t = tweets();
                                 IRegularExpression* regex = createRegex(pattern);
                                 for (auto _ : state)
                                   for (const std::string& text : t.utf8)
                                     benchmark::DoNotOptimize(regex->isFullMatchCString(text.c_str()));
                                 regex->release();
                               });
  // The same peer serves both rows of the table.
  for (const char* row : {"isFullMatch/", "isFullMatchCString/"}) {
    benchmark::RegisterBenchmark((std::string(row) + pattern.name + "/peer").c_str(),
                                 [pattern](benchmark::State& state) {
                                   const Tweets& t = tweets();
                                   pcre* compiled = compileWholeMatch(pattern);
                                   for (auto _ : state) benchmark::DoNotOptimize(peerMatches(compiled, t));
                                   pcre_free(compiled);
                                 });
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const Pattern& pattern : kPatterns) registerRegex(pattern);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
