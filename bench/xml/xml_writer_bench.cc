// The XML writer replaying nes96.xml's events (recorded once through the
// parser: a start tag, an element holding only text, an empty element, an
// end tag, a line of text) into memory in UTF-8, against a hand loop that
// writes the identical bytes (byte-order mark, declaration, tab
// indentation, the writer's escaping and attribute wrapping, CR LF) into a
// 64 KiB buffer. Both hand their bytes to the same discarding stream; the
// hand loop's output is checked against the writer's before the timings.
// Two hand loops: "nes96" reads the String values and dictionaries the
// writer gets; "nes96-copies" reads plain UTF-16 copies kept in the events
// (no string objects to reach, so it also shows what reading the strings
// costs). "nes96-markup" leaves out the lines of the elements whose text
// spans lines (the questions' bodies, about a fifth of the events and half
// of the bytes): start tags with their attributes, one-line elements and
// end tags, the writer's costliest work per byte.
//   xml_writer_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only
//     --benchmark_enable_random_interleaving=true
// prints each pair's medians and the ratio (ryxtext ÷ hand loop). The
// document is read from $RYXTEXT_BENCH_DATA/xml/nes96.xml, by default from
// the bench data folder the build was configured with.
#include <benchmark/benchmark.h>
#include <ryxtext/caller_object.h>
#include <ryxtext/ryxtext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
  // The same text as plain copies in the event itself, for the hand loop
  // that reads no string objects.
  struct Copies {
    std::u16string name, text;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
  } copies;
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
  std::vector<Event> events;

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
        Event& event = add(Kind::kElement, pendingName_);
        event.text = stringOf(text);
        event.copies.text = text;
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
  Event& add(Kind kind, const std::u16string& name) {
    events.emplace_back();
    Event& event = events.back();
    event.kind = kind;
    event.name = stringOf(name);
    event.copies.name = name;
    return event;
  }
  void startEvent(Kind kind) {
    Event& event = add(kind, pendingName_);
    event.copies.attributes = pendingAttributes_;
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
      Event& event = add(Kind::kLine, std::u16string());
      event.text = stringOf(line);
      event.copies.text = line;
      at = end + 1;
    }
  }

  const bool lines_;  // false: the text of an element that spans lines is left out
  bool pending_ = false;
  std::u16string pendingName_;
  std::vector<std::pair<std::u16string, std::u16string>> pendingAttributes_;
  std::u16string text_;
};

std::vector<Event> record(bool lines) {
  std::string document = readDocument();
  Recorder recorder(lines);
  BytesStream input(&document);
  IXmlParser* parser = CreateXmlParser(false);
  parser->setHandler(&recorder);
  if (parser->parse(&input) != kResultOk) recorder.events.clear();
  parser->release();
  return std::move(recorder.events);
}

// Each set recorded on first use, the strings of one set made together.
const std::vector<Event>& events(bool lines) {
  if (lines) {
    static std::vector<Event> all = record(true);
    return all;
  }
  static std::vector<Event> markup = record(false);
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

// The peer: the writer's output for UTF-8 and line format 1, by hand. With
// kCopies it reads the events' plain copies, else the same String values
// and dictionaries the writer gets.
template <bool kCopies>
class HandWriter {
 public:
  explicit HandWriter(IStream* stream) : stream_(stream) {}

  void write(const std::vector<Event>& list) {
    bytes("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    for (const Event& event : list) {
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

  static Span name(const Event& event) { return kCopies ? Span(event.copies.name) : Span(event.name); }
  static Span text(const Event& event) { return kCopies ? Span(event.copies.text) : Span(event.text); }
  static int32_t attributeCount(const Event& event) {
    if (kCopies) return static_cast<int32_t>(event.copies.attributes.size());
    return event.attributes ? event.attributes->countEntries() : 0;
  }
  static Span key(const Event& event, int32_t i) {
    return kCopies ? Span(event.copies.attributes[static_cast<size_t>(i)].first) : Span(event.attributes->getKeyAt(i));
  }
  static Span value(const Event& event, int32_t i) {
    return kCopies ? Span(event.copies.attributes[static_cast<size_t>(i)].second)
                   : Span(event.attributes->getValueAt(i));
  }

  void flush() {
    stream_->write(buffer_, static_cast<int32_t>(used_));
    used_ = 0;
  }
  void room(size_t n) {
    if (kSize - used_ < n) flush();
  }
  void byte(char c) {
    room(1);
    buffer_[used_++] = c;
  }
  void bytes(const char* text) {
    size_t n = std::strlen(text);
    room(n);
    std::memcpy(buffer_ + used_, text, n);
    used_ += n;
  }
  void indent() {
    if (depth_ <= 0) return;
    room(static_cast<size_t>(depth_));
    std::memset(buffer_ + used_, '\t', static_cast<size_t>(depth_));
    used_ += static_cast<size_t>(depth_);
  }
  // One code point in UTF-8.
  void codePoint(uint32_t c) {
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
  void raw(Span text) {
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
  void startTag(const Event& event) {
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

void BM_WriterEvents(benchmark::State& state, bool lines) {
  const std::vector<Event>& list = events(lines);
  if (list.empty()) {
    state.SkipWithError("nes96.xml not found or not parsed (set RYXTEXT_BENCH_DATA)");
    return;
  }
  int64_t written = 0;
  for (auto _ : state) {
    DiscardingStream output;
    IXmlWriter* writer = CreateXmlWriter();
    writer->open(&output, kEncodingUtf8);
    if (writeEvents(writer, list) != kResultOk) state.SkipWithError("write failed");
    writer->close();
    writer->release();
    written = output.bytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * written);
}

template <bool kCopies>
void BM_HandLoop(benchmark::State& state, bool lines) {
  const std::vector<Event>& list = events(lines);
  if (list.empty()) {
    state.SkipWithError("nes96.xml not found or not parsed (set RYXTEXT_BENCH_DATA)");
    return;
  }
  int64_t written = 0;
  for (auto _ : state) {
    DiscardingStream output;
    auto hand = std::make_unique<HandWriter<kCopies>>(&output);
    hand->write(list);
    written = output.bytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * written);
}

bool reportDifference(const std::string& ours, const std::string& hand);

// The hand loop must write what the writer writes, byte for byte.
bool sameBytes(bool lines) {
  const std::vector<Event>& list = events(lines);
  if (list.empty()) return true;  // the benchmarks report the missing input
  BytesStream ours(nullptr);
  IXmlWriter* writer = CreateXmlWriter();
  writer->open(&ours, kEncodingUtf8);
  writeEvents(writer, list);
  writer->close();
  writer->release();
  for (bool copies : {false, true}) {
    BytesStream hand(nullptr);
    if (copies) {
      std::make_unique<HandWriter<true>>(&hand)->write(list);
    } else {
      std::make_unique<HandWriter<false>>(&hand)->write(list);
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
  // The same writer run against each hand loop, so that each pair is timed
  // side by side.
  for (bool lines : {true, false}) {
    const std::string set = lines ? "nes96" : "nes96-markup";
    benchmark::RegisterBenchmark((set + "/ryxtext").c_str(), BM_WriterEvents, lines)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((set + "/hand").c_str(), BM_HandLoop<false>, lines)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((set + "-copies/ryxtext").c_str(), BM_WriterEvents, lines)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((set + "-copies/hand").c_str(), BM_HandLoop<true>, lines)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (!sameBytes(true) || !sameBytes(false)) return 1;
  bench::RatioReporter reporter("/hand", "hand loop");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
