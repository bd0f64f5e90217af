// XmlParser: IXmlParser (and IXmlParserExtension) over Expat's 8-bit build.
// Expat decodes the input (UTF-8, UTF-16, ISO-8859-1, US-ASCII, and the code
// pages of xml_parser_encodings.h) into UTF-8; every name, value and text is
// turned into UTF-16 here before a handler sees it.
#ifndef RYXTEXT_XML_XML_PARSER_H_
#define RYXTEXT_XML_XML_PARSER_H_

#include <expat.h>
#include <ryxtext/xml.h>
#include <stdint.h>

#include <new>

#include "core/heap.h"
#include "core/heap_allocated.h"
#include "core/object.h"
#include "core/stack_object.h"
#include "strings/name_cache.h"
#include "xml/xml_parser_encodings.h"

namespace ryx {

// A growing block of UTF-8 bytes on the library heap: the raw text Expat
// hands the default handler (an internal subset, a start tag).
// Invariant: 0 <= size_ <= capacity_; data_ is null or a heap block of
// capacity_ bytes. Thread safety: the parser's.
class RawText {
 public:
  RawText() = default;
  ~RawText() { heap::free(data_); }
  RawText(const RawText&) = delete;
  RawText& operator=(const RawText&) = delete;

  char* data() { return data_; }
  int32_t size() const { return size_; }
  void clear() { size_ = 0; }
  // Keeps the first `size` bytes (at most size()).
  void truncate(int32_t size) { size_ = size < size_ ? size : size_; }
  // False when memory ran out (nothing is added then).
  bool append(const char* bytes, int32_t count);

 private:
  char* data_ = nullptr;
  int32_t size_ = 0;
  int32_t capacity_ = 0;
};

// The attributes of the start tag being reported: the dictionary the
// parser lends a handler, answering as a StringDictionary does. One lives
// in each parser and is emptied after every start tag; its first kPooled
// entries lie in the object itself, so a tag costs no allocation, and the
// strings the parser puts in are those of its name caches, held by them
// until the tag ends (no reference is taken and dropped for them).
// Invariant: 0 <= count_ <= capacity_; order_[0, count_) are the entries
// in order, each one of pool_ (its bit of free_ clear) or a heap Entry;
// order_ is inlineOrder_ while capacity_ == kPooled.
// Thread safety: one thread at a time; only the reference count is atomic.
class XmlAttributes final : public ObjectImpl<IStringDictionary> {
 public:
  static constexpr int32_t kPooled = 16;

  bool isCaseSensitive() override { return caseSensitive_; }
  void setCaseSensitive(bool caseSensitive) override { caseSensitive_ = caseSensitive; }
  int32_t countEntries() override { return count_; }
  const String& getKeyAt(int32_t index) override;
  const String& getValueAt(int32_t index) override;
  const String& lookupValue(const String& key) override;
  void setEntry(const String& key, const String& value) override;
  void appendEntry(const String& key, const String& value) override;
  void removeEntry(const String& key) override;
  void removeAll() override;
  void copyFrom(IStringDictionary* other) override;
  void convertTo(ICStringDictionary* target, TextEncoding encoding) override;

  // The parser's append, of a key and a value from NameCache::getPinned: a
  // string made apart is moved into the entry, one of a cache is borrowed
  // (the caches keep it until the tag ends). False when memory ran out
  // (nothing is added).
  bool add(const String* key, MadeString* madeKey, const String* value, MadeString* madeValue) {
    if (count_ == capacity_ && !grow()) return false;
    Entry* entry = newEntry();
    if (!entry) return false;
    entry->key = key == madeKey->get() ? ::new (static_cast<void*>(entry->keyStorage))
                                             String(static_cast<String&&>(*madeKey->get()))
                                       : key;
    entry->value = value == madeValue->get() ? ::new (static_cast<void*>(entry->valueStorage))
                                                   String(static_cast<String&&>(*madeValue->get()))
                                             : value;
    order_[count_++] = entry;
    return true;
  }
  // Back to the state of a new dictionary, empty and case-sensitive, once
  // the handler is done with it.
  void reset() {
    if (touched_) {
      removeAll();
      touched_ = false;
    } else {
      // Only the parser's strings are in it: their releases reach nothing.
      for (int32_t i = 0; i < count_; ++i) deleteEntry(order_[i]);
      count_ = 0;
    }
    caseSensitive_ = true;
  }

