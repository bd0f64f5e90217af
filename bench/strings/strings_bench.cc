// IString::compare and IString::indexOf against ICU's ucol_strcoll and
// usearch called directly on the same UTF-16 texts, with collators and a
// search object opened once outside the timed loops (the cheapest way to
// call ICU). Prints a table of ratios (ryxtext time / ICU time) after the
// runs, and the heap calls made per operation by either side.
//
// Texts: the "text" values of twitter.json (Japanese, emoji, some English)
// and its "source"/"screen_name" values (ASCII); words: both cut at spaces
// and line breaks; word pairs: ASCII words with an accented vowel against
// the same in the other case or without the accent.
#include <benchmark/benchmark.h>
#include <ryxtext/strings.h>
#include <unicode/ucol.h>
#include <unicode/usearch.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/ratio_reporter.h"

// Every malloc, calloc and realloc of the process (ICU's and the library's
// system-heap fallbacks included) counts here; glibc's own entry points do
// the work.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
// Constant-initialized, so it is ready for allocations made before main. Relaxed order is enough
// because only the total matters. free is not replaced: the blocks come from glibc's allocator and
// go back to it as usual.
static std::atomic<long> heapCalls{0};
extern "C" void* malloc(size_t size) {
  heapCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  heapCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
// Counts as one call whether the block grows in place or moves, since the work inside glibc does
// not come back through the malloc defined above.
extern "C" void* realloc(void* block, size_t size) {
  heapCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(block, size);
}

namespace {

// Decodes the JSON string starting after its opening quote (\uXXXX escapes
// included) into UTF-16.
std::u16string decodeJsonString(const std::string& line, size_t start) {
  std::u16string out;
  // Ends at the first quote that is not escaped, because the escape branch below steps over the
  // character after a backslash.
  for (size_t i = start; i < line.size() && line[i] != '"'; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == '\\' && i + 1 < line.size()) {
      char e = line[++i];
      if (e == 'u' && i + 4 < line.size()) {
        out.push_back(static_cast<char16_t>(std::strtoul(line.substr(i + 1, 4).c_str(), nullptr, 16)));
        i += 4;
      } else {
        out.push_back(e == 'n' ? u'\n' : e == 't' ? u'\t' : static_cast<char16_t>(e));
      }
      continue;
    }
    uint32_t cp = c;
    // The lead byte tells how many continuation bytes follow, and the shifted mask keeps only its
    // payload bits: 0x1F, 0x0F or 0x07 for one, two or three. For E3 81 82, 0xE3 leaves 3, the
    // next byte makes 0xC1 and the last one 0x3042.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) cp &= 0x3F >> extra;
    for (int k = 0; k < extra && i + 1 < line.size(); ++k) cp = (cp << 6) | (line[++i] & 0x3F);
    if (cp >= 0x10000) {
      // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset within the same addition.
      // U+1F600 gives 0xD7C0 + 0x7D = 0xD83D and 0xDC00 | 0x200 = 0xDE00.
      out.push_back(static_cast<char16_t>(0xD7C0 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

struct Corpus {
  std::vector<std::u16string> tweets;  // non-ASCII text
  std::vector<std::u16string> ascii;   // ASCII text
  std::vector<std::u16string> words;   // the words of both, in text order
};

const Corpus& corpus() {
  static const Corpus loaded = [] {
    Corpus c;
    std::ifstream in(RYXTEXT_BENCH_DATA "/json/twitter.json");
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", RYXTEXT_BENCH_DATA "/json/twitter.json");
      std::exit(1);
    }
    std::string line;
    while (std::getline(in, line)) {
      // This search relies on the file having one member per line with a space after the colon.
      // The opening quote in each key keeps longer names that merely end the same way, such as
      // in_reply_to_screen_name, from matching.
      for (const char* key : {"\"text\": \"", "\"source\": \"", "\"screen_name\": \""}) {
        size_t at = line.find(key);
        if (at == std::string::npos) continue;
        std::u16string value = decodeJsonString(line, at + std::strlen(key));
        // Besides dropping trivial values, this gives every text at least 8 units, which
        // registerIndexOf depends on when it cuts off the last 4 and registerUtf8 when it reads
        // the first.
        if (value.size() < 8) continue;
        bool isAscii = true;
        // In the next statement key[1] is the first letter of the field name, so 't' means "text".
        // A tweet written in plain ASCII goes to c.ascii with the sources and screen names.
        for (char16_t unit : value) isAscii = isAscii && unit < 0x80;
        (key[1] == 't' && !isAscii ? c.tweets : c.ascii).push_back(value);
      }
    }
    // Short words: the texts cut at spaces and line breaks.
    for (const auto* texts : {&c.tweets, &c.ascii}) {
      for (const std::u16string& text : *texts) {
        std::u16string word;
        // The added space ends the last word of a text, so no extra step is needed after the loop.
        // Runs of separators, including the wide space U+3000, produce no empty words.
        for (char16_t unit : text + u" ") {
          if (unit != u' ' && unit != u'\n' && unit != u'\u3000') {
            word += unit;
          } else if (!word.empty()) {
            c.words.push_back(word);
            word.clear();
          }
        }
      }
    }
    return c;
  }();
  return loaded;
}

// A library string holding `text`, made as any caller makes one.
IString* newString(const std::u16string& text) {
  // Cloning gives a separate string that can be changed. The strings made here are kept until the
  // process ends, because the registered benchmarks go on using them.
  IString* string = GetEmptyString()->clone();
  if (!string || string->assign(text.c_str(), static_cast<int32_t>(text.size())) != kResultOk) std::abort();
  return string;
}

// Pairs of texts to compare: `nearEqual` pairs a text with a copy whose last
// unit differs, so the comparison runs over the whole text; otherwise each
// text is paired with the next one.
struct ComparePairs {
  // strings[i] holds the text of a[i] and others[i] that of b[i], so both sides compare the same
  // pairs in the same order.
  std::vector<std::u16string> a, b;
  std::vector<IString*> strings, others;
};

ComparePairs makePairs(const std::vector<std::u16string>& texts, bool nearEqual) {
  ComparePairs pairs;
  // Writing the test as i + 1 < size leaves out the last text, which has no successor, and is also
  // right for an empty list. The near-equal mode skips it too, so either mode makes one pair fewer
  // than there are texts.
  for (size_t i = 0; i + 1 < texts.size(); ++i) {
    std::u16string other = nearEqual ? texts[i] : texts[i + 1];
    // A text that already ends in x gets y instead, so the last unit always changes while the
    // length stays the same. The text must not be empty.
    if (nearEqual) other.back() = static_cast<char16_t>(other.back() == u'x' ? u'y' : u'x');
    pairs.a.push_back(texts[i]);
    pairs.b.push_back(other);
  }
  for (size_t i = 0; i < pairs.a.size(); ++i) {
    pairs.strings.push_back(newString(pairs.a[i]));
    pairs.others.push_back(newString(pairs.b[i]));
  }
  return pairs;
}

UCollator* openCollator(int32_t flags) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("", &status);
  // Secondary strength still tells accents apart but not case, which is what stands for
  // kIgnoreCase here; tertiary strength also tells case apart. The empty locale name above selects
  // the root collation rules.
  ucol_setStrength(collator, (flags & kIgnoreCase) ? UCOL_SECONDARY : UCOL_TERTIARY);
  if (U_FAILURE(status)) std::abort();
  return collator;
}

// Heap calls per operation, measured outside the timed runs.
std::map<std::string, double> heapCallsPerOperation;

// One operation is one text or one pair, not one pass: 30 calls in a pass over 20 pairs are stored
// as 1.5.
void noteHeapCalls(const std::string& name, long calls, size_t operations) {
  heapCallsPerOperation[name] = static_cast<double>(calls) / static_cast<double>(operations);
}

// Near-equal words: the ASCII words of the corpus with their last vowel
// accented (e -> \u00e9 and so on), each paired with its copy whose first
// letter is in the other case (`accent` false) or with the word as it was,
// without the accent (`accent` true). Either pair shares every primary
// weight, so the finer levels decide.
ComparePairs makeWordPairs(const std::vector<std::u16string>& words, bool accent) {
  static const std::u16string kPlain = u"aeiouAEIOU",
                              kAccented = u"\u00e1\u00e9\u00ed\u00f3\u00fa\u00c1\u00c9\u00cd\u00d3\u00da";
  ComparePairs pairs;
  for (const std::u16string& word : words) {
    if (word.size() < 3 || word.size() > 16) continue;
    bool letters = true;
    for (char16_t unit : word) letters = letters && unit < 0x80 && std::isalpha(unit);
    size_t vowel = word.find_last_of(kPlain);
    if (!letters || vowel == std::u16string::npos) continue;
    std::u16string accented = word;
    accented[vowel] = kAccented[kPlain.find(word[vowel])];
    std::u16string other = accent ? word : accented;
    if (!accent) other[0] = static_cast<char16_t>(other[0] ^ 0x20);
    pairs.a.push_back(accented);
    pairs.b.push_back(other);
  }
  for (size_t i = 0; i < pairs.a.size(); ++i) {
    pairs.strings.push_back(newString(pairs.a[i]));
    pairs.others.push_back(newString(pairs.b[i]));
  }
  return pairs;
}

void registerComparePairs(const std::string& name, ComparePairs* pairs, int32_t flags);

void registerCompare(const std::string& name, const std::vector<std::u16string>& texts, bool nearEqual, int32_t flags) {
  registerComparePairs(name, new ComparePairs(makePairs(texts, nearEqual)), flags);
}

void registerComparePairs(const std::string& name, ComparePairs* pairs, int32_t flags) {
  UCollator* collator = openCollator(flags);
  auto runOurs = [pairs, flags] {
    int32_t sum = 0;
    for (size_t i = 0; i < pairs->strings.size(); ++i) sum += pairs->strings[i]->compare(pairs->others[i], flags);
    return sum;
  };
  auto runIcu = [pairs, collator] {
    int32_t sum = 0;
    for (size_t i = 0; i < pairs->a.size(); ++i)
      sum += ucol_strcoll(collator, pairs->a[i].c_str(), -1, pairs->b[i].c_str(), -1);
    return sum;
  };
  if (runOurs() != runIcu()) {
    std::fprintf(stderr, "%s: the two sides disagree\n", name.c_str());
    std::exit(1);
  }
  long before = heapCalls.load();
  runOurs();
  noteHeapCalls(name + "/ryxtext", heapCalls.load() - before, pairs->a.size());
  before = heapCalls.load();
  runIcu();
  noteHeapCalls(name + "/icu", heapCalls.load() - before, pairs->a.size());
  benchmark::RegisterBenchmark((name + "/ryxtext").c_str(), [runOurs](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(runOurs());
  });
  benchmark::RegisterBenchmark((name + "/icu").c_str(), [runIcu](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(runIcu());
  });
}

// Searches each text for its own last `tail` units (a match at the end, so
// the whole text is scanned), or for a pattern that is not there.
void registerIndexOf(const std::string& name, const std::vector<std::u16string>& texts, int32_t tail,
                     const char16_t* missing, int32_t flags) {
  struct Searches {
    std::vector<std::u16string> texts, patterns;
    std::vector<IString*> strings, searches;
  };
  auto* s = new Searches;
  for (const std::u16string& text : texts) {
    s->texts.push_back(text);
    // With a missing pattern given, tail is not read. Otherwise an 8-unit text such as "abcdefgh"
    // with a tail of 4 is searched for "efgh", and the expected index is 4.
    s->patterns.push_back(missing ? std::u16string(missing) : text.substr(text.size() - tail));
  }
  for (size_t i = 0; i < s->texts.size(); ++i) {
    s->strings.push_back(newString(s->texts[i]));
    s->searches.push_back(newString(s->patterns[i]));
  }
  UCollator* collator = openCollator(flags);
  UErrorCode status = U_ZERO_ERROR;
  // ICU does not accept an empty text or pattern, so the search starts with placeholders that
  // runIcu replaces before each search.
  UStringSearch* search = usearch_openFromCollator(u"x", 1, u"x", 1, collator, nullptr, &status);
  if (U_FAILURE(status)) std::abort();
  auto runOurs = [s, flags] {
    int64_t sum = 0;
    for (size_t i = 0; i < s->strings.size(); ++i) sum += s->strings[i]->indexOf(s->searches[i], flags);
    return sum;
  };
  auto runIcu = [s, search] {
    int64_t sum = 0;
    for (size_t i = 0; i < s->texts.size(); ++i) {
      // ICU functions do nothing once the status holds an error, so checking it after
      // usearch_first covers all three calls. An error or no match adds -1, which has to be what
      // indexOf returns for a text that is not found.
      UErrorCode error = U_ZERO_ERROR;
      usearch_setText(search, s->texts[i].c_str(), -1, &error);
      usearch_setPattern(search, s->patterns[i].c_str(), -1, &error);
      int32_t found = usearch_first(search, &error);
      sum += U_FAILURE(error) || found == USEARCH_DONE ? -1 : found;
    }
    return sum;
  };
  // Equal sums of positions are required, so a match reported at another place on one side shows
  // up as well as a missed one.
  if (runOurs() != runIcu()) {
    std::fprintf(stderr, "%s: the two sides disagree (%lld vs %lld)\n", name.c_str(), static_cast<long long>(runOurs()),
                 static_cast<long long>(runIcu()));
    std::exit(1);
  }
  long before = heapCalls.load();
  runOurs();
  noteHeapCalls(name + "/ryxtext", heapCalls.load() - before, s->texts.size());
  before = heapCalls.load();
  runIcu();
  noteHeapCalls(name + "/icu", heapCalls.load() - before, s->texts.size());
  benchmark::RegisterBenchmark((name + "/ryxtext").c_str(), [runOurs](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(runOurs());
  });
  benchmark::RegisterBenchmark((name + "/icu").c_str(), [runIcu](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(runIcu());
  });
}

// replace over all texts joined into one, against one ICU search session
// walked with usearch_next that builds the same result. Both sides start
// from a fresh copy of the text each time (assign here, a copy there).
void registerReplace(const std::string& name, const std::vector<std::u16string>& texts, const char16_t* what,
                     const char16_t* with, int32_t flags) {
  struct Job {
    // The search object keeps pointers to its pattern and text without copying them, so what and
    // work are members that live as long as it does.
    std::u16string text, what, with, work, result;
    IString* string;
    IString* search;
    IString* replacement;
    UStringSearch* icu;
  };
  auto* job = new Job;
  // The line break after each text keeps matches from running across two tweets and gives the
  // newline replacement at least one match per text.
  for (const std::u16string& text : texts) job->text += text + u"\n";
  job->what = what;
  job->with = with;
  job->string = newString(job->text);
  job->search = newString(job->what);
  job->replacement = newString(job->with);
  UErrorCode status = U_ZERO_ERROR;
  // The search uses this collator without taking ownership of it, so the collator must stay open
  // as long as the search; neither is ever closed.
  job->icu = usearch_openFromCollator(job->what.c_str(), -1, u"x", 1, openCollator(flags), nullptr, &status);
  if (U_FAILURE(status)) std::abort();
  auto runOurs = [job, flags] {
    // replace changes the string in place. Without a fresh assign, the second run of http to HTTP
    // would find nothing left to replace.
    job->string->assign(job->text.c_str(), static_cast<int32_t>(job->text.size()));
    return static_cast<int64_t>(job->string->replace(job->search, job->replacement, flags));
  };
  auto runIcu = [job] {
    job->work = job->text;
    job->result.clear();
    UErrorCode error = U_ZERO_ERROR;
    // Needed after each copy into work, since the buffer may have moved; it also sends the search
    // back to the start of the text.
    usearch_setText(job->icu, job->work.c_str(), static_cast<int32_t>(job->work.size()), &error);
    int64_t count = 0;
    int32_t position = 0;
    // position is the end of the previous match, so each round appends the gap and then the
    // replacement. For "a\nb" with \n replaced by \r\n, the match at 1 appends "a" and "\r\n",
    // position becomes 2, and the append after the loop adds "b".
    for (int32_t found = usearch_first(job->icu, &error); U_SUCCESS(error) && found != USEARCH_DONE;
         found = usearch_next(job->icu, &error)) {
      job->result.append(job->work, position, found - position);
      job->result += job->with;
      // The matched length comes from the search and not from the pattern, because collation can
      // match a stretch of text whose length differs from the pattern's.
      position = found + usearch_getMatchedLength(job->icu);
      ++count;
    }
    job->result.append(job->work, position, std::u16string::npos);
    return count;
  };
  // The counts are compared first because those two calls also produce the texts that the second
  // half compares unit by unit.
  if (runOurs() != runIcu() || std::u16string(*job->string->getTextPointer()) != job->result) {
    std::fprintf(stderr, "%s: the two sides disagree\n", name.c_str());
    std::exit(1);
  }
  benchmark::RegisterBenchmark((name + "/ryxtext").c_str(), [runOurs](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(runOurs());
  });
  benchmark::RegisterBenchmark((name + "/icu").c_str(), [runIcu](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(runIcu());
  });
}

// toCString and appendCString with UTF-8 against ICU's direct UTF-8
// functions into room reserved beforehand (one pass each; appendCString also
// sizes the string's block, once before and once after converting).
void registerUtf8(const std::string& name, const std::vector<std::u16string>& texts) {
  struct Texts {
    std::vector<std::u16string> utf16;
    std::vector<std::string> utf8;
    std::vector<IString*> strings;
    IString* target;
    std::vector<char> bytes;
    std::vector<char16_t> units;
  };
  auto* t = new Texts;
  size_t longest = 0;
  for (const std::u16string& text : texts) {
    t->utf16.push_back(text);
    t->strings.push_back(newString(text));
    // Three bytes per UTF-16 unit is the most UTF-8 can need, with one more for the terminator;
    // the resize below cuts the string to the length ICU reports.
    std::string utf8(text.size() * 3 + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &length, text.c_str(), -1, &status);
    utf8.resize(length);
    t->utf8.push_back(utf8);
    longest = std::max(longest, utf8.size() + 1);
  }
  // Both buffers are sized for the longest text and shared by all the conversions. One unit per
  // UTF-8 byte is always enough for the way back, as even a four-byte character becomes only two
  // units.
  t->bytes.resize(longest * 3 + 1);
  t->units.resize(longest + 1);
  t->target = newString(u"x");
  auto toOurs = [t] {
    int64_t sum = 0;
    for (IString* string : t->strings) {
      if (string->toCString(kEncodingUtf8, t->bytes.data(), static_cast<int32_t>(t->bytes.size())) != kResultOk)
        std::abort();
      // The first byte is added so that the output is really read, and so that both sides have a
      // value to compare.
      sum += static_cast<unsigned char>(t->bytes[0]);
    }
    return sum;
  };
  auto toIcu = [t] {
    int64_t sum = 0;
    for (const std::u16string& text : t->utf16) {
      UErrorCode status = U_ZERO_ERROR;
      int32_t length = 0;
      u_strToUTF8(t->bytes.data(), static_cast<int32_t>(t->bytes.size()), &length, text.c_str(), -1, &status);
      if (U_FAILURE(status)) std::abort();
      sum += static_cast<unsigned char>(t->bytes[0]);
    }
    return sum;
  };
  auto fromOurs = [t] {
    int64_t sum = 0;
    for (const std::string& text : t->utf8) {
      t->target->truncate(0);  // keeps the block, as a reused buffer would
      if (t->target->appendCString(kEncodingUtf8, text.c_str(), -1) != kResultOk) std::abort();
      sum += t->target->getCharAt(0);
    }
    return sum;
  };
  auto fromIcu = [t] {
    int64_t sum = 0;
    for (const std::string& text : t->utf8) {
      UErrorCode status = U_ZERO_ERROR;
      int32_t length = 0;
      u_strFromUTF8(t->units.data(), static_cast<int32_t>(t->units.size()), &length, text.c_str(), -1, &status);
      if (U_FAILURE(status)) std::abort();
      sum += t->units[0];
    }
    return sum;
  };
  if (toOurs() != toIcu() || fromOurs() != fromIcu()) {
    std::fprintf(stderr, "%s: the two sides disagree\n", name.c_str());
    std::exit(1);
  }
  long before = heapCalls.load();
  toOurs();
  noteHeapCalls("toCString/" + name + "/ryxtext", heapCalls.load() - before, t->strings.size());
  // Zero is entered here, not measured: the ICU side writes into the buffers allocated above.
  noteHeapCalls("toCString/" + name + "/icu", 0, 1);
  before = heapCalls.load();
  fromOurs();
  noteHeapCalls("appendCString/" + name + "/ryxtext", heapCalls.load() - before, t->strings.size());
  noteHeapCalls("appendCString/" + name + "/icu", 0, 1);
  // A generic lambda, because each of the four runners has its own closure type. The runner is
  // copied into the registered benchmark, so it outlives this function.
  auto add = [](const std::string& benchmarkName, auto run) {
    benchmark::RegisterBenchmark(benchmarkName.c_str(), [run](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(run());
    });
  };
  add("toCString/" + name + "/ryxtext", toOurs);
  add("toCString/" + name + "/icu", toIcu);
  add("appendCString/" + name + "/ryxtext", fromOurs);
  add("appendCString/" + name + "/icu", fromIcu);
}

}  // namespace

int main(int argc, char** argv) {
  const Corpus& c = corpus();
  std::printf("texts: %zu non-ASCII, %zu ASCII, %zu words\n", c.tweets.size(), c.ascii.size(), c.words.size());
  registerCompare("compare/words/next", c.words, false, 0);
  registerCompare("compare/words/next/ignore-case", c.words, false, kIgnoreCase);
  registerCompare("compare/tweets/next", c.tweets, false, 0);
  registerCompare("compare/tweets/near-equal", c.tweets, true, 0);
  registerCompare("compare/tweets/near-equal/ignore-case", c.tweets, true, kIgnoreCase);
  registerCompare("compare/ascii/next", c.ascii, false, 0);
  registerCompare("compare/ascii/near-equal", c.ascii, true, 0);
  registerCompare("compare/ascii/near-equal/ignore-case", c.ascii, true, kIgnoreCase);
  registerComparePairs("compare/words/case-pairs", new ComparePairs(makeWordPairs(c.words, false)), 0);
  registerComparePairs("compare/words/accent-pairs", new ComparePairs(makeWordPairs(c.words, true)), 0);
  registerComparePairs("compare/words/accent-pairs/ignore-case", new ComparePairs(makeWordPairs(c.words, true)),
                       kIgnoreCase);
  registerIndexOf("indexOf/tweets/tail", c.tweets, 4, nullptr, 0);
  registerIndexOf("indexOf/tweets/missing", c.tweets, 0, u"\u3042\u3044\u3046", 0);
  registerIndexOf("indexOf/tweets/tail/ignore-case", c.tweets, 4, nullptr, kIgnoreCase);
  registerIndexOf("indexOf/ascii/tail", c.ascii, 4, nullptr, 0);
  registerIndexOf("indexOf/ascii/missing", c.ascii, 0, u"zqzq", 0);
  registerReplace("replace/tweets/http", c.tweets, u"http", u"HTTP", 0);
  registerReplace("replace/tweets/newline", c.tweets, u"\n", u"\r\n", 0);
  registerReplace("replace/ascii/the", c.ascii, u"the", u"THE", kIgnoreCase);
  registerUtf8("utf8/tweets", c.tweets);
  registerUtf8("utf8/ascii", c.ascii);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter("/icu", "ICU");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(
      [](const std::string& base) {
        auto calls = heapCallsPerOperation.find(base + "/ryxtext");
        if (calls == heapCallsPerOperation.end()) return std::string();
        char column[64];
        std::snprintf(column, sizeof column, " %8.2f / %-7.2f", calls->second, heapCallsPerOperation[base + "/icu"]);
        return std::string(column);
      },
      "    heap calls/op");
  benchmark::Shutdown();
  return 0;
}
