// The XML parser over any bytes, and the XML writer over what it reports.
// Input: one byte of options (bit 0 namespaces, bits 1-3 the stream's most
// bytes per read), then the document.
// Invariants:
// - the parse gives the same result, events and message whether the stream
//   hands out everything or one byte at a time;
// - every start has its end when the parse succeeds; names and text hold
//   only XML characters (no lone surrogate, no NUL);
// - a failed parse has a message and a failure record (line and column
//   from 1); a successful one neither;
// - a lexical handler registered through IXmlParserExtension changes
//   nothing of the result, the message or the handler's events, and what
//   it gets (comments, declarations, the internal subset) is XML text;
// - a document that parses is written through the XML writer, and the
//   writer's document parses again into the same events (blank text and
//   the whitespace around text aside, which indentation changes).
#include <ryxtext/caller_object.h>
#include <ryxtext/xml.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support/memory_stream.h"

namespace {

using testing_support::MemoryStream;

bool isXmlCharacter(uint32_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Checks the units are whole XML characters and appends them to `out`.
void take(const char16_t* units, int32_t count, std::u16string& out) {
  for (int32_t i = 0; i < count; ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      FUZZ_CHECK(i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF);
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    FUZZ_CHECK(isXmlCharacter(c));
  }
  out.append(units, static_cast<size_t>(count));
}

std::u16string textOf(const String& value) {
  std::u16string out;
  take(value.text() ? value.text() : u"", value.length(), out);
  return out;
}

bool isSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text with its whitespace runs made one space and its ends trimmed.
std::u16string normalised(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    if (isSpace(c)) {
      if (!out.empty() && out.back() != u' ') out += u' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

struct Event {
  char kind;  // 's' start, 'e' end, 't' text, 'p' processing instruction
  std::u16string name;
  std::vector<std::pair<std::u16string, std::u16string>> attributes;
  std::u16string text;
};

// Records the events, joins character data and checks nesting; as the
// lexical handler, keeps what it gets apart, in `lexical`.
class Recorder final : public CallerObject<IXmlHandler, IXmlLexicalHandler> {
 public:
  std::vector<Event> events;
  std::u16string lexical;
  int32_t depth = 0;
  int32_t cdataDepth = 0;

  tresult startElement(const String& name, IStringDictionary* attributes) override {
    Event event{'s', textOf(name), {}, {}};
    FUZZ_CHECK(!event.name.empty());
    for (int32_t i = 0; i < attributes->countEntries(); ++i)
      event.attributes.emplace_back(textOf(attributes->getKeyAt(i)), textOf(attributes->getValueAt(i)));
    events.push_back(std::move(event));
    ++depth;
    return kResultOk;
  }
  tresult endElement(const String& name) override {
    events.push_back({'e', textOf(name), {}, {}});
    --depth;
    FUZZ_CHECK(depth >= 0);
    return kResultOk;
  }
  tresult characterData(const char16_t* units, int32_t count) override {
    FUZZ_CHECK(count > 0);
    if (events.empty() || events.back().kind != 't') events.push_back({'t', {}, {}, {}});
    take(units, count, events.back().text);
    return kResultOk;
  }
  tresult processingInstruction(const String& target, const String& data) override {
    events.push_back({'p', textOf(target), {}, textOf(data)});
    return kResultOk;
  }
  tresult startNamespace(const String& prefix, const String& uri) override {
    textOf(prefix);
    textOf(uri);
    return kResultOk;
  }
  tresult endNamespace(const String& prefix) override {
    textOf(prefix);
    return kResultOk;
  }
  tresult comment(const char16_t* units, int32_t count) override {
    lexical += u"comment ";
    take(units, count, lexical);
    return kResultOk;
  }
  tresult startCData() override {
    FUZZ_CHECK(++cdataDepth == 1);
    lexical += u"cdata ";
    return kResultOk;
  }
  tresult endCData() override {
    FUZZ_CHECK(--cdataDepth == 0);
    lexical += u"endcdata ";
    return kResultOk;
  }
  tresult xmlDeclaration(const String& version, const String& encoding, int32_t standalone) override {
    FUZZ_CHECK(standalone >= -1 && standalone <= 1);
    lexical += u"decl " + textOf(version) + textOf(encoding);
    return kResultOk;
  }
  tresult startDocType(const String& name, const String& publicId, const String& systemId, bool) override {
    FUZZ_CHECK(!name.isEmpty());
    lexical += u"doctype " + textOf(name) + textOf(publicId) + textOf(systemId);
    return kResultOk;
  }
  tresult endDocType(const String& internalSubset) override {
    lexical += u"enddoctype " + textOf(internalSubset);
    return kResultOk;
  }
};

struct Outcome {
  tresult result;
  std::vector<Event> events;
  std::u16string message;
};

Outcome parse(const std::string& document, bool namespaces, int32_t chunk, bool lexical = false) {
  IXmlParser* parser = CreateXmlParser(namespaces);
  FUZZ_CHECK(parser);
  void* found = nullptr;
  FUZZ_CHECK(parser->queryInterface(IXmlParserExtension::iid, &found) == kResultOk);
  IXmlParserExtension* extension = static_cast<IXmlParserExtension*>(found);
  Recorder recorder;  // on the stack; its own reference is never released
  parser->setHandler(&recorder);
  if (lexical) extension->setLexicalHandler(&recorder);
  MemoryStream* stream = MemoryStream::create(document);
  stream->setMaxChunk(chunk);
  Outcome outcome{parser->parse(stream), std::move(recorder.events), textOf(parser->getErrorMessage())};
  XmlParseFailure failure{};
  bool failed = extension->getFailure(&failure);
  if (outcome.result == kResultOk) {
    FUZZ_CHECK(recorder.depth == 0);
    FUZZ_CHECK(outcome.message.empty());
    FUZZ_CHECK(!failed);
  } else {
    FUZZ_CHECK(outcome.result == kResultFalse);
    FUZZ_CHECK(!outcome.message.empty());
    FUZZ_CHECK(failed && failure.reason && failure.line >= 1 && failure.column >= 1 && failure.byteIndex >= 0);
  }
  extension->release();
  stream->release();
  parser->release();
  return outcome;
}

bool sameEvents(const std::vector<Event>& a, const std::vector<Event>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].name != b[i].name || a[i].attributes != b[i].attributes ||
        a[i].text != b[i].text)
      return false;
  return true;
}

// The events as the writer keeps them: blank text gone, the rest trimmed
// and its whitespace runs made one, neighbouring texts joined.
std::vector<Event> comparable(const std::vector<Event>& events) {
  std::vector<Event> out;
  for (const Event& event : events) {
    if (event.kind == 't') {
      std::u16string text = normalised(event.text);
      if (text.empty()) continue;
      if (!out.empty() && out.back().kind == 't') {
        out.back().text += u' ';
        out.back().text += text;
        continue;
      }
      out.push_back({'t', {}, {}, text});
    } else {
      out.push_back(event);
    }
  }
  return out;
}

String value(const std::u16string& units) {
  String result;
  if (!units.empty()) FUZZ_CHECK(result.assign(units.data(), static_cast<int32_t>(units.size())) == kResultOk);
  return result;
}

bool isAscii(const std::u16string& text) {
  for (char16_t c : text)
    if (c >= 0x80) return false;
  return true;
}

// Writes the events; false when the writer refused a name (a non-ASCII
// name Expat's older name tables accept and XML 1.0's fifth edition does
// not: nothing else may be refused).
bool write(const std::vector<Event>& events, std::string& document) {
  IXmlWriter* writer = CreateXmlWriter();
  FUZZ_CHECK(writer);
  MemoryStream* stream = MemoryStream::create();
  FUZZ_CHECK(writer->open(stream, kEncodingUtf8) == kResultOk);
  bool written = true;
  for (const Event& event : events) {
    tresult result = kResultOk;
    const std::u16string* name = &event.name;
    if (event.kind == 's') {
      IStringDictionary* attributes = CreateStringDictionary();
      FUZZ_CHECK(attributes);
      for (const auto& [key, text] : event.attributes) attributes->appendEntry(value(key), value(text));
      result = writer->startElement(value(event.name), attributes, false);
      attributes->release();
      if (result == kInvalidArgument) {
        bool asciiNames = isAscii(event.name);
        for (const auto& attribute : event.attributes) asciiNames = asciiNames && isAscii(attribute.first);
        FUZZ_CHECK(!asciiNames);
      }
    } else if (event.kind == 'e') {
      result = writer->endElement(value(event.name));
      if (result == kInvalidArgument) FUZZ_CHECK(!isAscii(*name));
    } else if (event.kind == 't') {
      result = writer->writeLine(value(event.text));
    } else {
      std::u16string markup = u"<?" + event.name + (event.text.empty() ? u"" : u" " + event.text) + u"?>";
      result = writer->writeText(value(markup), true);
    }
    if (result == kInvalidArgument) {
      written = false;
      break;
    }
    FUZZ_CHECK(result == kResultOk);
  }
  FUZZ_CHECK(writer->close() == kResultOk);
  document = stream->bytes();
  stream->release();
  writer->release();
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader input(data, size);
  uint8_t options = input.byte();
  bool namespaces = options & 1;
  int32_t chunk = (options >> 1) & 7;  // 0: everything at once
  std::string document = input.rest();

  Outcome whole = parse(document, namespaces, chunk);
  Outcome bytewise = parse(document, namespaces, 1);
  // The parser fills every block it hands Expat, so how the stream hands
  // out its bytes changes nothing: not the result, the events, nor the
  // message.
  FUZZ_CHECK(whole.result == bytewise.result);
  FUZZ_CHECK(whole.message == bytewise.message);
  FUZZ_CHECK(sameEvents(whole.events, bytewise.events));
  Outcome lexical = parse(document, namespaces, chunk, true);
  FUZZ_CHECK(whole.result == lexical.result);
  FUZZ_CHECK(whole.message == lexical.message);
  FUZZ_CHECK(sameEvents(whole.events, lexical.events));

  if (whole.result == kResultOk && !namespaces) {
    std::string written;
    if (write(whole.events, written)) {
      Outcome again = parse(written, false, 0);
      FUZZ_CHECK(again.result == kResultOk);
      FUZZ_CHECK(sameEvents(comparable(whole.events), comparable(again.events)));
    }
  }
  return 0;
}
