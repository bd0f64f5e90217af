// Each library benchmark has a peer that does the same work without the
// library: the ratio of their times, from one run, is the measurement.
//   AppendInt:      IStringFormatter::appendIntValue   vs snprintf + widening into a std::u16string
//   AppendFloat:    appendFloatValue(x, 2)             vs snprintf("%.2f") + widening
//   AppendFormat:   appendFormat("%(1) of %int(2:3)")  vs snprintf("%s of %03lld") + widening
//   ScanFormat:     scanFormat("%i(1),%s(2)")          vs sscanf("%lld,%s")
//   ConstantLookup: GetConstantString (lock, hash, compare) vs std::mutex + std::unordered_map
#include <benchmark/benchmark.h>
#include <ryxtext/strings.h>

#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Each caller works on the string through the returned interface and calls release() on it after
// its loop.
IStringFormatter* formatterOf(const String& value) {
  void* formatter = nullptr;
  value->queryInterface(IStringFormatter::iid, &formatter);
  return static_cast<IStringFormatter*>(formatter);
}

// Appends one unit per byte up to the NUL without clearing `out` first. The cast through unsigned
// char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
void widenInto(std::u16string& out, const char* bytes) {
  for (; *bytes; ++bytes) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*bytes)));
}

void BM_AppendInt_Library(benchmark::State& state) {
  String out;
  // Comes before formatterOf() because the formatter belongs to whichever object the String holds
  // when it is asked.
  out.unshare();
  IStringFormatter* formatter = formatterOf(out);
  int64_t value = 1234567;
  for (auto _ : state) {
    // Like the peer's out.clear(), this keeps each pass from appending to the text of the last
    // one.
    out->remove(0, -1);
    formatter->appendIntValue(value++, 0);
    benchmark::DoNotOptimize(out.text());
  }
  formatter->release();
}
BENCHMARK(BM_AppendInt_Library);

void BM_AppendInt_Peer(benchmark::State& state) {
  std::u16string out;
  int64_t value = 1234567;
  for (auto _ : state) {
    out.clear();
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%" PRId64, value++);
    widenInto(out, buffer);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_AppendInt_Peer);

void BM_AppendFloat_Library(benchmark::State& state) {
  String out;
  out.unshare();
  IStringFormatter* formatter = formatterOf(out);
  double value = 3.14159;
  for (auto _ : state) {
    out->remove(0, -1);
    formatter->appendFloatValue(value, 2);
    value += 0.001;
    benchmark::DoNotOptimize(out.text());
  }
  formatter->release();
}
BENCHMARK(BM_AppendFloat_Library);

// Takes the same steps as the library row: the first four passes, 3.14159 to 3.14459, print 3.14,
// and the fifth, 3.14559, prints 3.15.
void BM_AppendFloat_Peer(benchmark::State& state) {
  std::u16string out;
  double value = 3.14159;
  for (auto _ : state) {
    out.clear();
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    value += 0.001;
    widenInto(out, buffer);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_AppendFloat_Peer);

void BM_AppendFormat_Library(benchmark::State& state) {
  String format, word, out;
  // Arguments are numbered from 1, so %(1) takes args[0] and %int(2:3) takes args[1] with three
  // digits; the peer's equivalent text is "chapter of 005".
  format.assign(u"%(1) of %int(2:3)");
  word.assign(u"chapter");
  out.unshare();
  IStringFormatter* formatter = formatterOf(out);
  Variant args[2];
  args[0].type = kVariantString;
  args[0].string = word.get();
  args[1].type = kVariantInt;
  args[1].intValue = 5;
  for (auto _ : state) {
    out->remove(0, -1);
    formatter->appendFormat(format.get(), args, 2);
    benchmark::DoNotOptimize(out.text());
  }
  formatter->release();
}
BENCHMARK(BM_AppendFormat_Library);

void BM_AppendFormat_Peer(benchmark::State& state) {
  std::u16string out;
  for (auto _ : state) {
    out.clear();
    char buffer[256];
    // The braces give the argument the 64-bit type that PRId64 expects; a bare 5 would be passed
    // as an int.
    std::snprintf(buffer, sizeof buffer, "%s of %03" PRId64, "chapter", int64_t{5});
    widenInto(out, buffer);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_AppendFormat_Peer);

void BM_ScanFormat_Library(benchmark::State& state) {
  String format, text;
  format.assign(u"%i(1),%s(2)");
  text.assign(u"42,abc def");
  IStringFormatter* formatter = formatterOf(text);
  Variant args[2];
  for (auto _ : state) {
    benchmark::DoNotOptimize(formatter->scanFormat(format.get(), args, 2));
    // Drops the string stored by this pass so that none carries over to the next; the number in
    // args[0] needs no clearing.
    args[1].clear();
  }
  formatter->release();
}
BENCHMARK(BM_ScanFormat_Library);

void BM_ScanFormat_Peer(benchmark::State& state) {
  const char* text = "42,abc def";
  for (auto _ : state) {
    long long number = 0;
    char word[256];
    // Returns 2 with number 42 and word "abc", since %s stops at the space. The width 255 leaves
    // one byte of word[256] for the NUL.
    benchmark::DoNotOptimize(std::sscanf(text, "%lld,%255s", &number, word));
    std::u16string copy;
    widenInto(copy, word);  // the library's string argument is a new UTF-16 string
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_ScanFormat_Peer);

// Nine bases with the suffixes 0 to 19 give 180 distinct names.
std::vector<std::string> constantNames() {
  std::vector<std::string> names;
  for (const char* base : {"div", "span", "table", "tr", "td", "para", "emphasis", "    ", "\" "})
    for (int i = 0; i < 20; ++i) names.push_back(std::string(base) + std::to_string(i));
  return names;
}

void BM_ConstantLookup_Library(benchmark::State& state) {
  std::vector<std::string> names = constantNames();
  // Looks every name up once before timing, so the loop measures repeated lookups, not first ones.
  for (const std::string& name : names) GetConstantString(name.c_str());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetConstantString(names[i].c_str()));
    if (++i == names.size()) i = 0;
  }
}
BENCHMARK(BM_ConstantLookup_Library);

void BM_ConstantLookup_Peer(benchmark::State& state) {
  std::vector<std::string> names = constantNames();
  std::mutex lock;
  std::unordered_map<std::string_view, int> table;
  // The keys are views into the strings of `names`, so that vector must stay unchanged while the
  // table is in use.
  for (size_t k = 0; k < names.size(); ++k) table.emplace(names[k], static_cast<int>(k));
  size_t i = 0;
  for (auto _ : state) {
    std::lock_guard<std::mutex> guard(lock);
    // Building the view from c_str() makes the peer measure the length on each pass, as a function
    // given only a char pointer has to.
    benchmark::DoNotOptimize(table.find(std::string_view(names[i].c_str())));
    if (++i == names.size()) i = 0;
  }
}
BENCHMARK(BM_ConstantLookup_Peer);

}  // namespace

BENCHMARK_MAIN();
