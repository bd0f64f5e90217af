// The XML writer replaying nes96.xml's events (recorded once through the
// parser: a start tag, an element holding only text, an empty element, an
// end tag, a line of text) into memory in UTF-8, against a hand loop that
// writes the identical bytes (byte-order mark, declaration, tab
// indentation, the writer's escaping and attribute wrapping, CR LF) into a
// 64 KiB buffer. Both hand their bytes to the same discarding stream; the
// hand loops' output is checked against the writer's before the timings.
// Two hand loops: "hand" reads the String values and dictionaries the
// writer gets; "hand-copies" reads plain UTF-16 copies kept in an array of
// their own (no string objects to reach, so it also shows what reading the
// strings costs). "nes96-markup" leaves out the lines of the elements whose
// text spans lines (the questions' bodies, about a fifth of the events and
// half of the bytes): start tags with their attributes, one-line elements
// and end tags, the writer's costliest work per byte.
//
// On a shared machine a run's speed can halve for seconds at a time (other
// processes filling the shared cache and memory bus), longer than one
// repetition, so medians of separate rows may come from different spells.
// The "paired" rows therefore run the writer and both loops back to back in
// each iteration, in turn first, and take the ratio of each iteration's
// pair: the table printed last holds the medians of those ratios.
//   xml_writer_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only
//     --benchmark_enable_random_interleaving=true
// prints each row's medians, the ratio of the writer's row to the hand
// loop's, then the paired ratios (ryxtext ÷ hand loop). The document is
// read from $RYXTEXT_BENCH_DATA/xml/nes96.xml, by default from the bench
// data folder the build was configured with.
#include <benchmark/benchmark.h>
#include <ryxtext/caller_object.h>
#include <ryxtext/ryxtext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/bytes_stream.h"
#include "support/ratio_reporter.h"

namespace {

std::string readDocument() {
  const char* folder = std::getenv("RYXTEXT_BENCH_DATA");
  std::string path = std::string(folder && *folder ? folder : RYXTEXT_BENCH_DATA) + "/xml/nes96.xml";
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// Takes every byte and keeps none, for both sides of the timing.
class DiscardingStream final : public CallerObject<IStream> {
 public:
  int32_t read(void*, int32_t) override { return -1; }
  int32_t write(const void*, int32_t size) override {
    bytes += size;
    return size;
  }
  int64_t tell() override { return bytes; }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }
  int64_t bytes = 0;
};

enum class Kind { kStart, kEmpty, kElement, kEnd, kLine };

// One writer call. The strings and dictionaries are made when recording,
// so that the timing holds only the writing.
struct Event {
  Kind kind;
  String name;
  String text;                              // kElement, kLine
  IStringDictionary* attributes = nullptr;  // kStart, kEmpty; one reference held
};

// The same call as plain copies, for the hand loop that reads no string
// objects. They lie in an array of their own, so that neither side's walk
// through its events drags the other's data through the cache.
struct CopyEvent {
  Kind kind;
  std::u16string name, text;
  std::vector<std::pair<std::u16string, std::u16string>> attributes;
};

struct EventSet {
  std::vector<Event> events;
  std::vector<CopyEvent> copies;  // copies[i] is events[i]
};

// Units to write, from a String or from a copy.
struct Span {
  const char16_t* units;
  size_t size;
  explicit Span(const String& text) : units(text.text()), size(static_cast<size_t>(text.length())) {}
  explicit Span(const std::u16string& text) : units(text.data()), size(text.size()) {}
};

String stringOf(const std::u16string& units) {
  String value;
  value.assign(units.data(), static_cast<int32_t>(units.size()));
  return value;
}

// The events as `ryxtext xml pretty` would make them: an element holding
// only text is one kElement with the text trimmed, an element holding
// nothing a kEmpty, other text one kLine per trimmed line.
class Recorder final : public CallerObject<IXmlHandler> {
 public:
  explicit Recorder(bool lines) : lines_(lines) {}
  EventSet set;

