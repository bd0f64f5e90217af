// Loading a catalog and looking up every key, against GNU gettext in one
// run, printed as a table of ratios (ryxtext time / peer time) after the
// runs: ITranslationTable::load of a 10 000-entry catalog made by msgfmt,
// read from its file, then translateCString of every key, against
// bindtextdomain on the same catalog file and dcgettext of every key. Each
// timed load is a domain gettext has not seen, so that it maps the file
// again; the domains it keeps slow each later dcgettext, which is why the
// look-ups alone are timed by translation_bench, in a process of their own.
#include <benchmark/benchmark.h>
#include <libintl.h>
#include <locale.h>
#include <ryxtext/ryxtext.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/gettext_catalog.h"
#include "support/ratio_reporter.h"

namespace {

constexpr int kEntries = 10000;
constexpr int kLoadIterations = 40;
constexpr int kLoadRepetitions = 5;
constexpr const char* kDomain = "bench";

struct Catalog {
  bench::MoFile file;
  std::vector<std::string> keys;      // every msgid
  std::vector<std::string> expected;  // its msgstr
};

const Catalog& catalog() {
  static const Catalog made = [] {
    Catalog c;
    std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (int i = 0; i < kEntries; ++i) {
      c.keys.push_back(bench::keyText(i));
      c.expected.push_back("traduction " + std::to_string(i) + " de " + c.keys.back());
      po += bench::poEntry(c.keys.back(), c.expected.back());
    }
    c.file = bench::makeMoFile(po, RYXTEXT_MSGFMT, kDomain, "translation_load_bench");
    // One domain per timed load (gettext keeps a domain once loaded), all
    // the same file.
    std::string messages = c.file.folder + "/C.utf8/LC_MESSAGES";
    for (int i = 0; i <= kLoadIterations * (kLoadRepetitions + 1) + 1; ++i) {
      std::string link = messages + "/" + kDomain + std::to_string(i) + ".mo";
      if (symlink(c.file.path.c_str(), link.c_str()) != 0) std::exit(1);
    }
    return c;
  }();
  return made;
}

// A table with the catalog read from its file, as a program would load it.
ITranslationTable* loadTable(const Catalog& c) {
  ITranslationTable* table = CreateTranslationTable();
  FileStream* file = FileStream::open(c.file.path.c_str(), "rb");
  if (!table || !file || table->load(file, nullptr) != kResultOk) std::exit(1);
  file->release();
  return table;
}

int nextDomain = 0;
std::string bindNewDomain(const Catalog& c) {
  std::string domain = kDomain + std::to_string(nextDomain++);
  bindtextdomain(domain.c_str(), c.file.folder.c_str());
  return domain;
}

// Both find every key with the same translation before anything is timed.
void check(const Catalog& c) {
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
      std::fprintf(stderr, "translation_load_bench: key %zu: \"%s\" / \"%s\"\n", i, ours.c_str(), theirs);
      std::exit(1);
    }
  }
  table->release();
}

}  // namespace

int main(int argc, char** argv) {
  const Catalog& c = catalog();
  if (!setlocale(LC_ALL, "C.utf8")) {
    std::fprintf(stderr, "translation_load_bench: no C.utf8 locale for gettext\n");
    return 1;
  }
  check(c);
  benchmark::RegisterBenchmark("load+lookups/ryxtext",
                               [](benchmark::State& state) {
                                 for (auto _ : state) {
                                   ITranslationTable* table = loadTable(catalog());
                                   benchmark::DoNotOptimize(bench::lookUpAll(table, catalog().keys));
                                   table->release();
                                 }
                               })
      ->Iterations(kLoadIterations)
      ->Repetitions(kLoadRepetitions)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("load+lookups/peer",
                               [](benchmark::State& state) {
                                 for (auto _ : state) {
                                   std::string domain = bindNewDomain(catalog());
                                   benchmark::DoNotOptimize(bench::dcgettextAll(domain.c_str(), catalog().keys));
                                 }
                               })
      ->Iterations(kLoadIterations)
      ->Repetitions(kLoadRepetitions)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  c.file.remove();
  return 0;
}
