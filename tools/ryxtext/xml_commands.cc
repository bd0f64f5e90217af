// ryxtext xml: the library's XML parser, escaper and writer from the
// command line. `events` shows what a parse reports, `check` tells whether
// a document is well-formed, `escape` and `unescape` run the XML writer's
// escaper, and `pretty` re-writes a document through the XML writer.
#include <ryxtext/caller_object.h>
#include <ryxtext/streams.h>
#include <ryxtext/xml.h>
#include <strings.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "filter.h"
#include "held.h"
#include "input_file.h"
#include "text_operand.h"
#include "unicode.h"

namespace tool {
namespace {

// A field of an event line: its line structure visible (escapedForLine),
// and its quotation marks as \" so that it can stand between two.
std::string fieldText(const std::string& utf8) {
  std::string escaped = escapedForLine(utf8);
  std::string out;
  out.reserve(escaped.size());
  for (char c : escaped) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out;
}

// The text of a String as a line field; false when it cannot be converted.
bool field(const String& text, std::string& out) {
  std::string utf8;
  if (!toUtf8(text, utf8)) return false;
  out += fieldText(utf8);
  return true;
}

// Prints one line per event: "start NAME key="value"...", "end NAME",
// "text "..."" (consecutive character data joined), "pi TARGET "DATA"",
// "ns "PREFIX" "URI"", "endns "PREFIX"". Lines are gathered and written in
// blocks. A failed conversion or write stops the parse.
// Thread safety: one parse.
class EventPrinter final : public CallerObject<IXmlHandler> {
 public:
  tresult startElement(const String& name, IStringDictionary* attributes) override {
    if (!flushText()) return kResultFalse;
    std::string line = "start ";
    bool ok = field(name, line);
    int32_t count = attributes->countEntries();
    for (int32_t i = 0; ok && i < count; ++i) {
      line += ' ';
      ok = field(attributes->getKeyAt(i), line);
      line += "=\"";
      ok = ok && field(attributes->getValueAt(i), line);
      line += '"';
    }
    return ok ? put(line) : fault("cannot convert a name or value");
  }
  tresult endElement(const String& name) override {
    if (!flushText()) return kResultFalse;
    std::string line = "end ";
    return field(name, line) ? put(line) : fault("cannot convert a name");
  }
  tresult characterData(const char16_t* units, int32_t count) override {
    text_.append(units, static_cast<size_t>(count));
    return kResultOk;
  }
  tresult processingInstruction(const String& target, const String& data) override {
    if (!flushText()) return kResultFalse;
    std::string line = "pi ";
    bool ok = field(target, line);
    line += " \"";
    ok = ok && field(data, line);
    line += '"';
    return ok ? put(line) : fault("cannot convert an instruction");
  }
  tresult startNamespace(const String& prefix, const String& uri) override {
    if (!flushText()) return kResultFalse;
    std::string line = "ns \"";
    bool ok = field(prefix, line);
    line += "\" \"";
    ok = ok && field(uri, line);
    line += '"';
    return ok ? put(line) : fault("cannot convert a namespace");
  }
  tresult endNamespace(const String& prefix) override {
    if (!flushText()) return kResultFalse;
    std::string line = "endns \"";
    bool ok = field(prefix, line);
    line += '"';
    return ok ? put(line) : fault("cannot convert a namespace");
  }

  // Writes out what is gathered; false when standard output failed.
  bool finish() { return flushText() && flushOut(); }
  // Why the printer stopped the parse; empty when it did not.
  const std::string& problem() const { return problem_; }

 private:
  bool flushText() {
    if (text_.empty()) return true;
    String value;
    std::string line = "text \"";
    bool ok = value.assign(text_.data(), static_cast<int32_t>(text_.size())) == kResultOk && field(value, line);
    text_.clear();
    if (!ok) return fault("cannot convert character data") == kResultOk;
    line += '"';
    return put(line) == kResultOk;
  }
  tresult put(const std::string& line) {
    out_ += line;
    out_ += '\n';
    if (out_.size() >= 65536 && !flushOut()) return fault("cannot write standard output");
    return kResultOk;
  }
  bool flushOut() {
    bool ok = writeOut(out_);
    out_.clear();
    if (!ok && problem_.empty()) problem_ = "cannot write standard output";
    return ok;
  }
  tresult fault(const char* why) {
    if (problem_.empty()) problem_ = why;
    return kResultFalse;
  }

