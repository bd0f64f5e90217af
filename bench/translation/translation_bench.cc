// The translation table against GNU gettext in one run, printed as a table
// of ratios (ryxtext time / peer time) after the runs:
//
// - lookups: translateCString of every key of a 10 000-entry catalog made
//   by msgfmt, against dcgettext of every key on the same catalog file;
// - plural lookups: translatePluralCString of every plural entry of the
//   same catalog (Russian rule, counts 0 to 9), against dcngettext.
//
// The process binds one text domain and loads it before any timing, so
// gettext looks up in a clean state (a process with many domains makes
// every dcgettext walk them). Both sides are checked to give the same
// translation of every key, and every plural form for the counts 0 to 199,
// first. The repetitions of both sides are interleaved at random.
#include <benchmark/benchmark.h>
#include <libintl.h>
#include <locale.h>
#include <ryxtext/ryxtext.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ratio_reporter.h"

namespace {

constexpr int kEntries = 10000;
constexpr int kPluralEntries = 1000;
constexpr int kRepetitions = 15;
constexpr const char* kDomain = "bench";

struct Catalog {
  std::string folder;                 // holds C.utf8/LC_MESSAGES/bench.mo
  std::string bytes;                  // the catalog itself
  std::vector<std::string> keys;      // every msgid
  std::vector<std::string> expected;  // its msgstr
  std::vector<std::string> singulars, plurals;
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
    char folder[] = "/tmp/ryxtext-translation-bench-XXXXXX";
    if (!mkdtemp(folder)) std::exit(1);
    c.folder = folder;
    std::string po =
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Plural-Forms: nplurals=3; "
        "plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\\n\"\n\n";
    for (int i = 0; i < kEntries; ++i) {
      c.keys.push_back(keyText(i));
      c.expected.push_back("traduction " + std::to_string(i) + " de " + c.keys.back());
      po += "#, no-c-format\nmsgid " + poQuoted(c.keys.back()) + "\nmsgstr " + poQuoted(c.expected.back()) + "\n\n";
    }
    for (int i = 0; i < kPluralEntries; ++i) {
      c.singulars.push_back(std::to_string(i) + " item of %d");
      c.plurals.push_back(std::to_string(i) + " items of %d");
      po +=
          "#, c-format\nmsgid " + poQuoted(c.singulars.back()) + "\nmsgid_plural " + poQuoted(c.plurals.back()) + "\n";
      for (int form = 0; form < 3; ++form)
        po += "msgstr[" + std::to_string(form) + "] \"forme " + std::to_string(form) + " de %d\"\n";
      po += "\n";
    }
    std::string messages = c.folder + "/C.utf8/LC_MESSAGES";
    std::string source = c.folder + "/bench.po";
    std::string path = messages + "/" + kDomain + ".mo";
    std::ofstream(source) << po;
    std::string command = "mkdir -p '" + messages + "' && " + RYXTEXT_MSGFMT + " -o '" + path + "' '" + source + "'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "translation_bench: msgfmt failed\n");
      std::exit(1);
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    c.bytes = bytes.str();
    return c;
  }();
  return made;
}

