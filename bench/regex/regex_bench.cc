// Two comparisons in one run, printed as a table of ratios (ryxtext time /
// peer time) after the runs:
//
// - IRegularExpression::isFullMatch (String subjects) and
//   isFullMatchCString (UTF-8 subjects) against pcre_exec (no JIT)
//   called directly with the same compiled whole-match form, options and
//   anchoring, over the "text" values of twitter.json with three patterns:
//   a URL, a hashtag and a case-insensitive word list.
// - ITranslationTable: loading a 10 000-entry catalog made by msgfmt and
//   looking up every key with translateCString, against GNU gettext's
//   dcgettext after bindtextdomain on the same catalog file (each timed
//   load is a domain gettext has not seen, so it maps the file again); and
//   the look-ups alone on a loaded table or domain.
#include <benchmark/benchmark.h>
#include <libintl.h>
#include <locale.h>
#include <pcre.h>
#include <rapidjson/document.h>
#include <ryxtext/ryxtext.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/memory_stream.h"
#include "support/ratio_reporter.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// ---- regular expressions ----

struct Tweets {
  std::vector<std::string> utf8;
  std::vector<String> strings;
};

const Tweets& tweets() {
  static const Tweets corpus = [] {
    Tweets t;
    rapidjson::Document document;
    std::string json = readFile(std::string(RYXTEXT_BENCH_DATA) + "/json/twitter.json");
    document.Parse(json.c_str());
    if (document.HasParseError() || !document.HasMember("statuses")) {
      std::fprintf(stderr, "regex_bench: cannot read twitter.json\n");
      std::exit(1);
    }
    for (const auto& status : document["statuses"].GetArray()) {
      const auto& text = status["text"];
      t.utf8.emplace_back(text.GetString(), text.GetStringLength());
      String value;
      value.appendCString(kEncodingUtf8, t.utf8.back().c_str());
      t.strings.push_back(value);
    }
    return t;
  }();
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

// The whole-match form the library compiles for these patterns (none has a
// leading setting): "(?:" pattern "\E)\z", with the same options.
pcre* compileWholeMatch(const Pattern& pattern) {
  std::string form = std::string("(?:") + pattern.text + "\\E)\\z";
  const char* error = nullptr;
  int offset = 0;
  int options = PCRE_UTF8 | ((pattern.flags & kRegexCaseInsensitive) ? PCRE_CASELESS : 0);
  pcre* compiled = pcre_compile(form.c_str(), options, &error, &offset, nullptr);
  if (!compiled) {
    std::fprintf(stderr, "regex_bench: %s: %s\n", pattern.name, error);
    std::exit(1);
  }
  return compiled;
}

IRegularExpression* createRegex(const Pattern& pattern) {
  IRegularExpression* regex = CreateRegularExpression();
  regex->setPatternCString(pattern.text, pattern.flags);
  return regex;
}

size_t peerMatches(pcre* compiled, const Tweets& t) {
  size_t matches = 0;
  int ovector[3];
  for (const std::string& text : t.utf8)
    matches +=
        pcre_exec(compiled, nullptr, text.data(), static_cast<int>(text.size()), 0, PCRE_ANCHORED, ovector, 3) >= 0;
  return matches;
}

void registerRegex(const Pattern& pattern) {
  const Tweets& t = tweets();
  // The three must agree before any is timed.
  IRegularExpression* regex = createRegex(pattern);
  pcre* compiled = compileWholeMatch(pattern);
  size_t ours = 0, oursCString = 0;
  for (const String& text : t.strings) ours += regex->isFullMatch(&text);
  for (const std::string& text : t.utf8) oursCString += regex->isFullMatchCString(text.c_str());
  size_t peer = peerMatches(compiled, t);
  if (ours != peer || oursCString != peer) {
    std::fprintf(stderr, "regex_bench: %s: %zu / %zu matches, pcre_exec %zu\n", pattern.name, ours, oursCString, peer);
    std::exit(1);
  }
  std::printf("%s: %zu of %zu tweets match\n", pattern.name, peer, t.utf8.size());
  regex->release();
  pcre_free(compiled);

  std::string base = std::string("isFullMatch/") + pattern.name;
  benchmark::RegisterBenchmark((base + "/ryxtext").c_str(), [pattern](benchmark::State& state) {
    const Tweets& t = tweets();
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

// ---- translation ----

constexpr int kEntries = 10000;
constexpr int kLoadIterations = 40;
constexpr int kLoadRepetitions = 5;

struct Catalog {
  std::string folder;                 // holds C.utf8/LC_MESSAGES/<domain>.mo
  std::string path;                   // the catalog itself
  std::vector<std::string> keys;      // every msgid
  std::vector<std::string> expected;  // its msgstr
};

// UI-like texts of varied length and varied first and last bytes.
std::string keyText(int i) {
  static const char* const kVerbs[] = {"Open", "Save", "Close", "Print", "Export", "Import", "Delete", "Rename",
                                       "Show", "Hide", "Sort",  "Copy",  "Paste",  "Undo",   "Redo",   "Find"};
  static const char* const kObjects[] = {"the file",        "all documents", "this page",   "selected rows",
                                         "the preferences", "recent items",  "the toolbar", "a new window",
                                         "bookmarks",       "the history",   "spelling",    "the margins"};
  static const char* const kEnds[] = {"", "...", " now", " later?", " for %s", " (%d items)", " again", ":"};
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%s %s %d%s", kVerbs[i % 16], kObjects[(i / 16) % 12], i, kEnds[(i / 7) % 8]);
  return buffer;
}

std::string poQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\\\"") : std::string(1, c);
  return out + "\"";
}

const Catalog& catalog() {
  static const Catalog made = [] {
    Catalog c;
    char folder[] = "/tmp/ryxtext-regex-bench-XXXXXX";
    if (!mkdtemp(folder)) std::exit(1);
    c.folder = folder;
    std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (int i = 0; i < kEntries; ++i) {
      c.keys.push_back(keyText(i));
      c.expected.push_back("traduction " + std::to_string(i) + " de " + c.keys.back());
      po += "#, no-c-format\nmsgid " + poQuoted(c.keys.back()) + "\nmsgstr " + poQuoted(c.expected.back()) + "\n\n";
    }
    std::string messages = c.folder + "/C.utf8/LC_MESSAGES";
    std::string source = c.folder + "/bench.po";
    c.path = c.folder + "/bench.mo";
    std::ofstream(source) << po;
    std::string command = "mkdir -p '" + messages + "' && " + RYXTEXT_MSGFMT + " -o '" + c.path + "' '" + source + "'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "regex_bench: msgfmt failed\n");
      std::exit(1);
    }
    // One domain per timed load (gettext keeps a domain once loaded), all
    // the same file.
    for (int i = 0; i <= kLoadIterations * (kLoadRepetitions + 1) + 1; ++i) {
      std::string link = messages + "/bench" + std::to_string(i) + ".mo";
      if (symlink(c.path.c_str(), link.c_str()) != 0) std::exit(1);
    }
    return c;
  }();
  return made;
}

// A table with the catalog read from its file, as a program would load it.
ITranslationTable* loadTable(const Catalog& c) {
  ITranslationTable* table = CreateTranslationTable();
  testing_support::MemoryStream* stream = testing_support::MemoryStream::create(readFile(c.path));
  if (table->load(stream, nullptr) != kResultOk) std::exit(1);
  stream->release();
  return table;
}

size_t lookUpAll(ITranslationTable* table, const Catalog& c) {
  size_t found = 0;
  CString context;
  String out;
  for (const std::string& key : c.keys) {
    CString keyValue(key.c_str());
    found += table->translateCString(&out, &context, &keyValue) == kResultOk;
  }
  return found;
}

size_t dcgettextAll(const char* domain, const Catalog& c) {
  size_t found = 0;
  for (const std::string& key : c.keys) found += dcgettext(domain, key.c_str(), LC_MESSAGES) != key.c_str();
  return found;
}

int nextDomain = 0;
std::string bindNewDomain(const Catalog& c) {
  std::string domain = "bench" + std::to_string(nextDomain++);
  bindtextdomain(domain.c_str(), c.folder.c_str());
  return domain;
}

void registerTranslation() {
  const Catalog& c = catalog();
  if (!setlocale(LC_ALL, "C.utf8")) {
    std::fprintf(stderr, "regex_bench: no C.utf8 locale for gettext\n");
    std::exit(1);
  }
  // Both find every key with the same translation before anything is timed.
  ITranslationTable* table = loadTable(c);
  std::string domain = bindNewDomain(c);
  for (size_t i = 0; i < c.keys.size(); ++i) {
    String out;
    CString context, key(c.keys[i].c_str());
    std::string ours;
    if (table->translateCString(&out, &context, &key) == kResultOk) {
      ours.resize(static_cast<size_t>(out.length()) * 3 + 1);
      out->toCString(kEncodingUtf8, ours.data(), static_cast<int32_t>(ours.size()));
      ours.resize(std::strlen(ours.c_str()));
    }
    const char* theirs = dcgettext(domain.c_str(), c.keys[i].c_str(), LC_MESSAGES);
    if (ours != c.expected[i] || c.expected[i] != theirs) {
      std::fprintf(stderr, "regex_bench: key %zu: \"%s\" / \"%s\"\n", i, ours.c_str(), theirs);
      std::exit(1);
    }
  }
  table->release();

  benchmark::RegisterBenchmark("load+lookups/ryxtext",
                               [](benchmark::State& state) {
                                 const Catalog& c = catalog();
                                 for (auto _ : state) {
                                   ITranslationTable* table = loadTable(c);
                                   benchmark::DoNotOptimize(lookUpAll(table, c));
                                   table->release();
                                 }
                               })
      ->Iterations(kLoadIterations)
      ->Repetitions(kLoadRepetitions)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("load+lookups/peer",
                               [](benchmark::State& state) {
                                 const Catalog& c = catalog();
                                 for (auto _ : state) {
                                   std::string domain = bindNewDomain(c);
                                   benchmark::DoNotOptimize(dcgettextAll(domain.c_str(), c));
                                 }
                               })
      ->Iterations(kLoadIterations)
      ->Repetitions(kLoadRepetitions)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("lookups/ryxtext",
                               [](benchmark::State& state) {
                                 const Catalog& c = catalog();
                                 ITranslationTable* table = loadTable(c);
                                 for (auto _ : state) benchmark::DoNotOptimize(lookUpAll(table, c));
                                 table->release();
                               })
      ->Repetitions(kLoadRepetitions)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("lookups/peer",
                               [](benchmark::State& state) {
                                 const Catalog& c = catalog();
                                 std::string domain = bindNewDomain(c);
                                 dcgettextAll(domain.c_str(), c);  // loaded before the timing
                                 for (auto _ : state) benchmark::DoNotOptimize(dcgettextAll(domain.c_str(), c));
                               })
      ->Repetitions(kLoadRepetitions)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  for (const Pattern& pattern : kPatterns) registerRegex(pattern);
  registerTranslation();
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  std::system(("rm -rf '" + catalog().folder + "'").c_str());
  return 0;
}