  std::u16string text_;  // character data not yet printed
  std::string out_;      // lines not yet written
  std::string problem_;
};

// An output encoding of `pretty`: how units become bytes, which characters
// it holds, and the name its declaration gives.
struct OutputEncoding {
  enum Kind { kUtf8, kUtf16LE, kUtf16BE, kLatin1, kAscii, kCodePage } kind = kUtf8;
  TextEncoding codePage = kEncodingUnknown;  // kCodePage: the library's 8-bit encoding
  const char* name = "UTF-8";                // for the declaration
};

// The encodings `pretty` writes, by their usual names (any case).
bool outputEncodingNamed(std::string_view name, OutputEncoding& out) {
  static const struct {
    const char* name;
    OutputEncoding encoding;
  } names[] = {
      {"UTF-8", {OutputEncoding::kUtf8, kEncodingUnknown, "UTF-8"}},
      {"UTF8", {OutputEncoding::kUtf8, kEncodingUnknown, "UTF-8"}},
      {"UTF-16", {OutputEncoding::kUtf16LE, kEncodingUnknown, "UTF-16"}},
      {"UTF-16LE", {OutputEncoding::kUtf16LE, kEncodingUnknown, "UTF-16"}},
      {"UTF-16BE", {OutputEncoding::kUtf16BE, kEncodingUnknown, "UTF-16"}},
      {"ISO-8859-1", {OutputEncoding::kLatin1, kEncodingUnknown, "ISO-8859-1"}},
      {"ISO8859-1", {OutputEncoding::kLatin1, kEncodingUnknown, "ISO-8859-1"}},
      {"ISO_8859-1", {OutputEncoding::kLatin1, kEncodingUnknown, "ISO-8859-1"}},
      {"LATIN1", {OutputEncoding::kLatin1, kEncodingUnknown, "ISO-8859-1"}},
      {"US-ASCII", {OutputEncoding::kAscii, kEncodingUnknown, "US-ASCII"}},
      {"ASCII", {OutputEncoding::kAscii, kEncodingUnknown, "US-ASCII"}},
      {"windows-1252", {OutputEncoding::kCodePage, kEncodingAnsi, "windows-1252"}},
      {"cp1252", {OutputEncoding::kCodePage, kEncodingAnsi, "windows-1252"}},
      {"IBM437", {OutputEncoding::kCodePage, kEncodingCp437, "IBM437"}},
      {"cp437", {OutputEncoding::kCodePage, kEncodingCp437, "IBM437"}},
      {"macintosh", {OutputEncoding::kCodePage, kEncodingMacRoman, "macintosh"}},
      {"x-mac-roman", {OutputEncoding::kCodePage, kEncodingMacRoman, "macintosh"}},
      {"Shift_JIS", {OutputEncoding::kCodePage, kEncodingShiftJis, "Shift_JIS"}},
      {"SJIS", {OutputEncoding::kCodePage, kEncodingShiftJis, "Shift_JIS"}},
      {"windows-31j", {OutputEncoding::kCodePage, kEncodingShiftJis, "Shift_JIS"}},
      {"cp932", {OutputEncoding::kCodePage, kEncodingShiftJis, "Shift_JIS"}},
  };
  for (const auto& entry : names) {
    if (name.size() == std::char_traits<char>::length(entry.name) &&
        strncasecmp(name.data(), entry.name, name.size()) == 0) {
      out = entry.encoding;
      return true;
    }
  }
  return false;
}

// Re-writes a document with the layout `xmllint --format` gives it and
// changes nothing else. An element whose content holds text that is not
// blank, a CDATA section, or only blank text is written as it came, its
// whole content on the line where it starts (mixed content keeps every
// character). Any other element gets each child on a line of its own,
// indented two spaces a level (at most 60 spaces), and the blank text
// between them is dropped; an element without content becomes an empty
// tag. xml:space="preserve" keeps the blank text too. The XML declaration,
// the document type with its internal subset as written, comments and
// processing instructions are kept; entity references come out expanded.
//
// Whether an element's content is mixed is known only at its end or at its
// first text: the events after its start wait in a queue until then, at
// most kLookahead units of them; past that the outermost waiting element
// is taken as not mixed, so memory stays bounded (a text that still comes
// in it is written where it stands, without indentation around it).
// Thread safety: one parse.
class Prettifier final : public CallerObject<IXmlHandler, IXmlLexicalHandler> {
 public:
  static constexpr size_t kLookahead = 1 << 16;  // UTF-16 units of queued events
  static constexpr int kLargestIndent = 60;      // spaces, as libxml2 caps it

  Prettifier(bool encodingGiven, const OutputEncoding& encoding, bool byteOrderMark)
      : encodingGiven_(encodingGiven), encoding_(encoding), byteOrderMark_(byteOrderMark) {}

  tresult startElement(const String& name, IStringDictionary* attributes) override {
    if (!begin() || !flushText()) return kResultFalse;
    int up = parent();
    int id = newElement();
    Element& element = elements_[static_cast<size_t>(id)];
    element.name.assign(name.text() ? name.text() : u"", static_cast<size_t>(name.length()));
    element.depth = static_cast<int>(open_.size());
    element.preserve = up < 0 ? false : elements_[static_cast<size_t>(up)].preserve;
    Event event{Event::kStart, up, id, units_.size() + unitsBase_, 0, 0, 0, 16, false};
    int32_t count = attributes->countEntries();
    for (int32_t i = 0; i < count; ++i) {
      std::u16string_view k = view(attributes->getKeyAt(i));
      std::u16string_view v = view(attributes->getValueAt(i));
      if (k == u"xml:space") element.preserve = v == u"preserve" ? true : v == u"default" ? false : element.preserve;
      keepLength(k.size());
      keep(k);
      keepLength(v.size());
      keep(v);
      event.cost += k.size() + v.size();
    }
    event.attributes = count;
    if (up >= 0) elements_[static_cast<size_t>(up)].hadChild = true;
    open_.push_back(id);
    return queue(event);
  }
  tresult endElement(const String&) override {
    if (!flushText()) return kResultFalse;
    int id = open_.back();
    open_.pop_back();
    Element& element = elements_[static_cast<size_t>(id)];
    if (!element.decided) {
      element.decided = true;
      element.inlined = element.hasBlank && !element.hadChild;
    }
    return queue(Event{Event::kEnd, parent(), id, units_.size() + unitsBase_, 0, 0, 0, 16, false});
  }
  tresult characterData(const char16_t* units, int32_t count) override {
    (inCData_ ? cdata_ : text_).append(units, static_cast<size_t>(count));
    return kResultOk;
  }
  tresult processingInstruction(const String& target, const String& data) override {
    // One inside the internal subset is in the subset's text already.
    if (inDocType_) return kResultOk;
    if (!begin() || !flushText()) return kResultFalse;
    int up = parent();
    std::u16string_view t = view(target), d = view(data);
    Event event{Event::kInstruction,      up,   -1, units_.size() + unitsBase_, t.size(), d.size(), 0,
                t.size() + d.size() + 16, false};
    keep(t);
    keep(d);
    if (up >= 0) elements_[static_cast<size_t>(up)].hadChild = true;
    return queue(event);
  }
  tresult startNamespace(const String&, const String&) override { return kResultOk; }
  tresult endNamespace(const String&) override { return kResultOk; }