  tresult startElement(const String& name, IStringDictionary* attributes) override {
    flush();
    pending_ = true;
    pendingName_.assign(name.text(), static_cast<size_t>(name.length()));
    pendingAttributes_.clear();
    for (int32_t i = 0; i < attributes->countEntries(); ++i) {
      const String& key = attributes->getKeyAt(i);
      const String& value = attributes->getValueAt(i);
      pendingAttributes_.emplace_back(
          std::u16string(key.text(), static_cast<size_t>(key.length())),
          value.isEmpty() ? std::u16string() : std::u16string(value.text(), static_cast<size_t>(value.length())));
    }
    return kResultOk;
  }
  tresult endElement(const String& name) override {
    std::u16string units(name.text(), static_cast<size_t>(name.length()));
    if (pending_) {
      std::u16string text = trimmed(text_);
      if (text.empty()) {
        text_.clear();
        startEvent(Kind::kEmpty);
      } else if (text.find(u'\n') == std::u16string::npos) {
        text_.clear();
        add(Kind::kElement, pendingName_);
        set.events.back().text = stringOf(text);
        set.copies.back().text = text;
      } else {
        if (!lines_) text_.clear();
        flush();  // the start tag, then the text line by line
        add(Kind::kEnd, units);
      }
      pending_ = false;
      return kResultOk;
    }
    flush();
    add(Kind::kEnd, units);
    return kResultOk;
  }
  tresult characterData(const char16_t* units, int32_t count) override {
    text_.append(units, static_cast<size_t>(count));
    return kResultOk;
  }
  tresult processingInstruction(const String&, const String&) override { return kResultOk; }
  tresult startNamespace(const String&, const String&) override { return kResultOk; }
  tresult endNamespace(const String&) override { return kResultOk; }

 private:
  static bool isSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static std::u16string trimmed(const std::u16string& text) {
    size_t first = 0, last = text.size();
    while (first < last && isSpace(text[first])) ++first;
    while (last > first && isSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
  }
  void add(Kind kind, const std::u16string& name) {
    set.events.emplace_back();
    Event& event = set.events.back();
    event.kind = kind;
    event.name = stringOf(name);
    set.copies.emplace_back();
    CopyEvent& copy = set.copies.back();
    copy.kind = kind;
    copy.name = name;
  }
  void startEvent(Kind kind) {
    add(kind, pendingName_);
    Event& event = set.events.back();
    set.copies.back().attributes = pendingAttributes_;
    if (!pendingAttributes_.empty()) {
      event.attributes = CreateStringDictionary();
      for (const auto& [key, value] : pendingAttributes_) event.attributes->appendEntry(stringOf(key), stringOf(value));
    }
  }
  // The pending start tag, then the text waiting, line by line.
  void flush() {
    if (pending_) {
      startEvent(Kind::kStart);
      pending_ = false;
    }
    std::u16string text = trimmed(text_);
    text_.clear();
    size_t at = 0;
    while (!text.empty() && at <= text.size()) {
      size_t end = text.find(u'\n', at);
      if (end == std::u16string::npos) end = text.size();
      std::u16string line = trimmed(text.substr(at, end - at));
      add(Kind::kLine, std::u16string());
      set.events.back().text = stringOf(line);
      set.copies.back().text = line;
      at = end + 1;
    }
  }

  const bool lines_;  // false: the text of an element that spans lines is left out
  bool pending_ = false;
  std::u16string pendingName_;
  std::vector<std::pair<std::u16string, std::u16string>> pendingAttributes_;
  std::u16string text_;
};

EventSet record(bool lines) {
  std::string document = readDocument();
  Recorder recorder(lines);
  BytesStream input(&document);
  IXmlParser* parser = CreateXmlParser(false);
  parser->setHandler(&recorder);
  if (parser->parse(&input) != kResultOk) recorder.set = EventSet();
  parser->release();
  return std::move(recorder.set);
}

// Each set recorded on first use, the strings of one set made together.
const EventSet& eventSet(bool lines) {
  if (lines) {
    static EventSet all = record(true);
    return all;
  }
  static EventSet markup = record(false);
  return markup;
}

tresult writeEvents(IXmlWriter* writer, const std::vector<Event>& list) {
  for (const Event& event : list) {
    tresult result = kResultOk;
    switch (event.kind) {
      case Kind::kStart:
      case Kind::kEmpty:
        result = writer->startElement(event.name, event.attributes, event.kind == Kind::kEmpty);
        break;
      case Kind::kElement:
        result = writer->writeElement(event.name, event.text);
        break;
      case Kind::kEnd:
        result = writer->endElement(event.name);
        break;
      case Kind::kLine:
        result = writer->writeLine(event.text);
        break;
    }
    if (result != kResultOk) return result;
  }
  return kResultOk;
}

// What the hand loop reads of an event: the String values and
// dictionaries the writer gets, or the plain copies.
Span nameOf(const Event& event) { return Span(event.name); }
Span nameOf(const CopyEvent& event) { return Span(event.name); }
Span textOf(const Event& event) { return Span(event.text); }
Span textOf(const CopyEvent& event) { return Span(event.text); }
int32_t attributeCount(const Event& event) { return event.attributes ? event.attributes->countEntries() : 0; }
int32_t attributeCount(const CopyEvent& event) { return static_cast<int32_t>(event.attributes.size()); }
Span keyOf(const Event& event, int32_t i) { return Span(event.attributes->getKeyAt(i)); }
Span keyOf(const CopyEvent& event, int32_t i) { return Span(event.attributes[static_cast<size_t>(i)].first); }
Span valueOf(const Event& event, int32_t i) { return Span(event.attributes->getValueAt(i)); }
Span valueOf(const CopyEvent& event, int32_t i) { return Span(event.attributes[static_cast<size_t>(i)].second); }

// The peer: the writer's output for UTF-8 and line format 1, by hand, from
// events of type E (Event or CopyEvent).
template <class E>
class HandWriter {
 public:
  explicit HandWriter(IStream* stream) : stream_(stream) {}

