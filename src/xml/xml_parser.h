// XmlParser: IXmlParser over Expat's 8-bit build. Expat decodes the input
// (UTF-8, UTF-16, ISO-8859-1, US-ASCII) into UTF-8; every name, value and
// text is turned into UTF-16 here before the handler sees it.
#ifndef RYXTEXT_XML_XML_PARSER_H_
#define RYXTEXT_XML_XML_PARSER_H_

#include <expat.h>
#include <ryxtext/xml.h>

#include "core/object.h"

namespace ryx {

// Invariant: expat_ is never null. While parse runs, parsing_ is true, and
// a stop (abort, a handler's failure, an error of our own) stops Expat with
// XML_StopParser, which ends the document: a later parse fails.
// Thread safety: one thread at a time; only the reference count is atomic.
class XmlParser final : public ObjectImpl<IXmlParser> {
 public:
  // A new parser with one reference; null when memory runs out or Expat
  // cannot create its parser.
  static XmlParser* create(bool namespaces);

  void setHandler(IXmlHandler* handler) override;
  tresult parse(IStream* stream) override;
  void abort() override;
  int32_t getLineNumber() override;
  int64_t getByteIndex() override;
  const String& getErrorMessage() override { return errorMessage_; }
  void setErrorMessage(const String& message) override { errorMessage_ = message; }
  void suppressErrorMessage(bool suppress) override { messageSuppressed_ = suppress; }

  // Bytes read from the stream per call.
  static constexpr int32_t kReadBlock = 8192;
  // The most bytes fed to Expat at once while a token stays unfinished.
  static constexpr int32_t kLargestFeed = 16 << 20;

 private:
  XmlParser(XML_Parser expat, bool namespaces);
  ~XmlParser() override;

  // The Expat callbacks; `data` is the parser.
  static void onStartElement(void* data, const XML_Char* name, const XML_Char** attributes);
  static void onEndElement(void* data, const XML_Char* name);
  static void onCharacterData(void* data, const XML_Char* text, int length);
  static void onProcessingInstruction(void* data, const XML_Char* target, const XML_Char* text);
  static void onStartNamespace(void* data, const XML_Char* prefix, const XML_Char* uri);
  static void onEndNamespace(void* data, const XML_Char* prefix);
  static void onComment(void* data, const XML_Char* text);
  static void onStartCData(void* data);
  static void onEndCData(void* data);
  static void onSkippedEntity(void* data, const XML_Char* name, int isParameterEntity);
  static int onExternalEntity(XML_Parser expat, const XML_Char* context, const XML_Char* base, const XML_Char* systemId,
                              const XML_Char* publicId);

  // Whether a callback reaches the handler.
  bool active() const { return handler_ && !aborted_ && error_ == XML_ERROR_NONE; }
  // Stops with a handler's result other than kResultOk.
  void check(tresult result) {
    if (result != kResultOk) abort();
  }
  // Stops with an error of our own (out of memory, an undefined entity),
  // reported with Expat's text for `code` at the current position.
  void fail(XML_Error code);
  // Composes the message for an error at line, column.
  void composeMessage(XML_Size line, XML_Size column, const char* text);
  // The units of `length` bytes of UTF-8 in scratch_; null when memory ran
  // out (the parse then fails).
  const char16_t* toUnits(const char* text, int32_t length, int32_t* count);

  XML_Parser expat_;                       // owned
  IXmlHandler* handler_ = nullptr;         // not retained
  IXmlLexicalHandler* lexical_ = nullptr;  // the handler's, when it answers it; not retained
  String errorMessage_;
  bool aborted_ = false;
  bool messageSuppressed_ = false;
  bool parsing_ = false;              // inside parse
  XML_Error error_ = XML_ERROR_NONE;  // an error of our own that stopped the parse
  XML_Size errorLine_ = 0;
  XML_Size errorColumn_ = 0;
  char16_t* scratch_ = nullptr;  // heap block for character data
  int32_t scratchUnits_ = 0;     // units at scratch_
};

}  // namespace ryx

#endif  // RYXTEXT_XML_XML_PARSER_H_
