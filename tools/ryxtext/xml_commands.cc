// ryxtext xml: the library's XML parser, escaper and writer from the
// command line. `events` shows what a parse reports, `check` tells whether
// a document is well-formed, `escape` and `unescape` run the XML writer's
// escaper, and `pretty` re-writes a document through the XML writer.
#include <ryxtext/caller_object.h>
#include <ryxtext/xml.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "arguments.h"
#include "command.h"
#include "file_stream.h"
#include "filter.h"
#include "input_file.h"
#include "text_operand.h"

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

// A stream over UTF-16 units held by the tool: the content of a CDATA
// section handed to the writer. Thread safety: one thread.
class UnitStream final : public CallerObject<IStream> {
 public:
  explicit UnitStream(const std::u16string& units) : units_(units) {}
  int32_t read(void* buffer, int32_t size) override {
    size_t bytes = units_.size() * 2;
    size_t n = size > 0 ? std::min(bytes - at_, static_cast<size_t>(size)) : 0;
    std::memcpy(buffer, reinterpret_cast<const char*>(units_.data()) + at_, n);
    at_ += n;
    return static_cast<int32_t>(n);
  }
  int32_t write(const void*, int32_t) override { return 0; }
  int64_t tell() override { return static_cast<int64_t>(at_); }
  bool isSeekable() override { return true; }
  int64_t seek(int64_t position, int32_t mode) override {
    if (mode != 0 || position < 0 || static_cast<size_t>(position) > units_.size() * 2) return -1;
    at_ = static_cast<size_t>(position);
    return position;
  }

 private:
  const std::u16string& units_;
  size_t at_ = 0;
};

// Re-writes the events through an XML writer: every element, attribute,
// comment, CDATA section, processing instruction and piece of text that is
// not blank. Blank text between tags becomes the writer's indentation; other
// text is written line by line, each line trimmed and indented. An element
// with no content is written as an empty tag. Past kIndentedDepth levels the
// lines are no longer indented, so that deep nesting cannot make the output
// grow with the square of the depth.
// Thread safety: one parse.
class Prettifier final : public CallerObject<IXmlHandler, IXmlLexicalHandler> {
 public:
  static constexpr int32_t kIndentedDepth = 64;

  explicit Prettifier(IXmlWriter* writer) : writer_(writer) { lineReady_ = line_.unshare(); }

  tresult startElement(const String& name, IStringDictionary* attributes) override {
    tresult result = flushContent();
    if (result != kResultOk) return result;
    // The attributes live for this call only: a copy waits with the name.
    pendingAttributes_.reset();
    if (attributes->countEntries() > 0) {
      Held<IStringDictionary> copy(CreateStringDictionary());
      if (!copy) return fault(kOutOfMemory);
      copy->copyFrom(attributes);
      if (copy->countEntries() != attributes->countEntries()) return fault(kOutOfMemory);
      pendingAttributes_ = std::move(copy);
    }
    pendingName_ = name;
    pending_ = true;
    return kResultOk;
  }
  tresult endElement(const String& name) override {
    if (pending_ && isBlank(text_)) {
      text_.clear();
      return flushStart(true);
    }
    tresult result = flushContent();
    if (result != kResultOk) return result;
    result = check(writer_->endElement(name));
    indentFor(writer_->getDepth());
    return result;
  }
  tresult characterData(const char16_t* units, int32_t count) override {
    (inCData_ ? cdata_ : text_).append(units, static_cast<size_t>(count));
    return kResultOk;
  }
  tresult processingInstruction(const String& target, const String& data) override {
    tresult result = flushContent();
    if (result != kResultOk) return result;
    String line = indentation();
    bool ok = line.append(u"<?") == kResultOk && line.append(target) == kResultOk;
    if (ok && !data.isEmpty()) ok = line.append(u" ") == kResultOk && line.append(data) == kResultOk;
    ok = ok && line.append(u"?>") == kResultOk;
    return ok ? check(writer_->writeText(line, true)) : fault(kOutOfMemory);
  }
  tresult startNamespace(const String&, const String&) override { return kResultOk; }
  tresult endNamespace(const String&) override { return kResultOk; }

