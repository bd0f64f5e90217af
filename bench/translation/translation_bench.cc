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

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/gettext_catalog.h"
#include "support/ratio_reporter.h"

namespace {

constexpr int kEntries = 10000;
constexpr int kPluralEntries = 1000;
constexpr int kRepetitions = 15;
constexpr const char* kDomain = "bench";

struct Catalog {
  bench::MoFile file;                 // bench.mo, in the folder the domain is bound to
  std::vector<std::string> keys;      // every msgid
  std::vector<std::string> expected;  // its msgstr
  std::vector<std::string> singulars, plurals;
};

const Catalog& catalog() {
  static const Catalog made = [] {
    Catalog c;
    std::string po =
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Plural-Forms: nplurals=3; "
        "plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\\n\"\n\n";
    for (int i = 0; i < kEntries; ++i) {
      c.keys.push_back(bench::keyText(i));
      c.expected.push_back("traduction " + std::to_string(i) + " de " + c.keys.back());
      po += bench::poEntry(c.keys.back(), c.expected.back());
    }
    for (int i = 0; i < kPluralEntries; ++i) {
      c.singulars.push_back(std::to_string(i) + " item of %d");
      c.plurals.push_back(std::to_string(i) + " items of %d");
      po += "#, c-format\nmsgid " + bench::poQuoted(c.singulars.back()) + "\nmsgid_plural " +
            bench::poQuoted(c.plurals.back()) + "\n";
      for (int form = 0; form < 3; ++form)
        po += "msgstr[" + std::to_string(form) + "] \"forme " + std::to_string(form) + " de %d\"\n";
      po += "\n";
    }
    c.file = bench::makeMoFile(po, RYXTEXT_MSGFMT, kDomain, "translation_bench");
    return c;
  }();
  return made;
}

ITranslationTable* loadTable(const Catalog& c) {
  ITranslationTable* table = CreateTranslationTable();
  MemoryViewStream stream(c.file.bytes);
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
  bindtextdomain(kDomain, c.file.folder.c_str());
  check(c);  // also loads the domain before anything is timed

  benchmark::RegisterBenchmark("lookups/ryxtext",
                               [](benchmark::State& state) {
                                 ITranslationTable* table = loadTable(catalog());
                                 for (auto _ : state) benchmark::DoNotOptimize(bench::lookUpAll(table, catalog().keys));
                                 table->release();
                               })
      ->Repetitions(kRepetitions)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("lookups/peer",
                               [](benchmark::State& state) {
                                 for (auto _ : state)
                                   benchmark::DoNotOptimize(bench::dcgettextAll(kDomain, catalog().keys));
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
  c.file.remove();
  return 0;
}