  tresult comment(const char16_t* units, int32_t count) override {
    if (!begin() || !flushText()) return kResultFalse;
    int up = parent();
    std::u16string_view text(units, static_cast<size_t>(count));
    Event event{Event::kComment, up, -1, units_.size() + unitsBase_, text.size(), 0, 0, text.size() + 16, false};
    keep(text);
    if (up >= 0) elements_[static_cast<size_t>(up)].hadChild = true;
    return queue(event);
  }
  tresult startCData() override {
    if (!begin() || !flushText()) return kResultFalse;
    inCData_ = true;
    cdata_.clear();
    return kResultOk;
  }
  tresult endCData() override {
    inCData_ = false;
    int up = parent();
    if (up >= 0) {
      elements_[static_cast<size_t>(up)].hadChild = true;
      decideInline(elements_[static_cast<size_t>(up)]);
    }
    Event event{Event::kCData, up, -1, units_.size() + unitsBase_, cdata_.size(), 0, 0, cdata_.size() + 16, false};
    keep(cdata_);
    cdata_.clear();
    return queue(event);
  }
  tresult xmlDeclaration(const String& version, const String& encoding, int32_t standalone) override {
    declared_ = true;
    version_.assign(version.text() ? version.text() : u"", static_cast<size_t>(version.length()));
    declaredEncoding_.assign(encoding.text() ? encoding.text() : u"", static_cast<size_t>(encoding.length()));
    standalone_ = standalone;
    return begin() ? kResultOk : kResultFalse;
  }
  tresult startDocType(const String& name, const String& publicId, const String& systemId, bool) override {
    if (!begin()) return kResultFalse;
    inDocType_ = true;
    std::u16string line = u"<!DOCTYPE ";
    line.append(name.text(), static_cast<size_t>(name.length()));
    if (!publicId.isEmpty()) {
      line += u" PUBLIC ";
      quoted(line, publicId);
      line += u" ";
      quoted(line, systemId);
    } else if (!systemId.isEmpty()) {
      line += u" SYSTEM ";
      quoted(line, systemId);
    }
    return writeRaw(line) ? kResultOk : kResultFalse;
  }
  tresult endDocType(const String& internalSubset) override {
    inDocType_ = false;
    std::u16string line;
    if (!internalSubset.isEmpty()) {
      line = u" [";
      line.append(internalSubset.text(), static_cast<size_t>(internalSubset.length()));
      line += u"]";
    }
    line += u">\n";
    return writeRaw(line) ? kResultOk : kResultFalse;
  }

  // Writes out what waits (called after a successful parse); false with
  // problem() set when the output failed.
  bool finish() {
    if (!begin() || !flushText()) return false;
    forceAll_ = true;
    if (!drain()) return false;
    return flushOut();
  }
  // Writes out what was reported before a failed parse, what waits laid
  // out as element content; false with problem() set when the output
  // failed.
  bool writeLaidOut() {
    if (!problem_.empty() || !begin() || !flushText()) return false;
    forceAll_ = true;
    if (!drain()) return false;
    if (startOpen_ && !writeRaw(u">")) return false;
    startOpen_ = false;
    return flushOut();
  }
  // Why the prettifier stopped the parse or failed; empty when it did not.
  const std::string& problem() const { return problem_; }

 private:
  // An element as the layout sees it. Invariant: once decided, inlined
  // says how its content is written.
  struct Element {
    std::u16string name;
    int depth = 0;
    bool preserve = false;  // xml:space="preserve" in force
    bool decided = false;
    bool inlined = false;      // its content is written as it came
    bool hasBlank = false;     // some child is blank text
    bool hadChild = false;     // some child is not blank text (so far)
    bool firstIsText = false;  // the first such child is text
    bool wroteChild = false;   // output: a child was written
  };
  struct Event {
    enum Kind { kStart, kEnd, kText, kCData, kComment, kInstruction } kind;
    int parent;   // index in elements_; -1 at the top level
    int element;  // kStart, kEnd: index in elements_
    // Where its units start in units_ (counted from the first unit ever
    // kept): text, CDATA, comment or instruction target (textLength), then
    // instruction data (dataLength); a start tag's attributes as key and
    // value, each a 32-bit length in two units and its units.
    size_t at;
    size_t textLength;
    size_t dataLength;
    int32_t attributes;
    size_t cost;  // its share of queued_
    bool blank;   // kText: only white space
  };