  tresult comment(const char16_t* units, int32_t count) override {
    tresult result = flushContent();
    if (result != kResultOk) return result;
    // Written as it came: the writer's writeComment would escape its text,
    // and a comment holds no references. What Expat hands over never holds
    // "--" nor ends in "-".
    String line = indentation();
    bool ok =
        line.append(u"<!--") == kResultOk && line.append(units, count) == kResultOk && line.append(u"-->") == kResultOk;
    return ok ? check(writer_->writeText(line, true)) : fault(kOutOfMemory);
  }
  tresult startCData() override {
    tresult result = flushContent();
    if (result != kResultOk) return result;
    inCData_ = true;
    cdata_.clear();
    return kResultOk;
  }
  tresult endCData() override {
    inCData_ = false;
    Held<UnitStream> content(new UnitStream(cdata_));
    tresult result = check(writer_->writeCData(content.get(), 0));
    cdata_.clear();
    return result;
  }
  tresult xmlDeclaration(const String&, const String&, int32_t) override { return kResultOk; }
  tresult startDocType(const String&, const String&, const String&, bool) override { return kResultOk; }
  tresult endDocType(const String&) override { return kResultOk; }

  // Writes what is still pending (nothing for a well-formed document).
  tresult finish() { return flushContent(); }
  // The first writer result that stopped the parse, kResultOk when none.
  tresult problem() const { return problem_; }

 private:
  static bool isSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static bool isBlank(const std::u16string& text) {
    for (char16_t c : text)
      if (!isSpace(c)) return false;
    return true;
  }

  tresult fault(tresult result) {
    if (problem_ == kResultOk) problem_ = result;
    return result == kResultOk ? kResultFalse : result;
  }
  tresult check(tresult result) { return result == kResultOk ? kResultOk : fault(result); }

  void indentFor(int32_t depth) { writer_->setIndentation(depth <= kIndentedDepth); }

  String indentation() {
    String tabs;
    int32_t depth = writer_->getDepth();
    if (depth > kIndentedDepth) return tabs;
    for (int32_t i = 0; i < depth; ++i) tabs.append(u"\t");
    return tabs;
  }

  tresult flushStart(bool empty) {
    tresult result = check(writer_->startElement(pendingName_, pendingAttributes_.get(), empty));
    pendingAttributes_.reset();
    pending_ = false;
    indentFor(writer_->getDepth());
    return result;
  }

  // The pending start tag, then the pending text.
  tresult flushContent() {
    if (pending_) {
      tresult result = flushStart(false);
      if (result != kResultOk) return result;
    }
    if (text_.empty()) return kResultOk;
    tresult result = kResultOk;
    size_t at = 0;
    if (!isBlank(text_)) {
      // Line by line, each trimmed; blank lines at either end dropped.
      size_t first = 0, last = text_.size();
      while (first < last && isSpace(text_[first])) ++first;
      while (last > first && isSpace(text_[last - 1])) --last;
      at = first;
      while (at <= last && result == kResultOk) {
        size_t end = text_.find(u'\n', at);
        if (end == std::u16string::npos || end > last) end = last;
        size_t from = at, to = end;
        while (from < to && isSpace(text_[from])) ++from;
        while (to > from && isSpace(text_[to - 1])) --to;
        // One string of our own for every line, changed in place (the
        // writer keeps no reference to it): its block is used again.
        int32_t units = static_cast<int32_t>(to - from);
        if (units == 0 && line_.length() > 0) line_->truncate(0);
        if (!lineReady_ || (units > 0 && line_->assign(text_.data() + from, units) != kResultOk)) {
          result = fault(kOutOfMemory);
          break;
        }
        result = check(writer_->writeLine(line_));
        at = end + 1;
      }
    }
    text_.clear();
    return result;
  }

  IXmlWriter* writer_;
  String pendingName_;                         // a start tag not yet written
  Held<IStringDictionary> pendingAttributes_;  // its attributes, when it has any
  bool pending_ = false;                       // a start tag waits
  String line_;                                // the text line being written, ours alone
  bool lineReady_ = false;                     // line_ holds a string of its own
  std::u16string text_;                        // character data not yet written
  std::u16string cdata_;                       // the CDATA section being read
  bool inCData_ = false;
  tresult problem_ = kResultOk;
};

// The output encodings `pretty` takes, by their usual names.
bool encodingNamed(std::string_view name, TextEncoding& encoding) {
  static const struct {
    const char* name;
    TextEncoding encoding;
  } names[] = {
      {"UTF-8", kEncodingUtf8},       {"UTF8", kEncodingUtf8},        {"UTF-16", kEncodingUtf16LE},
      {"UTF-16LE", kEncodingUtf16LE}, {"UTF-16BE", kEncodingUtf16BE}, {"ISO-8859-1", kEncodingLatin1},
      {"LATIN1", kEncodingLatin1},    {"US-ASCII", kEncodingAscii},   {"ASCII", kEncodingAscii},
  };
  for (const auto& entry : names) {
    if (name.size() == std::char_traits<char>::length(entry.name) &&
        strncasecmp(name.data(), entry.name, name.size()) == 0) {
      encoding = entry.encoding;
      return true;
    }
  }
  return false;
}

