// XmlRecorder: an IXmlHandler that writes every event it receives as one
// line of a log, so that a test compares what a parse reported with one
// string. Consecutive character data are joined into one "text" line
// (Expat splits text at arbitrary places). The handler can be told to
// fail at its Nth event. LexicalXmlRecorder is also an IXmlLexicalHandler
// (register it with IXmlParserExtension::setLexicalHandler) and logs
// comments, CDATA bounds and the declarations.
#ifndef RYXTEXT_TESTS_SUPPORT_XML_RECORDER_H_
#define RYXTEXT_TESTS_SUPPORT_XML_RECORDER_H_

#include <ryxtext/caller_object.h>
#include <ryxtext/xml.h>
#include <stdio.h>

#include <functional>
#include <string>

#include "support/utf8.h"

namespace testing_support {

// The UTF-8 form of UTF-16 units, with "\n", "\t", "\r", "\\", "\"" and other
// controls escaped so that a log line shows exactly what arrived.
inline std::string shown(const char16_t* units, int32_t count) {
  std::string out;
  for (int32_t i = 0; i < count; ++i) {
    size_t at = static_cast<size_t>(i);
    uint32_t c = codePointAt(units, static_cast<size_t>(count), &at);
    i = static_cast<int32_t>(at);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
      char escape[16];  // room for any value of c, which GCC checks at -O0
      snprintf(escape, sizeof escape, "\\u%04X", c);
      out += escape;
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

inline std::string shown(const String& text) { return shown(text.text(), text.length()); }

// Thread safety: one parse at a time.
template <bool kLexical>
class BasicXmlRecorder final : public CallerObject<IXmlHandler, IXmlLexicalHandler> {
 public:
  // The log so far; pending text is closed first.
  const std::string& log() {
    flushText();
    return log_;
  }
  // Every event from the `failAt`-th (counting from 1) returns `result`.
  void failAt(int32_t failAt, tresult result = kResultFalse) {
    failAt_ = failAt;
    failure_ = result;
  }
  // References held now.
  uint32_t references() const { return this->count(); }
  // Called at every event before it is logged (for tests that act during a
  // parse, such as calling abort or setErrorMessage).
  std::function<void()> onEvent;

  tresult startElement(const String& name, IStringDictionary* attributes) override {
    flushText();
    std::string line = std::string("start ") + shown(name);
    int32_t count = attributes->countEntries();
    // Appended piece by piece: GCC 12 sees a false overlap (-Wrestrict) in
    // the chain of temporaries otherwise.
    for (int32_t i = 0; i < count; ++i) {
      line += ' ';
      line += shown(attributes->getKeyAt(i));
      line += "=\"";
      line += shown(attributes->getValueAt(i));
      line += '"';
    }
    return event(line);
  }
  tresult endElement(const String& name) override {
    flushText();
    return event(std::string("end ") + shown(name));
  }
  tresult characterData(const char16_t* units, int32_t count) override {
    text_ += shown(units, count);
    hasText_ = true;
    return next();
  }
  tresult processingInstruction(const String& target, const String& data) override {
    flushText();
    return event(std::string("pi ") + shown(target) + std::string(" \"") + shown(data) + "\"");
  }
  tresult startNamespace(const String& prefix, const String& uri) override {
    flushText();
    return event(std::string("ns ") + shown(prefix) + std::string(" ") + shown(uri));
  }
  tresult endNamespace(const String& prefix) override {
    flushText();
    return event(std::string("endns ") + shown(prefix));
  }

  // IXmlLexicalHandler: both recorders are one (the parser never asks),
  // and only a test that registers it gets these calls.
  tresult comment(const char16_t* units, int32_t count) override {
    flushText();
    return event(std::string("comment \"") + shown(units, count) + "\"");
  }
  tresult startCData() override {
    flushText();
    return event("cdata");
  }
  tresult endCData() override {
    flushText();
    return event("endcdata");
  }
  tresult xmlDeclaration(const String& version, const String& encoding, int32_t standalone) override {
    flushText();
    return event(std::string("xmldecl ") + shown(version) + " \"" + shown(encoding) + "\" " +
                 std::to_string(standalone));
  }
  tresult startDocType(const String& name, const String& publicId, const String& systemId,
                       bool hasInternalSubset) override {
    flushText();
    return event(std::string("doctype ") + shown(name) + " \"" + shown(publicId) + "\" \"" + shown(systemId) + "\"" +
                 (hasInternalSubset ? " [" : ""));
  }
  tresult endDocType(const String& internalSubset) override {
    flushText();
    return event(std::string("enddoctype \"") + shown(internalSubset) + "\"");
  }

 private:
  void flushText() {
    if (!hasText_) return;
    log_ += "text \"" + text_ + "\"\n";
    text_.clear();
    hasText_ = false;
  }
  tresult event(const std::string& line) {
    log_ += line + "\n";
    return next();
  }
  tresult next() {
    ++events_;
    if (onEvent) onEvent();
    return failAt_ > 0 && events_ >= failAt_ ? failure_ : kResultOk;
  }

  std::string log_;
  std::string text_;
  bool hasText_ = false;
  int32_t events_ = 0;
  int32_t failAt_ = 0;
  tresult failure_ = kResultFalse;
};

using XmlRecorder = BasicXmlRecorder<false>;
using LexicalXmlRecorder = BasicXmlRecorder<true>;

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_SUPPORT_XML_RECORDER_H_