 private:
  // Lives in its parser (StackObject gives it the count that never frees).
  friend class StackObject<XmlAttributes>;

  // A key and a value, each a string of a name cache (borrowed) or one the
  // entry holds in its storage (key == keyStorage, value == valueStorage).
  struct Entry : HeapAllocated {
    const String* key;
    const String* value;
    alignas(String) unsigned char keyStorage[sizeof(String)];
    alignas(String) unsigned char valueStorage[sizeof(String)];

    bool ownsKey() const { return key == reinterpret_cast<const String*>(keyStorage); }
    bool ownsValue() const { return value == reinterpret_cast<const String*>(valueStorage); }
  };

  XmlAttributes() = default;
  ~XmlAttributes() override;

  Entry* newEntry() {
    if (free_ != 0) {
      int32_t slot = __builtin_ctz(free_);
      free_ &= ~(1u << slot);
      return ::new (static_cast<void*>(pool_[slot])) Entry;
    }
    return new (std::nothrow) Entry;
  }
  // An entry holding copies of `key` and `value` (a reference each);
  // null when memory ran out.
  Entry* newCopy(const String& key, const String& value);
  // Releases the strings the entry holds, then gives its place back
  // (afterwards: a release may reach back into the dictionary).
  void deleteEntry(Entry* entry);
  bool grow();
  // Index of the first entry whose key equals `key`; -1 when none.
  int32_t find(const String& key);
  // Removes the entry at `index` (none when out of range); later ones move up.
  void removeAt(int32_t index);

  bool caseSensitive_ = true;
  bool touched_ = false;  // a handler changed it: it may hold strings of the handler's
  int32_t count_ = 0;
  int32_t capacity_ = kPooled;
  uint32_t free_ = (1u << kPooled) - 1;  // bit i set: pool_[i] holds no entry
  Entry** order_ = inlineOrder_;
  Entry* inlineOrder_[kPooled];
  alignas(Entry) unsigned char pool_[kPooled][sizeof(Entry)];
};
static_assert(XmlAttributes::kPooled <= 32, "one bit of free_ per pooled entry");

// Invariant: expat_ is never null. While parse runs, parsing_ is true, and
// a stop (abort, a handler's failure, an error of our own) stops Expat with
// XML_StopParser, which ends the document: a later parse fails.
// Thread safety: one thread at a time; only the reference count is atomic.
class XmlParser final : public ObjectImpl<IXmlParser, IXmlParserExtension> {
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

  void setLexicalHandler(IXmlLexicalHandler* handler) override;
  bool getFailure(XmlParseFailure* out) override;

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
  static void onXmlDeclaration(void* data, const XML_Char* version, const XML_Char* encoding, int standalone);
  static void onStartDocType(void* data, const XML_Char* name, const XML_Char* systemId, const XML_Char* publicId,
                             int hasInternalSubset);
  static void onEndDocType(void* data);
  static void onDefault(void* data, const XML_Char* text, int length);
  static int onExternalEntity(XML_Parser expat, const XML_Char* context, const XML_Char* base, const XML_Char* systemId,
                              const XML_Char* publicId);