  void write(const std::vector<E>& list) {
    bytes("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    for (const E& event : list) {
      switch (event.kind) {
        case Kind::kStart:
        case Kind::kEmpty:
          startTag(event);
          break;
        case Kind::kElement:
          indent();
          byte('<');
          raw(name(event));
          byte('>');
          escaped(text(event));
          bytes("</");
          raw(name(event));
          bytes(">\r\n");
          break;
        case Kind::kEnd:
          --depth_;
          indent();
          bytes("</");
          raw(name(event));
          bytes(">\r\n");
          break;
        case Kind::kLine:
          indent();
          escaped(text(event));
          bytes("\r\n");
          break;
      }
    }
    flush();
  }

 private:
  static constexpr size_t kSize = 64 * 1024;
  // The steps per byte are forced inline, so that the loop stays one
  // function whichever event type it is compiled for.

  static Span name(const E& event) { return nameOf(event); }
  static Span text(const E& event) { return textOf(event); }
  static Span key(const E& event, int32_t i) { return keyOf(event, i); }
  static Span value(const E& event, int32_t i) { return valueOf(event, i); }

  void flush() {
    stream_->write(buffer_, static_cast<int32_t>(used_));
    used_ = 0;
  }
  [[gnu::always_inline]] void room(size_t n) {
    if (kSize - used_ < n) flush();
  }
  [[gnu::always_inline]] void byte(char c) {
    room(1);
    buffer_[used_++] = c;
  }
  [[gnu::always_inline]] void bytes(const char* text) {
    size_t n = std::strlen(text);
    room(n);
    std::memcpy(buffer_ + used_, text, n);
    used_ += n;
  }
  [[gnu::always_inline]] void indent() {
    if (depth_ <= 0) return;
    room(static_cast<size_t>(depth_));
    std::memset(buffer_ + used_, '\t', static_cast<size_t>(depth_));
    used_ += static_cast<size_t>(depth_);
  }
  // One code point in UTF-8.
  [[gnu::always_inline]] void codePoint(uint32_t c) {
    room(4);
    char* out = buffer_ + used_;
    if (c < 0x80) {
      out[0] = static_cast<char>(c);
      used_ += 1;
    } else if (c < 0x800) {
      out[0] = static_cast<char>(0xC0 | (c >> 6));
      out[1] = static_cast<char>(0x80 | (c & 0x3F));
      used_ += 2;
    } else if (c < 0x10000) {
      out[0] = static_cast<char>(0xE0 | (c >> 12));
      out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (c & 0x3F));
      used_ += 3;
    } else {
      out[0] = static_cast<char>(0xF0 | (c >> 18));
      out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[3] = static_cast<char>(0x80 | (c & 0x3F));
      used_ += 4;
    }
  }
  void number(uint32_t c) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "&#%u;", c);
    bytes(digits);
  }
  // Names and keys as they stand (all well-formed here).
  [[gnu::always_inline]] void raw(Span text) {
    const char16_t* units = text.units;
    for (size_t i = 0, n = text.size; i < n; ++i) {
      uint32_t c = units[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
      codePoint(c);
    }
  }
  // The XML writer's escaping; returns the units the escaped text takes in
  // UTF-16, for the attribute wrapping.
  size_t escaped(Span text) {
    const char16_t* units = text.units;
    const size_t size = text.size;
    size_t width = 0;
    auto reference = [&](const char* text) {
      bytes(text);
      width += std::strlen(text);
    };
    for (size_t i = 0; i < size; ++i) {
      char16_t c = units[i];
      switch (c) {
        case '&':
          reference("&amp;");
          continue;
        case '<':
          reference("&lt;");
          continue;
        case '>':
          reference("&gt;");
          continue;
        case '"':
          reference("&quot;");
          continue;
        case '\'':
          reference("&apos;");
          continue;
        case '\t':
          reference("&#9;");
          continue;
        case '\n':
          reference("&#10;");
          continue;
        case '\r':
          reference("&#13;");
          continue;
        default:
          break;
      }
      if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) continue;
      if (c == 0x7F || c == 160 || c == 169 || c == 174 || c == 8364 || c == 8482) {
        size_t before = used_;
        number(c);
        width += used_ - before;
        continue;
      }
      if (c >= 0xDC00 && c < 0xE000) continue;
      if (c >= 0xD800 && c < 0xDC00) {
        if (i + 1 < size && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
          codePoint(0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00));
          ++i;
          width += 2;
        }
        continue;
      }
      codePoint(c);
      width += 1;
    }
    return width;
  }
  void startTag(const E& event) {
    indent();
    size_t width = depth_ > 0 ? static_cast<size_t>(depth_) : 0;
    byte('<');
    const Span nameUnits = name(event);
    raw(nameUnits);
    const size_t nameSize = nameUnits.size;
    width += 1 + nameSize;
    const int32_t count = attributeCount(event);
    for (int32_t i = 0; i < count; ++i) {
      const Span keyUnits = key(event, i);
      byte(' ');
      raw(keyUnits);
      bytes("=\"");
      width += 1 + keyUnits.size + 2;
      width += escaped(value(event, i));
      byte('"');
      width += 1;
      if (i + 1 < count && width >= 100) {
        bytes("\r\n");
        indent();
        width = (depth_ > 0 ? static_cast<size_t>(depth_) : 0) + nameSize + 1;
        room(nameSize + 1);
        std::memset(buffer_ + used_, ' ', nameSize + 1);
        used_ += nameSize + 1;
      }
    }
    if (event.kind == Kind::kEmpty) {
      bytes("/>\r\n");
    } else {
      bytes(">\r\n");
      ++depth_;
    }
  }

  IStream* stream_;
  char buffer_[kSize];
  size_t used_ = 0;
  int32_t depth_ = 0;
};