  static bool isBlank(std::u16string_view text) {
    for (char16_t c : text)
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
  }
  static std::u16string_view view(const String& text) {
    return text.text() ? std::u16string_view(text.text(), static_cast<size_t>(text.length())) : std::u16string_view();
  }

  int parent() const { return open_.empty() ? -1 : open_.back(); }

  // A fresh element, taken from those already written when one is free.
  int newElement() {
    int id;
    if (!freeElements_.empty()) {
      id = freeElements_.back();
      freeElements_.pop_back();
    } else {
      id = static_cast<int>(elements_.size());
      elements_.emplace_back();
    }
    Element& element = elements_[static_cast<size_t>(id)];
    std::u16string name = std::move(element.name);  // keeps its block
    element = Element{};
    element.name = std::move(name);
    return id;
  }

  // Units of a queued event, at the end of units_.
  void keep(std::u16string_view units) { units_.append(units); }
  void keepLength(size_t length) {
    units_ += static_cast<char16_t>(length & 0xFFFF);
    units_ += static_cast<char16_t>(length >> 16);
  }
  std::u16string_view unitsAt(size_t at, size_t length) const {
    return std::u16string_view(units_).substr(at - unitsBase_, length);
  }
  // A start tag's next attribute key or value; `at` moves past it.
  std::u16string_view nextKept(size_t& at) const {
    size_t offset = at - unitsBase_;
    size_t length = units_[offset] | (static_cast<size_t>(units_[offset + 1]) << 16);
    at += 2 + length;
    return std::u16string_view(units_).substr(offset + 2, length);
  }

  void decideInline(Element& element) {
    if (element.decided) {
      // Taken as not mixed for want of room: what follows stays as it came.
      element.inlined = true;
      return;
    }
    element.decided = true;
    element.inlined = true;
  }

  tresult fault(const std::string& why) {
    if (problem_.empty()) problem_ = why;
    return kResultFalse;
  }

  // The declaration, before the first thing written: the document's own
  // encoding unless --encoding names one.
  bool begin() {
    if (begun_) return problem_.empty();
    begun_ = true;
    if (!encodingGiven_ && !declaredEncoding_.empty()) {
      std::string name(declaredEncoding_.begin(), declaredEncoding_.end());
      if (outputEncodingNamed(name, encoding_)) {
        declaredName_ = declaredEncoding_;  // written as the document wrote it
      } else {
        encoding_ = OutputEncoding{};  // a name the library reads but cannot write
      }
    }
    if (declaredName_.empty() &&
        (encodingGiven_ || !declaredEncoding_.empty() || encoding_.kind != OutputEncoding::kUtf8))
      declaredName_.assign(encoding_.name, encoding_.name + std::strlen(encoding_.name));
    if (encoding_.kind == OutputEncoding::kUtf16LE) bytes_ += "\xFF\xFE";
    if (encoding_.kind == OutputEncoding::kUtf16BE) bytes_ += "\xFE\xFF";
    if (encoding_.kind == OutputEncoding::kUtf8 && byteOrderMark_) bytes_ += "\xEF\xBB\xBF";
    std::u16string line = u"<?xml version=\"";
    line += declared_ && !version_.empty() ? version_ : u"1.0";
    line += u"\"";
    if (!declaredName_.empty()) line += u" encoding=\"" + declaredName_ + u"\"";
    if (standalone_ >= 0) line += standalone_ ? u" standalone=\"yes\"" : u" standalone=\"no\"";
    line += u"?>\n";
    return writeRaw(line);
  }

  bool flushText() {
    if (text_.empty()) return true;
    int up = parent();
    bool blank = isBlank(text_);
    Event event{Event::kText, up, -1, units_.size() + unitsBase_, text_.size(), 0, 0, text_.size() + 16, blank};
    keep(text_);
    text_.clear();
    if (up >= 0) {
      Element& element = elements_[static_cast<size_t>(up)];
      if (blank) {
        element.hasBlank = true;
      } else {
        if (!element.hadChild) element.firstIsText = true;
        element.hadChild = true;
      }
      if (!blank || element.preserve) decideInline(element);
    }
    return queue(event) == kResultOk;
  }

  // Every event but text comes after flushText, so that text keeps its
  // place and its parent.
  tresult queue(const Event& event) {
    queued_ += event.cost;
    pending_.push_back(event);
    // Past the lookahead the outermost waiting element is taken as not
    // mixed, until the queue is short enough again.
    while (queued_ > kLookahead) {
      if (!drain()) return kResultFalse;
      if (queued_ <= kLookahead) break;
      Element* waiting = nullptr;
      for (int id : open_) {
        if (!elements_[static_cast<size_t>(id)].decided) {
          waiting = &elements_[static_cast<size_t>(id)];
          break;
        }
      }
      if (!waiting) break;
      waiting->decided = true;
    }
    return drain() ? kResultOk : kResultFalse;
  }

  // Writes the events at the front of the queue whose layout is known.
  bool drain() {
    while (!pending_.empty()) {
      const Event& event = pending_.front();
      if (event.parent >= 0 && !elements_[static_cast<size_t>(event.parent)].decided && !forceAll_) break;
      if (!write(event)) return false;
      queued_ -= std::min(queued_, event.cost);
      // An element is done with once its end is written: every event
      // naming it as parent came before.
      if (event.kind == Event::kEnd) freeElements_.push_back(event.element);
      pending_.pop_front();
    }
    // The units before the first waiting event are no longer needed; they
    // go once they are the larger part, so each unit moves about once.
    size_t used = pending_.empty() ? unitsBase_ + units_.size() : pending_.front().at;
    if (used - unitsBase_ > units_.size() / 2) {
      units_.erase(0, used - unitsBase_);
      unitsBase_ = used;
    }
    return problem_.empty();
  }