// The catalog's bytes as a seekable stream.
// Thread safety: one thread.
class BytesStream final : public IStream {
 public:
  explicit BytesStream(const std::string& bytes) : bytes_(bytes) {}
  tresult queryInterface(const UID&, void** out) override {
    *out = nullptr;
    return kNoInterface;
  }
  uint32_t retain() override { return 2; }
  uint32_t release() override { return 1; }
  int32_t read(void* buffer, int32_t size) override {
    size_t n = std::min(static_cast<size_t>(size < 0 ? 0 : size), bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<int32_t>(n);
  }
  int32_t write(const void*, int32_t) override { return 0; }
  int64_t tell() override { return static_cast<int64_t>(position_); }
  bool isSeekable() override { return true; }
  int64_t seek(int64_t position, int32_t) override {
    position_ = std::min(static_cast<size_t>(position), bytes_.size());
    return static_cast<int64_t>(position_);
  }

 private:
  const std::string& bytes_;
  size_t position_ = 0;
};

ITranslationTable* loadTable(const Catalog& c) {
  ITranslationTable* table = CreateTranslationTable();
  BytesStream stream(c.bytes);
  if (!table || table->load(&stream, nullptr) != kResultOk) std::exit(1);
  return table;
}

IPluralTranslationTable* pluralsOf(ITranslationTable* table) {
  void* out = nullptr;
  if (table->queryInterface(IPluralTranslationTable::iid, &out) != kResultOk) std::exit(1);
  return static_cast<IPluralTranslationTable*>(out);
}

std::string utf8Of(const String& text) {
  std::string out(static_cast<size_t>(text.length()) * 3 + 1, '\0');
  text->toCString(kEncodingUtf8, out.data(), static_cast<int32_t>(out.size()));
  out.resize(std::strlen(out.c_str()));
  return out;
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

size_t dcgettextAll(const Catalog& c) {
  size_t found = 0;
  for (const std::string& key : c.keys) found += dcgettext(kDomain, key.c_str(), LC_MESSAGES) != key.c_str();
  return found;
}

size_t pluralsAll(IPluralTranslationTable* plurals, const Catalog& c) {
  size_t found = 0;
  CString context;
  String out;
  for (size_t i = 0; i < c.singulars.size(); ++i) {
    CString singular(c.singulars[i].c_str()), plural(c.plurals[i].c_str());
    for (uint64_t n = 0; n < 10; ++n)
      found += plurals->translatePluralCString(&out, &context, &singular, &plural, n) == kResultOk;
  }
  return found;
}

size_t dcngettextAll(const Catalog& c) {
  size_t found = 0;
  for (size_t i = 0; i < c.singulars.size(); ++i)
    for (unsigned long n = 0; n < 10; ++n)
      found += dcngettext(kDomain, c.singulars[i].c_str(), c.plurals[i].c_str(), n, LC_MESSAGES)[0] == 'f';
  return found;
}

void check(const Catalog& c) {
  ITranslationTable* table = loadTable(c);
  IPluralTranslationTable* plurals = pluralsOf(table);
  for (size_t i = 0; i < c.keys.size(); ++i) {
    String out;
    CString context, key(c.keys[i].c_str());
    std::string ours = table->translateCString(&out, &context, &key) == kResultOk ? utf8Of(out) : "";
    const char* theirs = dcgettext(kDomain, c.keys[i].c_str(), LC_MESSAGES);
    if (ours != c.expected[i] || c.expected[i] != theirs) {
      std::fprintf(stderr, "translation_bench: key %zu: \"%s\" / \"%s\"\n", i, ours.c_str(), theirs);
      std::exit(1);
    }
  }
  for (size_t i = 0; i < c.singulars.size(); ++i) {
    for (uint64_t n = 0; n < 200; ++n) {
      String out;
      CString context, singular(c.singulars[i].c_str()), plural(c.plurals[i].c_str());
      plurals->translatePluralCString(&out, &context, &singular, &plural, n);
      const char* theirs = dcngettext(kDomain, c.singulars[i].c_str(), c.plurals[i].c_str(), n, LC_MESSAGES);
      if (utf8Of(out) != theirs) {
        std::fprintf(stderr, "translation_bench: plural %zu, n=%llu: \"%s\" / \"%s\"\n", i,
                     static_cast<unsigned long long>(n), utf8Of(out).c_str(), theirs);
        std::exit(1);
      }
    }
  }
  plurals->release();
  table->release();
}

}  // namespace

int main(int argc, char** argv) {
  const Catalog& c = catalog();
  if (!setlocale(LC_ALL, "C.utf8")) {
    std::fprintf(stderr, "translation_bench: no C.utf8 locale for gettext\n");
    return 1;
  }
  bindtextdomain(kDomain, c.folder.c_str());
  check(c);  // also loads the domain before anything is timed

  benchmark::RegisterBenchmark("lookups/ryxtext",
                               [](benchmark::State& state) {
                                 ITranslationTable* table = loadTable(catalog());
                                 for (auto _ : state) benchmark::DoNotOptimize(lookUpAll(table, catalog()));
                                 table->release();
                               })
      ->Repetitions(kRepetitions)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("lookups/peer",
                               [](benchmark::State& state) {
                                 for (auto _ : state) benchmark::DoNotOptimize(dcgettextAll(catalog()));
                               })
      ->Repetitions(kRepetitions)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("plural lookups/ryxtext",
                               [](benchmark::State& state) {
                                 ITranslationTable* table = loadTable(catalog());
                                 IPluralTranslationTable* plurals = pluralsOf(table);
                                 for (auto _ : state) benchmark::DoNotOptimize(pluralsAll(plurals, catalog()));
                                 plurals->release();
                                 table->release();
                               })
      ->Repetitions(kRepetitions)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("plural lookups/peer",
                               [](benchmark::State& state) {
                                 for (auto _ : state) benchmark::DoNotOptimize(dcngettextAll(catalog()));
                               })
      ->Repetitions(kRepetitions)
      ->Unit(benchmark::kMicrosecond);

  // Runs of the two sides alternate at random unless asked otherwise, so a
  // machine whose load changes during the run tilts neither.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  bool asked = false;
  for (int i = 1; i < argc; ++i) asked = asked || std::strstr(argv[i], "interleaving");
  if (!asked) args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  std::system(("rm -rf '" + c.folder + "'").c_str());
  return 0;
}