// One whole write of a set by the writer, into `output`.
tresult writeSet(const EventSet& set, IStream* output) {
  IXmlWriter* writer = CreateXmlWriter();
  if (!writer) return kOutOfMemory;
  tresult result = writer->open(output, kEncodingUtf8);
  if (result == kResultOk) result = writeEvents(writer, set.events);
  if (writer->close() != kResultOk && result == kResultOk) result = kResultFalse;
  writer->release();
  return result;
}

// The same by a hand loop over the String values (kCopies false) or over
// the copies.
template <bool kCopies>
void handWriteSet(const EventSet& set, IStream* output) {
  if constexpr (kCopies) {
    std::make_unique<HandWriter<CopyEvent>>(output)->write(set.copies);
  } else {
    std::make_unique<HandWriter<Event>>(output)->write(set.events);
  }
}

void BM_WriterEvents(benchmark::State& state, bool lines) {
  const EventSet& set = eventSet(lines);
  if (set.events.empty()) {
    state.SkipWithError("nes96.xml not found or not parsed (set RYXTEXT_BENCH_DATA)");
    return;
  }
  int64_t written = 0;
  for (auto _ : state) {
    DiscardingStream output;
    if (writeSet(set, &output) != kResultOk) state.SkipWithError("write failed");
    written = output.bytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * written);
}

template <bool kCopies>
void BM_HandLoop(benchmark::State& state, bool lines) {
  const EventSet& set = eventSet(lines);
  if (set.events.empty()) {
    state.SkipWithError("nes96.xml not found or not parsed (set RYXTEXT_BENCH_DATA)");
    return;
  }
  int64_t written = 0;
  for (auto _ : state) {
    DiscardingStream output;
    handWriteSet<kCopies>(set, &output);
    written = output.bytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * written);
}