  void indent(std::u16string& out, int depth) {
    out += u'\n';
    int spaces = std::min(depth * 2, kLargestIndent);
    out.append(static_cast<size_t>(spaces), u' ');
  }

  // Closes the start tag still open ("<name attrs") before a child.
  void closeStartTag(std::u16string& out) {
    if (!startOpen_) return;
    out += u'>';
    startOpen_ = false;
  }

  bool write(const Event& event) {
    std::u16string& out = line_;  // its block serves every event
    out.clear();
    Element* up = event.parent >= 0 ? &elements_[static_cast<size_t>(event.parent)] : nullptr;
    bool inlined = up && up->inlined;
    if (event.kind == Event::kEnd) {
      Element& element = elements_[static_cast<size_t>(event.element)];
      if (startOpen_) {
        out += u"/>";
        startOpen_ = false;
      } else {
        if (!element.inlined && element.wroteChild) indent(out, element.depth);
        out += u"</";
        if (!name(out, element.name)) return false;
        out += u'>';
      }
      if (!up) out += u'\n';
      return writeRaw(out);
    }
    // Blank text goes, as libxml2 drops it, unless xml:space keeps it, it
    // is the whole content, or it follows a text that came first (the
    // layout then changes nothing in the element).
    if (event.kind == Event::kText && event.blank && !(inlined && (up->preserve || up->firstIsText || !up->hadChild)))
      return true;
    closeStartTag(out);
    if (up) {
      if (!inlined) indent(out, up->depth + 1);
      up->wroteChild = true;
    }
    std::u16string_view text = unitsAt(event.at, event.textLength);
    switch (event.kind) {
      case Event::kStart: {
        out += u'<';
        if (!name(out, elements_[static_cast<size_t>(event.element)].name)) return false;
        size_t at = event.at;
        for (int32_t i = 0; i < event.attributes; ++i) {
          std::u16string_view key = nextKept(at);
          std::u16string_view value = nextKept(at);
          out += u' ';
          if (!name(out, key)) return false;
          out += u"=\"";
          escaped(out, value, true);
          out += u'"';
        }
        startOpen_ = true;
        break;
      }
      case Event::kText:
        escaped(out, text, false);
        break;
      case Event::kCData:
        cdata(out, text);
        break;
      case Event::kComment:
        out += u"<!--";
        if (!verbatim(out, text, "a comment")) return false;
        out += u"-->";
        break;
      case Event::kInstruction:
        out += u"<?";
        if (!name(out, text)) return false;
        if (event.dataLength > 0) {
          out += u' ';
          if (!verbatim(out, unitsAt(event.at + event.textLength, event.dataLength), "a processing instruction"))
            return false;
        }
        out += u"?>";
        break;
      case Event::kEnd:
        break;
    }
    if (!up && event.kind != Event::kStart) out += u'\n';
    return writeRaw(out);
  }

  static void reference(std::u16string& out, char32_t c) {
    std::string digits = "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
    out.append(digits.begin(), digits.end());
  }

  // Whether the output encoding holds every character (a UTF).
  bool holdsAll() const {
    return encoding_.kind == OutputEncoding::kUtf8 || encoding_.kind == OutputEncoding::kUtf16LE ||
           encoding_.kind == OutputEncoding::kUtf16BE;
  }
  // Whether the output encoding holds `c`.
  bool holds(char32_t c) {
    if (c < 0x80) return true;
    switch (encoding_.kind) {
      case OutputEncoding::kAscii:
        return false;
      case OutputEncoding::kLatin1:
        return c < 0x100;
      case OutputEncoding::kCodePage:
        break;
      default:
        return true;
    }
    auto known = held_.find(c);
    if (known != held_.end()) return known->second;
    // Held when it goes through the code page and comes back.
    std::u16string units;
    unicode::appendUtf16(units, c);
    String one;
    char bytes[16] = {};
    bool ok = one.assign(units.data(), static_cast<int32_t>(units.size())) == kResultOk &&
              one->toCString(encoding_.codePage, bytes, sizeof bytes) == kResultOk;
    String back;
    ok = ok && back.appendCString(encoding_.codePage, bytes) == kResultOk && back.length() == one.length() &&
         std::equal(units.begin(), units.end(), back.text());
    held_[c] = ok;
    return ok;
  }