  // Whether a callback reaches the handler.
  bool active() const { return active_; }
  // Sets active_ after a change of handler_, aborted_ or error_.
  void updateActive() { active_ = handler_ && !aborted_ && error_ == XML_ERROR_NONE; }
  // Stops with a handler's result other than kResultOk.
  void check(tresult result) {
    if (result != kResultOk) abort();
  }
  // Stops with an error of our own (out of memory, an undefined entity),
  // reported with Expat's text for `code` at the current position, or at
  // line (from 1), column (from 0) and byte.
  void fail(XML_Error code);
  void failAt(XML_Error code, XML_Size line, XML_Size column, XML_Index byte);
  // Fails the parse when an attribute value of the start tag being reported
  // refers to an entity declared nowhere, directly or through the entities
  // it refers to (Expat drops such a reference from the value without a
  // word once a DTD has been read). False when it failed.
  bool checkAttributeEntities();
  // How the text of a start tag is encoded: as the input's bytes (8-bit or
  // UTF-16), or in UTF-8 as Expat handed it over.
  enum class TagForm : uint8_t { kEightBit, kUtf16LE, kUtf16BE, kUtf8 };
  enum class References : uint8_t { kDefined, kUndefined, kUnknown };
  // Checks every general entity reference in `size` bytes of a start tag
  // that begins at line, column (from 0), byte: kDefined when each is
  // defined, kUndefined when the parse failed (an undefined one, placed at
  // the reference when `placed`, else at the tag; or memory), kUnknown when
  // a name cannot be read in this form (non-ASCII 8-bit, or too long).
  References checkReferences(const char* tag, int32_t size, TagForm form, XML_Size line, XML_Size column,
                             XML_Index byte, bool placed);
  // Whether the general entity reference `reference` ("&name;") expands
  // without meeting an undefined entity; asked of Expat, which holds the
  // declarations, through a parser for a made-up external entity.
  bool entityDefined(const char* reference, int32_t length);
  // Installs the Expat handlers that the registered lexical handler needs.
  void installLexicalHandlers();
  // Composes the message for an error at line, column.
  void composeMessage(XML_Size line, XML_Size column, const char* text);
  // Appends the units of `length` bytes of UTF-8 to text_; false when
  // memory ran out (the parse then fails).
  bool appendText(const char* text, int32_t length);
  // appendText's other cases: text_ must grow, or the piece is not ASCII.
  __attribute__((noinline)) bool appendOtherText(const char* text, int32_t length);
  // appendOtherText for character data: the parse fails when memory ran out.
  __attribute__((noinline)) void takeOtherText(const char* text, int32_t length);
  // Makes room in text_ for `length` more units; false when memory ran out.
  bool growText(int32_t length);
  // Hands the character data gathered in text_ to the handler. Expat
  // reports text piece by piece (each line end on its own); the pieces
  // that come together are handed over in one call, before the next event
  // and at the end of every block.
  void flushText();

  XML_Parser expat_;                       // owned
  IXmlHandler* handler_ = nullptr;         // not retained
  IXmlLexicalHandler* lexical_ = nullptr;  // registered through IXmlParserExtension; not retained
  String errorMessage_;
  bool aborted_ = false;
  bool messageSuppressed_ = false;
  bool parsing_ = false;              // inside parse
  XML_Error error_ = XML_ERROR_NONE;  // an error of our own that stopped the parse
  bool active_ = false;               // handler_ && !aborted_ && error_ == XML_ERROR_NONE, read once per callback
  XML_Size errorLine_ = 0;
  XML_Size errorColumn_ = 0;
  XML_Index errorByte_ = 0;
  bool failed_ = false;  // the last parse failed in reading (getFailure)
  XmlParseFailure failure_{};
  // What the default handler does: nothing, or keep the internal subset
  // of the document type or the start tag being checked in raw_.
  enum class Capture : uint8_t { kNone, kSubset, kStartTag };
  Capture capture_ = Capture::kNone;
  XmlByteForm byteForm_ = XmlByteForm::kUtf8;  // of the document's 8-bit input, by its declaration
  bool inDocType_ = false;                     // between the start and the end of the document type
  RawText raw_;
  StackObject<XmlAttributes> attributes_;  // lent with every start tag
  // Element and attribute names, and attribute values, asked for in one
  // group per start tag (a handler's kept string is shared).
  NameCache names_{NameCache::Sharing::kAlsoHeld};
  NameCache values_{NameCache::Sharing::kAlsoHeld};
  // Character data not yet handed over. Invariant: 0 <= textCount_ <=
  // textCapacity_; text_ is null or a heap block of textCapacity_ units.
  char16_t* text_ = nullptr;
  int32_t textCount_ = 0;
  int32_t textCapacity_ = 0;
};

}  // namespace ryx

#endif  // RYXTEXT_XML_XML_PARSER_H_