// Parses FILE (or standard input) with `handler`; prints the parser's
// message and returns kExitFailure when the document is not well-formed.
int parseInput(std::string_view path, bool namespaces, IXmlHandler* handler, bool& parsed,
               IXmlLexicalHandler* lexical = nullptr) {
  parsed = false;
  InputFile input;
  if (!input.open(path)) return kExitFailure;
  Held<FileStream> stream(FileStream::create(input.file()));
  Held<IXmlParser> parser(CreateXmlParser(namespaces));
  if (!stream || !parser) return fail("out of memory");
  parser->setHandler(handler);
  void* found = nullptr;
  if (parser->queryInterface(IXmlParserExtension::iid, &found) != kResultOk) return fail("no parser extension");
  Held<IXmlParserExtension> extension(static_cast<IXmlParserExtension*>(found));
  if (lexical) extension->setLexicalHandler(lexical);
  tresult result = parser->parse(stream.get());
  if (stream->failed()) return fail(input.label() + ": read error");
  parsed = result == kResultOk;
  if (parsed) return kExitOk;
  std::string message;
  if (parser->getErrorMessage().isEmpty() || !toUtf8(parser->getErrorMessage(), message)) return kExitFailure;
  return fail(input.label() + ": " + message);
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
  return writeOut(utf8 + "\n") ? kExitOk : fail("cannot write standard output");
}

int runPretty(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {"--encoding"});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 2) return usageError("pretty takes at most one FILE");
  TextEncoding encoding = kEncodingUtf8;
  if (parsed.has("--encoding") && !encodingNamed(parsed.value("--encoding", ""), encoding))
    return usageError("unknown --encoding (UTF-8, UTF-16, UTF-16LE, UTF-16BE, ISO-8859-1 or US-ASCII)");
  Held<FileStream> out(FileStream::create(stdout));
  Held<IXmlWriter> writer(CreateXmlWriter());
  if (!out || !writer) return fail("out of memory");
  writer->setLineFormat(kLineFormatLF);
  if (writer->open(out.get(), encoding) != kResultOk) return fail("cannot write standard output");
  Held<Prettifier> prettifier(new Prettifier(writer.get()));
  bool complete = false;
  int status = parseInput(fileOperand(parsed), false, prettifier.get(), complete, prettifier.get());
  tresult finished = complete ? prettifier->finish() : kResultOk;
  tresult closed = writer->close();
  if (std::fflush(stdout) != 0 || closed != kResultOk || out->failed() || prettifier->problem() == kResultFalse ||
      finished == kResultFalse)
    return fail("cannot write standard output");
  if (prettifier->problem() != kResultOk || finished != kResultOk) return fail("cannot re-write the document");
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

extern const Command kXmlCommand = {
    "xml", "events|check|pretty|escape|unescape [OPTION]... [FILE|TEXT]",
    "read, check, escape and re-write XML",
    "  events [--namespaces] [FILE]  print each parse event on a line:\n"
    "      start NAME key=\"value\"..., end NAME, text \"...\", pi TARGET \"DATA\",\n"
    "      and with --namespaces ns \"PREFIX\" \"URI\", endns \"PREFIX\" and names\n"
    "      as \"uri:local\"; \\n, \\t, \\r, \\\\ and \\\" stand for those characters\n"
    "  check [FILE]  exit 0 when the document is well-formed, else say why\n"
    "  escape TEXT   print TEXT with the XML writer's references (\"-\": stdin)\n"
    "  unescape TEXT print TEXT with its references replaced by characters\n"
    "  pretty [--encoding ENC] [FILE]  re-write the document through the XML\n"
    "      writer, indented by tabs, with LF line ends; ENC is UTF-8 (default),\n"
    "      UTF-16, UTF-16LE, UTF-16BE, ISO-8859-1 or US-ASCII. Elements,\n"
    "      attributes, comments, CDATA sections, processing instructions and\n"
    "      text are kept; blank text between tags becomes indentation and text\n"
    "      lines are trimmed. The document type is not kept.\n"
    "Every document gets the entities nbsp, copy, reg, euro, trade, tab, nl and\n"
    "cr unless it is declared standalone; nothing outside it is ever read.\n"
    "Exit status: 0 on success, 1 when the document is not well-formed or\n"
    "cannot be read or written (the message names line and column), 2 for a\n"
    "wrong command line.\n",
    runXml};

}  // namespace tool