  // A name, which must be written as it is.
  bool name(std::u16string& out, std::u16string_view text) { return verbatim(out, text, "a name"); }
  bool verbatim(std::u16string& out, std::u16string_view text, const char* what) {
    if (holdsAll()) {
      out += text;
      return true;
    }
    for (size_t at = 0; at < text.size();) {
      char32_t c = unicode::nextCodePoint(text, at);
      if (!holds(c)) {
        fault(std::string("cannot write ") + what + " holding U+" + hex(c) + " in " + encoding_.name);
        return false;
      }
      unicode::appendUtf16(out, c);
    }
    return true;
  }
  static std::string hex(char32_t c) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(c));
    return digits;
  }
  // Text or an attribute value with its markup characters as references;
  // a character the encoding lacks as a numeric reference. In a value the
  // characters normalisation would change (tab, line feed) are references
  // too; a carriage return is one everywhere (a raw one would be read as a
  // line end).
  void escaped(std::u16string& out, std::u16string_view text, bool attribute) {
    bool all = holdsAll();
    for (size_t at = 0; at < text.size();) {
      // A run that needs nothing is copied at once.
      size_t run = at;
      while (run < text.size()) {
        char16_t u = text[run];
        if (u == '&' || u == '<' || u == '>' || u == '\r' || (attribute && (u == '"' || u == '\n' || u == '\t')) ||
            (u >= 0x80 && !all))
          break;
        ++run;
      }
      if (run > at) {
        out.append(text, at, run - at);
        at = run;
        continue;
      }
      char32_t c = unicode::nextCodePoint(text, at);
      switch (c) {
        case '&':
          out += u"&amp;";
          break;
        case '<':
          out += u"&lt;";
          break;
        case '>':
          out += u"&gt;";
          break;
        case '\r':
          out += attribute ? u"&#13;" : u"&#xD;";  // as libxml2 writes them
          break;
        case '"':
          out += attribute ? u"&quot;" : u"\"";
          break;
        case '\n':
          out += attribute ? u"&#10;" : u"\n";
          break;
        case '\t':
          out += attribute ? u"&#9;" : u"\t";
          break;
        default:
          if (holds(c)) {
            unicode::appendUtf16(out, c);
          } else {
            reference(out, c);
          }
      }
    }
  }
  // A CDATA section; a character the encoding lacks ends the section and
  // stands as a reference between it and the next (libxml2 writes the
  // reference inside, where it is no longer that character).
  void cdata(std::u16string& out, std::u16string_view text) {
    bool open = false;
    for (size_t at = 0; at < text.size();) {
      char32_t c = unicode::nextCodePoint(text, at);
      if (holds(c)) {
        if (!open) out += u"<![CDATA[";
        open = true;
        unicode::appendUtf16(out, c);
        continue;
      }
      if (open) out += u"]]>";
      open = false;
      reference(out, c);
    }
    if (open || text.empty()) out += open ? u"]]>" : u"<![CDATA[]]>";
  }
  void quoted(std::u16string& out, const String& text) {
    std::u16string value(text.text() ? text.text() : u"", static_cast<size_t>(text.length()));
    char16_t quote = value.find(u'"') == std::u16string::npos ? u'"' : u'\'';
    out += quote;
    out += value;
    out += quote;
  }

  // Adds `units` to the output in the output encoding; writes full blocks.
  bool writeRaw(std::u16string_view units) {
    if (!problem_.empty()) return false;
    if (encoding_.kind == OutputEncoding::kUtf8) {
      // Every unit takes at most three bytes (a pair four for two).
      size_t old = bytes_.size();
      bytes_.resize(old + units.size() * 3);
      char* to = bytes_.data() + old;
      for (size_t at = 0; at < units.size();) {
#if defined(__SSE2__)
        // Runs of ASCII, most of a document's markup and text, eight
        // units at a time.
        if (at + 8 <= units.size()) {
          __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units.data() + at));
          __m128i high = _mm_and_si128(eight, _mm_set1_epi16(static_cast<short>(0xFF80)));
          if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(eight, eight));
            to += 8;
            at += 8;
            continue;
          }
        }
#endif
        if (units[at] < 0x80) {
          *to++ = static_cast<char>(units[at++]);
          continue;
        }
        to += unicode::encodeUtf8(unicode::nextCodePoint(units, at), to);
      }
      bytes_.resize(static_cast<size_t>(to - bytes_.data()));
      return bytes_.size() < 65536 || flushOut();
    }
    for (size_t at = 0; at < units.size();) {
      char32_t c = unicode::nextCodePoint(units, at);
      if (!holds(c) && encoding_.kind != OutputEncoding::kCodePage) {
        fault(std::string("cannot write U+") + hex(c) + " in " + encoding_.name);
        return false;
      }
      switch (encoding_.kind) {
        case OutputEncoding::kUtf8:  // above
          break;
        case OutputEncoding::kUtf16LE:
        case OutputEncoding::kUtf16BE: {
          char16_t pair[2];
          int count = unicode::encodeUtf16(c, pair);
          for (int k = 0; k < count; ++k) {
            char16_t unit = pair[k];
            char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
            bytes_ += encoding_.kind == OutputEncoding::kUtf16LE ? low : high;
            bytes_ += encoding_.kind == OutputEncoding::kUtf16LE ? high : low;
          }
          break;
        }
        case OutputEncoding::kLatin1:
        case OutputEncoding::kAscii:
          bytes_ += static_cast<char>(c);
          break;
        case OutputEncoding::kCodePage:
          unicode::appendUtf16(codePageUnits_, c);
          break;
      }
    }
    if (encoding_.kind == OutputEncoding::kCodePage && codePageUnits_.size() >= 16384 && !convertCodePage())
      return false;
    if (bytes_.size() >= 65536) return flushOut();
    return true;
  }
  // The units waiting for the code page, converted into bytes_ (every one
  // is held: the rest were written as references or refused).
  bool convertCodePage() {
    if (codePageUnits_.empty()) return true;
    String text;
    std::string buffer(codePageUnits_.size() * 2 + 1, '\0');
    bool ok = text.assign(codePageUnits_.data(), static_cast<int32_t>(codePageUnits_.size())) == kResultOk &&
              text->toCString(encoding_.codePage, buffer.data(), static_cast<int32_t>(buffer.size())) == kResultOk;
    codePageUnits_.clear();
    if (!ok) return fault("out of memory") == kResultOk;
    bytes_.append(buffer.c_str());
    return true;
  }
  bool flushOut() {
    if (encoding_.kind == OutputEncoding::kCodePage && !convertCodePage()) return false;
    bool ok = writeOut(bytes_);
    bytes_.clear();
    if (!ok) fault("cannot write standard output");
    return ok;
  }

  bool encodingGiven_;
  OutputEncoding encoding_;
  bool byteOrderMark_;
  bool begun_ = false;  // the declaration is written
  bool declared_ = false;
  std::u16string version_;
  std::u16string declaredEncoding_;  // as the document's declaration names it
  std::u16string declaredName_;      // as the output's declaration names it
  int32_t standalone_ = -1;
  bool inDocType_ = false;
  std::vector<Element> elements_;  // those open or named by a waiting event, and free ones
  std::vector<int> freeElements_;  // indices in elements_ whose end is written
  std::vector<int> open_;          // the elements open in the parse, outermost first
  std::deque<Event> pending_;      // events whose layout is not yet known
  std::u16string units_;           // the units of the waiting events (and some before them)
  size_t unitsBase_ = 0;           // how many units ever kept units_ no longer holds
  size_t queued_ = 0;              // their size, roughly in units
  bool forceAll_ = false;          // the end: everything is written
  bool startOpen_ = false;         // "<name attrs" written, ">" not yet
  std::u16string text_;            // character data not yet queued
  std::u16string cdata_;           // the CDATA section being read
  bool inCData_ = false;
  std::unordered_map<char32_t, bool> held_;  // what the code page holds, as found
  std::u16string codePageUnits_;             // output waiting for the code page
  std::string bytes_;                        // output not yet written
  std::u16string line_;                      // what write lays out for one event
  std::string problem_;
};