// The ratios of every iteration of a set's paired row, over all its
// repetitions.
struct PairedRatios {
  std::vector<double> ours, hand, copies;  // seconds per write
  std::vector<double> oursToHand, oursToCopies;
};
std::map<std::string, PairedRatios>& pairedRatios() {
  static std::map<std::string, PairedRatios> ratios;
  return ratios;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The writer and both hand loops back to back, each iteration starting
// with the next of the three, so that each runs after each other as often
// and all three meet the same state of the machine. The row's time is the
// writer's; its counters are the medians of this repetition's ratios.
void BM_Paired(benchmark::State& state, bool lines, const std::string& name) {
  const EventSet& set = eventSet(lines);
  if (set.events.empty()) {
    state.SkipWithError("nes96.xml not found or not parsed (set RYXTEXT_BENCH_DATA)");
    return;
  }
  PairedRatios& all = pairedRatios()[name];
  std::vector<double> toHand, toCopies;
  int first = 0;
  for (auto _ : state) {
    double seconds[3];
    for (int k = 0; k < 3; ++k) {
      const int which = (first + k) % 3;
      DiscardingStream output;
      auto start = std::chrono::steady_clock::now();
      if (which == 0) {
        if (writeSet(set, &output) != kResultOk) state.SkipWithError("write failed");
      } else if (which == 1) {
        handWriteSet<false>(set, &output);
      } else {
        handWriteSet<true>(set, &output);
      }
      seconds[which] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      benchmark::DoNotOptimize(output.bytes);
    }
    first = (first + 1) % 3;
    state.SetIterationTime(seconds[0]);
    toHand.push_back(seconds[0] / seconds[1]);
    toCopies.push_back(seconds[0] / seconds[2]);
    all.ours.push_back(seconds[0]);
    all.hand.push_back(seconds[1]);
    all.copies.push_back(seconds[2]);
  }
  all.oursToHand.insert(all.oursToHand.end(), toHand.begin(), toHand.end());
  all.oursToCopies.insert(all.oursToCopies.end(), toCopies.begin(), toCopies.end());
  state.counters["vs_hand"] = median(toHand);
  state.counters["vs_copies"] = median(toCopies);
}

void printPairedRatios() {
  std::printf("\n%-22s %8s %12s %12s %12s %10s %10s\n", "paired (medians)", "pairs", "ryxtext (us)", "hand (us)",
              "copies (us)", "÷ hand", "÷ copies");
  for (const auto& [name, ratios] : pairedRatios())
    std::printf("%-22s %8zu %12.2f %12.2f %12.2f %10.2f %10.2f\n", name.c_str(), ratios.ours.size(),
                median(ratios.ours) * 1e6, median(ratios.hand) * 1e6, median(ratios.copies) * 1e6,
                median(ratios.oursToHand), median(ratios.oursToCopies));
}

bool reportDifference(const std::string& ours, const std::string& hand);

// The hand loops must write what the writer writes, byte for byte.
bool sameBytes(bool lines) {
  const EventSet& set = eventSet(lines);
  if (set.events.empty()) return true;  // the benchmarks report the missing input
  BytesStream ours(nullptr);
  writeSet(set, &ours);
  for (bool copies : {false, true}) {
    BytesStream hand(nullptr);
    if (copies) {
      handWriteSet<true>(set, &hand);
    } else {
      handWriteSet<false>(set, &hand);
    }
    if (ours.written != hand.written) return reportDifference(ours.written, hand.written);
  }
  return true;
}

bool reportDifference(const std::string& ours, const std::string& hand) {
  size_t at = 0;
  while (at < ours.size() && at < hand.size() && ours[at] == hand[at]) ++at;
  std::fprintf(stderr,
               "the hand loop's bytes differ from the writer's at byte %zu of %zu/%zu:\n  writer: %s\n  hand:   %s\n",
               at, ours.size(), hand.size(), ours.substr(at < 40 ? 0 : at - 40, 80).c_str(),
               hand.substr(at < 40 ? 0 : at - 40, 80).c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  for (bool lines : {true, false}) {
    static const std::string sets[] = {"nes96-markup", "nes96"};
    const std::string& set = sets[lines];
    benchmark::RegisterBenchmark((set + "/ryxtext").c_str(), BM_WriterEvents, lines)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((set + "/hand").c_str(), BM_HandLoop<false>, lines)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((set + "/hand-copies").c_str(), BM_HandLoop<true>, lines)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((set + "/paired").c_str(), BM_Paired, lines, set)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (!sameBytes(true) || !sameBytes(false)) return 1;
  bench::RatioReporter reporter("/hand", "hand loop");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  printPairedRatios();
  benchmark::Shutdown();
  return 0;
}