// Parses FILE (or standard input) with `handler` (and `lexical`, when
// given); says where and why as "FILE:LINE:COLUMN: reason" (column from 1)
// and returns kExitFailure when the document is not well-formed. A stop by
// the handler gives kExitFailure without a word (the handler says why).
int parseInput(std::string_view path, bool namespaces, IXmlHandler* handler, bool& parsed,
               IXmlLexicalHandler* lexical = nullptr) {
  parsed = false;
  InputFile input;
  if (!input.open(path)) return kExitFailure;
  FileStream stream(input.file());  // outlives the parser
  Held<IXmlParser> parser(CreateXmlParser(namespaces));
  if (!parser) return fail("out of memory");
  Held<IXmlParserExtension> extension = queried<IXmlParserExtension>(parser.get());
  if (!extension) return fail("no parser extension");
  parser->suppressErrorMessage(true);  // the failure record says it all
  parser->setHandler(handler);
  if (lexical) extension->setLexicalHandler(lexical);
  tresult result = parser->parse(&stream);
  if (stream.failed()) return fail(input.label() + ": read error");
  parsed = result == kResultOk;
  if (parsed) return kExitOk;
  XmlParseFailure failure{};
  if (!extension->getFailure(&failure)) return kExitFailure;
  return fail(input.label() + ":" + std::to_string(failure.line) + ":" + std::to_string(failure.column) + ": " +
              failure.reason);
}

std::string_view fileOperand(const ParsedArgs& parsed) {
  return parsed.operands.size() > 1 ? parsed.operands[1] : std::string_view("-");
}

int runEvents(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"--namespaces"}, {});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 2) return usageError("events takes at most one FILE");
  Held<EventPrinter> printer(new EventPrinter);
  bool complete = false;
  int status = parseInput(fileOperand(parsed), parsed.has("--namespaces"), printer.get(), complete);
  // What was reported before an error is still shown.
  if (!printer->finish()) return fail(printer->problem());
  if (!printer->problem().empty()) return fail(printer->problem());
  return status;
}

int runCheck(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 2) return usageError("check takes at most one FILE");
  bool complete = false;
  return parseInput(fileOperand(parsed), false, nullptr, complete);
}

int runEscaping(const std::vector<std::string_view>& args, bool escaping) {
  ParsedArgs parsed = parseArgs(args, {}, {});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() != 2) return usageError(escaping ? "escape takes one TEXT" : "unescape takes one TEXT");
  int status = kExitOk;
  String text;
  if (!loadText(parsed.operands[1], text, status)) return status;
  Held<IXmlWriter> writer(CreateXmlWriter());
  if (!writer) return fail("out of memory");
  String out;
  tresult result = escaping ? writer->escape(out, text) : writer->unescape(out, text);
  std::string utf8;
  if (result != kResultOk || !toUtf8(out, utf8)) return fail("out of memory");
  if (!writeOut(utf8 + "\n")) return fail("cannot write standard output");
  if (escaping) return kExitOk;
  // The escaper drops a reference it cannot resolve (an unknown name, a
  // number that is no XML character); its result stays as it is, and each
  // such reference is named here. A reference is "&", up to 32 units without
  // white space, "&" or "<", and ";"; the escaper itself tells whether it
  // drops one (what it leaves as it stands is no reference to it).
  std::u16string units(text.text() ? text.text() : u"", static_cast<size_t>(text.length()));
  std::vector<std::u16string> dropped;
  for (size_t at = units.find(u'&'); at != std::u16string::npos; at = units.find(u'&', at + 1)) {
    size_t end = at + 1;
    while (end < units.size() && end - at <= 32 && units[end] != u';' && units[end] != u'&' && units[end] != u'<' &&
           units[end] != u' ' && units[end] != u'\t' && units[end] != u'\n' && units[end] != u'\r')
      ++end;
    if (end >= units.size() || units[end] != u';' || end == at + 1) continue;
    std::u16string reference = units.substr(at, end + 1 - at);
    String one, resolved;
    if (one.assign(reference.data(), static_cast<int32_t>(reference.size())) != kResultOk ||
        writer->unescape(resolved, one) != kResultOk)
      return fail("out of memory");
    if (resolved.isEmpty() && std::find(dropped.begin(), dropped.end(), reference) == dropped.end())
      dropped.push_back(reference);
  }
  for (const std::u16string& reference : dropped) {
    String value;
    std::string shown;
    if (value.assign(reference.data(), static_cast<int32_t>(reference.size())) != kResultOk || !toUtf8(value, shown))
      return fail("out of memory");
    warn("dropped " + shown + (reference[1] == u'#' ? ": not an XML character" : ": no such entity"));
  }
  return dropped.empty() ? kExitOk : kExitFailure;
}

int runPretty(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"--bom"}, {"--encoding"});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 2) return usageError("pretty takes at most one FILE");
  OutputEncoding encoding;
  bool given = parsed.has("--encoding");
  if (given && !outputEncodingNamed(parsed.value("--encoding", ""), encoding))
    return usageError(
        "unknown --encoding (UTF-8, UTF-16, UTF-16LE, UTF-16BE, ISO-8859-1, US-ASCII, windows-1252, IBM437, "
        "macintosh or Shift_JIS)");
  Held<Prettifier> prettifier(new Prettifier(given, encoding, parsed.has("--bom")));
  bool complete = false;
  int status = parseInput(fileOperand(parsed), false, prettifier.get(), complete, prettifier.get());
  // What was reported before an error is still written, as events prints
  // the events before one.
  bool finished = complete ? prettifier->finish() : prettifier->writeLaidOut();
  if (!prettifier->problem().empty()) return fail(prettifier->problem());
  if (!finished || std::fflush(stdout) != 0) return fail("cannot write standard output");
  return status;
}

int runXml(const std::vector<std::string_view>& args) {
  if (args.empty()) return usageError("expected one of events, check, escape, unescape, pretty");
  std::string_view what = args[0];
  if (what == "events") return runEvents(args);
  if (what == "check") return runCheck(args);
  if (what == "escape") return runEscaping(args, true);
  if (what == "unescape") return runEscaping(args, false);
  if (what == "pretty") return runPretty(args);
  return usageError("unknown xml command '" + std::string(what) + "'");
}

}  // namespace

extern const Command kXmlCommand = {"xml", "events|check|pretty|escape|unescape [OPTION]... [FILE|TEXT]",
                                    "read, check, escape and re-write XML",
                                    "  events [--namespaces] [FILE]  print each parse event on a line:\n"
                                    "      start NAME key=\"value\"..., end NAME, text \"...\", pi TARGET \"DATA\",\n"
                                    "      and with --namespaces ns \"PREFIX\" \"URI\", endns \"PREFIX\" and names\n"
                                    "      as \"uri:local\"; \\n, \\t, \\r, \\\\ and \\\" stand for those characters\n"
                                    "  check [FILE]  exit 0 when the document is well-formed, else say why\n"
                                    "      as FILE:LINE:COLUMN: reason (columns from 1)\n"
                                    "  escape TEXT   print TEXT with the XML writer's references (\"-\": stdin)\n"
                                    "  unescape TEXT print TEXT with its references replaced by characters; a\n"
                                    "      reference that names no entity or no XML character is dropped, named\n"
                                    "      on standard error, and the exit status is 1\n"
                                    "  pretty [--encoding ENC] [--bom] [FILE]  change the layout only, as\n"
                                    "      xmllint --format does: an element with text or CDATA in it (or only\n"
                                    "      blank text) is kept as it came; any other gets one child a line,\n"
                                    "      indented by two spaces, and loses the blank text between them. The\n"
                                    "      declaration, document type, comments and instructions are kept;\n"
                                    "      entity references come out expanded. The output is in the\n"
                                    "      document's encoding, or ENC: UTF-8 (without a declared one),\n"
                                    "      UTF-16, UTF-16LE, UTF-16BE, ISO-8859-1, US-ASCII, windows-1252,\n"
                                    "      IBM437, macintosh or Shift_JIS; a character it lacks becomes a\n"
                                    "      reference. --bom starts UTF-8 with a byte-order mark (UTF-16 has one).\n"
                                    "Documents in UTF-8, UTF-16, ISO-8859-1, US-ASCII, windows-1252, IBM437,\n"
                                    "macintosh and Shift_JIS are read (with the usual aliases of the names).\n"
                                    "Every document gets the entities nbsp, copy, reg, euro, trade, tab, nl and\n"
                                    "cr unless it is declared standalone; nothing outside it is ever read.\n"
                                    "Exit status: 0 on success, 1 when the document is not well-formed or\n"
                                    "cannot be read or written, 2 for a wrong command line.\n",
                                    runXml};

}  // namespace tool
