#include "xml/xml_parser.h"

#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codecs/utf16.h"
#include "codecs/utf8.h"
#include "collections/static_values.h"
#include "collections/string_dictionary.h"
#include "core/heap.h"
#include "core/process_wide.h"
#include "escaping/xml_entities.h"
#include "strings/string_units.h"
#include "xml/xml_parser_encodings.h"

namespace ryx {
namespace {

// The format of the composed message, a constant string taken once.
const String& messageFormat() {
  static ProcessWide<String> format(
      [] { return String(*GetConstantString("An XML Reading Error occured in Line %(1), Column %(2): %(3)")); });
  return *format;
}

// Makes `*out` a new string of Expat's NUL-terminated UTF-8 `text` (null:
// the empty string); false when memory ran out.
bool newStringFromExpat(String* out, const XML_Char* text) {
  return newStringFromUtf8(out, text, text ? static_cast<int32_t>(strlen(text)) : 0);
}

// The length of Expat's NUL-terminated `text`, a name or value that is
// mostly short: the aligned 16-byte blocks from its start are searched
// inline, up to 64 bytes, the rest by strlen. An aligned block never
// crosses a page, but may hold bytes before and after the string (the
// sanitizers are told).
__attribute__((no_sanitize("address", "thread"))) inline int32_t lengthOf(const char* text) {
#if defined(__SSE2__)
  uintptr_t offset = reinterpret_cast<uintptr_t>(text) & 15;
  const char* block = text - offset;
  const __m128i zero = _mm_setzero_si128();
  uint32_t zeros = static_cast<uint32_t>(_mm_movemask_epi8(
                       _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero))) >>
                   offset;
  if (zeros != 0) return __builtin_ctz(zeros);
  for (int32_t blocks = 1; blocks < 4; ++blocks) {
    block += 16;
    zeros = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero)));
    if (zeros != 0) return static_cast<int32_t>(block - text) + __builtin_ctz(zeros);
  }
  block += 16;
  return static_cast<int32_t>(block - text) + static_cast<int32_t>(strlen(block));
#else
  return static_cast<int32_t>(strlen(text));
#endif
}

// XML's five predefined entities: always defined, never worth a check.
bool isPredefinedEntity(const char* name, int32_t length) {
  for (const XmlEntity& entity : kXmlStandardEntities) {
    if (static_cast<int32_t>(strlen(entity.name)) == length && memcmp(entity.name, name, length) == 0) return true;
  }
  return false;
}

// The skipped-entity handler of the parser that checks a reference: a
// general entity declared nowhere was met.
void onCheckSkipped(void* data, const XML_Char*, int isParameterEntity) {
  if (!isParameterEntity) *static_cast<bool*>(data) = true;
}

// Makes `expat`, a parser for an entity of the document that inherited the
// document's handlers, report nothing to the caller's handlers.
void silence(XML_Parser expat) {
  XML_SetElementHandler(expat, nullptr, nullptr);
  XML_SetCharacterDataHandler(expat, nullptr);
  XML_SetProcessingInstructionHandler(expat, nullptr);
  XML_SetCommentHandler(expat, nullptr);
  XML_SetCdataSectionHandler(expat, nullptr, nullptr);
  XML_SetNamespaceDeclHandler(expat, nullptr, nullptr);
  XML_SetXmlDeclHandler(expat, nullptr);
  XML_SetDoctypeDeclHandler(expat, nullptr, nullptr);
  // The Expand form: the other one also stops Expat expanding internal
  // entities, which would then all count as skipped.
  XML_SetDefaultHandlerExpand(expat, nullptr);
}

}  // namespace

bool RawText::append(const char* bytes, int32_t count) {
  if (count <= 0) return true;
  int64_t needed = static_cast<int64_t>(size_) + count;
  if (needed > capacity_) {
    int64_t capacity = capacity_ > 0 ? capacity_ : 256;
    while (capacity < needed) capacity *= 2;
    if (capacity > INT32_MAX / 2) return false;
    void* block = heap::resize(data_, static_cast<size_t>(capacity));
    if (!block) return false;
    data_ = static_cast<char*>(block);
    capacity_ = static_cast<int32_t>(capacity);
  }
  memcpy(data_ + size_, bytes, static_cast<size_t>(count));
  size_ += count;
  return true;
}

XmlAttributes::~XmlAttributes() {
  removeAll();
  if (order_ != inlineOrder_) heap::free(order_);
}

XmlAttributes::Entry* XmlAttributes::newCopy(const String& key, const String& value) {
  Entry* entry = newEntry();
  if (!entry) return nullptr;
  entry->key = ::new (static_cast<void*>(entry->keyStorage)) String(key);
  entry->value = ::new (static_cast<void*>(entry->valueStorage)) String(value);
  return entry;
}

inline void XmlAttributes::deleteEntry(Entry* entry) {
  if (entry->ownsValue()) const_cast<String*>(entry->value)->~String();
  if (entry->ownsKey()) const_cast<String*>(entry->key)->~String();
  // Compared as addresses: a heap entry lies anywhere (below pool_ too,
  // where the difference wraps past the pool's size).
  uintptr_t offset = reinterpret_cast<uintptr_t>(entry) - reinterpret_cast<uintptr_t>(pool_);
  if (offset < sizeof pool_) {
    entry->~Entry();
    free_ |= 1u << (offset / sizeof(Entry));
  } else {
    delete entry;
  }
}

bool XmlAttributes::grow() {
  int64_t capacity = static_cast<int64_t>(capacity_) * 2;
  if (capacity > INT32_MAX / static_cast<int64_t>(sizeof(Entry*))) return false;
  Entry** order = static_cast<Entry**>(heap::allocate(sizeof(Entry*) * static_cast<size_t>(capacity)));
  if (!order) return false;
  memcpy(order, order_, sizeof(Entry*) * static_cast<size_t>(count_));
  if (order_ != inlineOrder_) heap::free(order_);
  order_ = order;
  capacity_ = static_cast<int32_t>(capacity);
  return true;
}

const String& XmlAttributes::getKeyAt(int32_t index) {
  return index >= 0 && index < count_ ? *order_[index]->key : emptyStringValue();
}

const String& XmlAttributes::getValueAt(int32_t index) {
  return index >= 0 && index < count_ ? *order_[index]->value : emptyStringValue();
}

int32_t XmlAttributes::find(const String& key) {
  int32_t flags = caseSensitive_ ? 0 : kIgnoreCase;
  for (int32_t i = 0; i < count_; ++i) {
    IString* stored = order_[i]->key->get();
    if (stored && stored->compare(key.get(), flags) == 0) return i;
  }
  return -1;
}

const String& XmlAttributes::lookupValue(const String& key) {
  int32_t index = find(key);
  return index < 0 ? emptyStringValue() : *order_[index]->value;
}

void XmlAttributes::appendEntry(const String& key, const String& value) {
  touched_ = true;
  if (count_ == capacity_ && !grow()) return;
  Entry* entry = newCopy(key, value);
  if (entry) order_[count_++] = entry;
}

void XmlAttributes::setEntry(const String& key, const String& value) {
  touched_ = true;
  int32_t index = find(key);
  if (index < 0) {
    appendEntry(key, value);
    return;
  }
  Entry* entry = order_[index];
  if (entry->ownsValue()) {
    *const_cast<String*>(entry->value) = value;  // retains the new object before releasing the old
  } else {
    entry->value = ::new (static_cast<void*>(entry->valueStorage)) String(value);
  }
}

void XmlAttributes::removeEntry(const String& key) {
  touched_ = true;
  removeAt(find(key));
}

void XmlAttributes::removeAt(int32_t index) {
  if (index < 0 || index >= count_) return;
  Entry* entry = order_[index];
  memmove(order_ + index, order_ + index + 1, sizeof(Entry*) * static_cast<size_t>(count_ - index - 1));
  --count_;
  deleteEntry(entry);
}

void XmlAttributes::removeAll() {
  touched_ = true;
  // Detached first: a release may reach back into the dictionary, which
  // is then empty and adds to an order of its own.
  int32_t count = count_;
  if (count == 0) return;
  Entry* pooled[kPooled];
  Entry** taken = order_;
  if (order_ == inlineOrder_) {
    memcpy(pooled, inlineOrder_, sizeof(Entry*) * static_cast<size_t>(count));
    taken = pooled;
  } else {
    order_ = inlineOrder_;
    capacity_ = kPooled;
  }
  count_ = 0;
  for (int32_t i = 0; i < count; ++i) deleteEntry(taken[i]);
  if (taken != pooled) heap::free(taken);
}

void XmlAttributes::copyFrom(IStringDictionary* other) { copyEntries<IStringDictionary>(this, other); }

void XmlAttributes::convertTo(ICStringDictionary* target, TextEncoding encoding) {
  convertEntries(this, target, encoding);
}

XmlParser* XmlParser::create(bool namespaces) {
  // Expat allocates with the C library's allocator, as it is built.
  XML_Parser expat = namespaces ? XML_ParserCreateNS(nullptr, ':') : XML_ParserCreate(nullptr);
  if (!expat) return nullptr;
  XmlParser* parser = new (std::nothrow) XmlParser(expat, namespaces);
  if (!parser) XML_ParserFree(expat);
  return parser;
}

XmlParser::XmlParser(XML_Parser expat, bool namespaces) : expat_(expat) {
  XML_SetUserData(expat_, this);
  XML_SetElementHandler(expat_, onStartElement, onEndElement);
  XML_SetCharacterDataHandler(expat_, onCharacterData);
  XML_SetProcessingInstructionHandler(expat_, onProcessingInstruction);
  // Every document gets the built-in entity declarations as its external
  // DTD, in place of whatever it names: nothing outside is ever opened.
  XML_UseForeignDTD(expat_, XML_TRUE);
  XML_SetExternalEntityRefHandler(expat_, onExternalEntity);
  XML_SetParamEntityParsing(expat_, XML_PARAM_ENTITY_PARSING_UNLESS_STANDALONE);
  // With a foreign DTD Expat skips a reference to an entity declared
  // nowhere without a word; this handler makes it the error it is.
  XML_SetSkippedEntityHandler(expat_, onSkippedEntity);
  // Documents in the library's code pages, beyond Expat's own encodings.
  XML_SetUnknownEncodingHandler(expat_, fillXmlEncoding, nullptr);
  // The declared encoding tells how to read a start tag's own bytes.
  XML_SetXmlDeclHandler(expat_, onXmlDeclaration);
  // The raw text of a start tag (checked for undefined entities) and of an
  // internal subset comes through the default handler, which keeps it only
  // while capture_ asks for it. Internal entities are still expanded.
  XML_SetDefaultHandlerExpand(expat_, onDefault);
  if (namespaces) XML_SetNamespaceDeclHandler(expat_, onStartNamespace, onEndNamespace);
}

void XmlParser::setHandler(IXmlHandler* handler) {
  handler_ = handler;
  updateActive();
}

void XmlParser::setLexicalHandler(IXmlLexicalHandler* handler) {
  lexical_ = handler;
  installLexicalHandlers();
}

void XmlParser::installLexicalHandlers() {
  // Only a registered lexical handler costs Expat the extra callbacks.
  bool on = lexical_ != nullptr;
  XML_SetCommentHandler(expat_, on ? onComment : nullptr);
  XML_SetCdataSectionHandler(expat_, on ? onStartCData : nullptr, on ? onEndCData : nullptr);
  XML_SetDoctypeDeclHandler(expat_, on ? onStartDocType : nullptr, on ? onEndDocType : nullptr);
}

bool XmlParser::getFailure(XmlParseFailure* out) {
  if (!out || !failed_) return false;
  *out = failure_;
  return true;
}

XmlParser::~XmlParser() {
  XML_ParserFree(expat_);
  heap::free(text_);
}

tresult XmlParser::parse(IStream* stream) {
  errorMessage_.clear();
  aborted_ = false;
  error_ = XML_ERROR_NONE;
  updateActive();
  failed_ = false;
  byteForm_ = XmlByteForm::kUtf8;
  capture_ = Capture::kNone;
  inDocType_ = false;
  if (!stream) {
    failed_ = true;
    failure_ = {"no input stream", 1, 1, 0};
    if (!messageSuppressed_) composeMessage(1, 0, "no input stream");
    return kResultFalse;
  }
  parsing_ = true;
  // Expat (before 2.6) parses a token that a block leaves unfinished again
  // from its start with every further block, which makes one huge token
  // (a 64 MiB attribute) cost the square of its size. While the parse
  // position does not move, the blocks fed grow by doubling, so that such a
  // token is scanned a bounded number of times; the reads stay 8192 bytes.
  XML_Status status = XML_STATUS_OK;
  int32_t feed = kReadBlock;
  XML_Index position = -2;
  bool ended = false;
  while (!ended) {
    char* buffer = static_cast<char*>(XML_GetBuffer(expat_, feed));
    if (!buffer) {
      status = XML_STATUS_ERROR;  // Expat's own error: out of memory, or the document is over
      break;
    }
    // Every block is filled up to its size (a short read is not the end:
    // only 0 or less is), so that Expat sees the same blocks however the
    // stream hands the bytes out: where a block ends decides how much text
    // it reports before an error, and how it detects a document's encoding.
    int32_t filled = 0;
    do {
      int32_t want = feed - filled < kReadBlock ? feed - filled : kReadBlock;
      int32_t n = stream->read(buffer + filled, want);
      if (n <= 0) {
        ended = true;
        break;
      }
      filled += n < want ? n : want;
    } while (filled < feed);
    // A declared alias of an encoding Expat reads itself ("UTF8") is named
    // to Expat before the first byte is parsed.
    if (position == -2 && filled > 0) {
      if (const char* name = expatNameForDeclaredAlias(buffer, filled)) XML_SetEncoding(expat_, name);
    }
    if (filled > 0) status = XML_ParseBuffer(expat_, filled, XML_FALSE);
    flushText();
    if (status != XML_STATUS_OK || aborted_ || error_ != XML_ERROR_NONE) break;
    XML_Index now = XML_GetCurrentByteIndex(expat_);
    feed = now != position ? kReadBlock : (feed < kLargestFeed ? feed * 2 : kLargestFeed);
    position = now;
  }
  if (status == XML_STATUS_OK && !aborted_ && error_ == XML_ERROR_NONE)
    status = XML_Parse(expat_, nullptr, 0, XML_TRUE);
  parsing_ = false;
  // A stop is a stop, also one made during the final chunk.
  if (aborted_) return kResultFalse;
  if (error_ == XML_ERROR_NONE && status == XML_STATUS_OK) return kResultOk;
  XML_Error code = error_;
  if (code == XML_ERROR_NONE) {
    code = XML_GetErrorCode(expat_);
    errorLine_ = XML_GetCurrentLineNumber(expat_);
    errorColumn_ = XML_GetCurrentColumnNumber(expat_);
    errorByte_ = XML_GetCurrentByteIndex(expat_);
  }
  const char* reason = XML_ErrorString(code);
  failed_ = true;
  failure_ = {reason ? reason : "unknown error", static_cast<int64_t>(errorLine_),
              static_cast<int64_t>(errorColumn_) + 1, errorByte_ < 0 ? 0 : static_cast<int64_t>(errorByte_)};
  if (errorMessage_.isEmpty() && !messageSuppressed_) composeMessage(errorLine_, errorColumn_, failure_.reason);
  return kResultFalse;
}

void XmlParser::abort() {
  aborted_ = true;
  updateActive();
  // Inside a parse Expat itself stops, so that the document ends here; a
  // later parse then fails instead of going on with other bytes.
  if (parsing_) XML_StopParser(expat_, XML_FALSE);
}

void XmlParser::fail(XML_Error code) {
  failAt(code, XML_GetCurrentLineNumber(expat_), XML_GetCurrentColumnNumber(expat_), XML_GetCurrentByteIndex(expat_));
}

void XmlParser::failAt(XML_Error code, XML_Size line, XML_Size column, XML_Index byte) {
  if (error_ != XML_ERROR_NONE) return;
  error_ = code;
  updateActive();
  errorLine_ = line;
  errorColumn_ = column;
  errorByte_ = byte;
  XML_StopParser(expat_, XML_FALSE);
}

bool XmlParser::checkAttributeEntities() {
  // Most tags hold no reference: the tag's bytes in the input are searched
  // for "&" (in every encoding read, a "&" has the byte 0x26, and no other
  // character of UTF-8 or Shift_JIS does; elsewhere a false find only costs
  // the check). A tag with one is read from the input as it stands (8-bit
  // or UTF-16), so that Expat's position stays where the handler expects
  // it: XML_DefaultCurrent, which hands a tag over in UTF-8, moves it to
  // the tag's end when it converts. That is the way only for a tag from an
  // internal entity's text (whose position is the entity reference's, the
  // current event then) and for a non-ASCII name in 8-bit input, whose
  // encoding is not known here.
  int offset = 0, available = 0;
  const char* input = XML_GetInputContext(expat_, &offset, &available);
  int32_t raw = static_cast<int32_t>(XML_GetCurrentByteCount(expat_));
  bool inInput = false;
  const char* tag = input && raw > 1 && offset >= 0 && raw <= available - offset ? input + offset : nullptr;
  if (tag && !memchr(tag, '&', static_cast<size_t>(raw))) return true;
  // The position is asked only now: Expat counts lines and columns by
  // scanning the bytes since it was last asked, a second pass over the
  // document if it were asked at every tag.
  XML_Size line = XML_GetCurrentLineNumber(expat_);
  XML_Size column = XML_GetCurrentColumnNumber(expat_);
  XML_Index byte = XML_GetCurrentByteIndex(expat_);
  if (tag) {
    inInput = tag[0] == '<' || (tag[0] == 0 && tag[1] == '<');
    if (inInput) {
      TagForm form = tag[0] == 0 ? TagForm::kUtf16BE : tag[1] == 0 ? TagForm::kUtf16LE : TagForm::kEightBit;
      References found = checkReferences(tag, raw, form, line, column, byte, true);
      if (found != References::kUnknown) return found == References::kDefined;
    }
  }
  raw_.clear();
  capture_ = Capture::kStartTag;
  XML_DefaultCurrent(expat_);
  capture_ = Capture::kNone;
  if (error_ != XML_ERROR_NONE) return false;
  if (!raw_.data()) return true;
  // In UTF-8 every name is known, and kUndefined has recorded the failure:
  // the start tag is reported unless the parse failed.
  if (!inInput) {
    // From an internal entity: every failure is at the entity reference.
    References found = checkReferences(raw_.data(), raw_.size(), TagForm::kUtf8, line, column, byte, false);
    return found != References::kUndefined;
  }
  return checkReferences(raw_.data(), raw_.size(), TagForm::kUtf8, line, column, byte, raw == raw_.size()) !=
         References::kUndefined;
}

XmlParser::References XmlParser::checkReferences(const char* tag, int32_t size, TagForm form, XML_Size line,
                                                 XML_Size column, XML_Index byte, bool placed) {
  int32_t width = form == TagForm::kUtf16LE || form == TagForm::kUtf16BE ? 2 : 1;
  auto unitAt = [&](int32_t i) -> uint32_t {
    const unsigned char* at = reinterpret_cast<const unsigned char*>(tag) + i;
    if (form == TagForm::kUtf16LE) return at[0] | (at[1] << 8);
    if (form == TagForm::kUtf16BE) return (at[0] << 8) | at[1];
    return at[0];
  };
  // The reference "&name;" in UTF-8, for the check: on the stack, or in a
  // heap block for a name too long for it (any length is a name to Expat).
  char shortReference[256];
  RawText longReference;
  char* reference = shortReference;
  int32_t length = 0;
  auto put = [&](const char* bytes, int32_t count) {
    if (reference == shortReference && length + count <= static_cast<int32_t>(sizeof shortReference)) {
      memcpy(shortReference + length, bytes, static_cast<size_t>(count));
    } else {
      if (reference == shortReference && !longReference.append(shortReference, length)) return false;
      if (!longReference.append(bytes, count)) return false;
      reference = longReference.data();
    }
    length += count;
    return true;
  };
  int32_t lines = 0, columns = 0;
  for (int32_t i = 0; i + width <= size; i += width) {
    uint32_t c = unitAt(i);
    if (c == '\n' || (c == '\r' && (i + 2 * width > size || unitAt(i + width) != '\n'))) {
      ++lines;
      columns = 0;
      continue;
    }
    // A character starts at every unit but a UTF-8 continuation byte, the
    // second byte of a Shift_JIS pair and a low surrogate.
    bool utf8 = form == TagForm::kUtf8 || (form == TagForm::kEightBit && byteForm_ == XmlByteForm::kUtf8);
    bool continues = width == 2 ? utf16::isLowSurrogate(c) : utf8 && (c & 0xC0) == 0x80;
    if (!continues && c != '\r') ++columns;
    if (form == TagForm::kEightBit && byteForm_ == XmlByteForm::kShiftJis &&
        ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))) {
      i += 1;  // the pair's second byte is no character of its own
      continue;
    }
    if (c != '&' || i + 2 * width > size || unitAt(i + width) == '#') continue;
    reference = shortReference;
    longReference.clear();
    length = 0;
    bool stored = put("&", 1);
    int32_t end = i + width;
    for (; stored && end + width <= size; end += width) {
      uint32_t unit = unitAt(end);
      if (unit == ';') break;
      if (width == 1) {
        // Not ASCII: UTF-8 when handed over by Expat or read so, otherwise
        // unknown here.
        if (unit >= 0x80 && !utf8) return References::kUnknown;
        char byte = static_cast<char>(unit);
        stored = put(&byte, 1);
        continue;
      }
      uint32_t point = unit;
      if (utf16::isHighSurrogate(unit) && end + 2 * width <= size) {
        end += width;
        point = utf16::combineSurrogates(unit, unitAt(end));
      }
      char encoded[4];
      stored = put(encoded, utf8::encode(point, encoded));
    }
    if (stored) stored = end + width > size || put(";", 1);
    if (!stored) {
      fail(XML_ERROR_NO_MEMORY);
      return References::kUndefined;
    }
    if (end + width > size) break;
    if (isPredefinedEntity(reference + 1, length - 2) || entityDefined(reference, length)) {
      if (error_ != XML_ERROR_NONE) return References::kUndefined;
      continue;
    }
    if (error_ != XML_ERROR_NONE) return References::kUndefined;
    // The position of the reference, counted from the tag's start: lines,
    // characters on its line (from 0), and bytes (known in the input's own
    // bytes only).
    if (placed) {
      failAt(XML_ERROR_UNDEFINED_ENTITY, line + static_cast<XML_Size>(lines),
             (lines > 0 ? 0 : column) + static_cast<XML_Size>(columns - 1), byte + i);
    } else {
      failAt(XML_ERROR_UNDEFINED_ENTITY, line, column, byte);
    }
    return References::kUndefined;
  }
  return References::kDefined;
}

bool XmlParser::entityDefined(const char* reference, int32_t length) {
  // A parser for an external parsed entity shares the document's
  // declarations: the reference, parsed as that entity's content, expands
  // as it would in the document, and each entity declared nowhere that it
  // meets on the way is reported as skipped.
  XML_Parser check = XML_ExternalEntityParserCreate(expat_, "", nullptr);
  if (!check) {
    fail(XML_ERROR_NO_MEMORY);
    return false;
  }
  silence(check);
  bool undefined = false;
  XML_SetUserData(check, &undefined);
  XML_SetSkippedEntityHandler(check, onCheckSkipped);
  XML_Status status = XML_Parse(check, reference, length, XML_TRUE);
  if (status != XML_STATUS_OK && XML_GetErrorCode(check) == XML_ERROR_NO_MEMORY) fail(XML_ERROR_NO_MEMORY);
  XML_ParserFree(check);
  return !undefined;
}

int32_t XmlParser::getLineNumber() { return static_cast<int32_t>(XML_GetCurrentLineNumber(expat_)); }

int64_t XmlParser::getByteIndex() { return static_cast<int64_t>(XML_GetCurrentByteIndex(expat_)); }

void XmlParser::composeMessage(XML_Size line, XML_Size column, const char* text) {
  Variant args[3];
  args[0].type = kVariantInt;
  args[0].intValue = static_cast<int64_t>(line);
  args[1].type = kVariantInt;
  args[1].intValue = static_cast<int64_t>(column);
  String description;
  if (description.appendCString(kEncodingAscii, text) != kResultOk) return;
  args[2].type = kVariantString;
  args[2].string = description.get();
  String message;
  if (!message.unshare()) return;
  RefPtr<IStringFormatter> formatter = queryRef<IStringFormatter>(message.get());
  if (!formatter) return;
  if (formatter->appendFormat(messageFormat().get(), args, 3) == kResultOk) errorMessage_ = message;
}

bool XmlParser::growText(int32_t length) {
  // UTF-16 never takes more units than UTF-8 takes bytes: room for that
  // many, then one pass. The block doubles, so long text costs no copies
  // of the square of its size.
  int64_t needed = static_cast<int64_t>(textCount_) + length;
  int64_t capacity = textCapacity_ > 0 ? textCapacity_ : 1024;
  while (capacity < needed) capacity *= 2;
  if (capacity > INT32_MAX / 2) return false;
  void* block = heap::resize(text_, sizeof(char16_t) * static_cast<size_t>(capacity));
  if (!block) return false;
  text_ = static_cast<char16_t*>(block);
  textCapacity_ = static_cast<int32_t>(capacity);
  return true;
}

inline bool XmlParser::appendText(const char* text, int32_t length) {
  // Most pieces are short ASCII (Expat hands over each line end and each
  // indentation on its own): widened inline, without a call, so that the
  // common case needs no saved registers.
  if (length <= textCapacity_ - textCount_ && utf8::widenIfAscii(text, length, text_ + textCount_)) {
    textCount_ += length;
    return true;
  }
  return appendOtherText(text, length);
}

void XmlParser::takeOtherText(const char* text, int32_t length) {
  if (!appendOtherText(text, length)) fail(XML_ERROR_NO_MEMORY);
}

bool XmlParser::appendOtherText(const char* text, int32_t length) {
  if (length > textCapacity_ - textCount_ && !growText(length)) return false;
  // Widened up to the first byte that is not ASCII, decoded from there.
  char16_t* out = text_ + textCount_;
  int32_t i = utf8::widenAscii(text, length, out);
  if (i < length) i += utf8::decodeTrusted(text + i, length - i, out + i);
  textCount_ += i;
  return true;
}

void XmlParser::flushText() {
  if (textCount_ == 0) return;
  int32_t count = textCount_;
  textCount_ = 0;
  if (active()) check(handler_->characterData(text_, count));
}

// The callbacks.

void XmlParser::onStartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  XmlParser* self = static_cast<XmlParser*>(data);
  self->flushText();
  // Also without a handler: an undefined entity fails the parse.
  if (attributes && attributes[0] && !self->aborted_ && self->error_ == XML_ERROR_NONE &&
      !self->checkAttributeEntities())
    return;
  if (!self->active()) return;
  // Lent to the handler for this call only and emptied after it; a
  // release too many from the handler cannot free it. Its strings are the
  // caches' until the next tag, or made apart and moved in.
  XmlAttributes* dictionary = self->attributes_.get();
  self->names_.startGroup();
  self->values_.startGroup();
  for (const XML_Char** at = attributes; at && at[0]; at += 2) {
    MadeString madeKey, madeValue;
    const String* key = self->names_.getPinned(at[0], lengthOf(at[0]), &madeKey);
    const String* value = key ? self->values_.getPinned(at[1], lengthOf(at[1]), &madeValue) : nullptr;
    if (!value || !dictionary->add(key, &madeKey, value, &madeValue)) {
      dictionary->reset();
      return self->fail(XML_ERROR_NO_MEMORY);
    }
  }
  MadeString madeName;
  const String* element = self->names_.getPinned(name, lengthOf(name), &madeName);
  if (!element) {
    dictionary->reset();
    return self->fail(XML_ERROR_NO_MEMORY);
  }
  self->check(self->handler_->startElement(*element, dictionary));
  dictionary->reset();
}

void XmlParser::onEndElement(void* data, const XML_Char* name) {
  XmlParser* self = static_cast<XmlParser*>(data);
  self->flushText();
  if (!self->active()) return;
  MadeString madeName;
  const String* element = self->names_.getPinned(name, lengthOf(name), &madeName);
  if (!element) return self->fail(XML_ERROR_NO_MEMORY);
  self->check(self->handler_->endElement(*element));
}

void XmlParser::onCharacterData(void* data, const XML_Char* text, int length) {
  XmlParser* self = static_cast<XmlParser*>(data);
  if (!self->active() || length <= 0) return;
  // appendText's common case here, so that the rest is a tail call.
  if (length <= self->textCapacity_ - self->textCount_ &&
      utf8::widenIfAscii(text, length, self->text_ + self->textCount_)) {
    self->textCount_ += length;
    return;
  }
  self->takeOtherText(text, length);
}

void XmlParser::onProcessingInstruction(void* data, const XML_Char* target, const XML_Char* text) {
  XmlParser* self = static_cast<XmlParser*>(data);
  self->flushText();
  if (self->active()) {
    String name, content;
    if (!newStringFromExpat(&name, target) || !newStringFromExpat(&content, text))
      return self->fail(XML_ERROR_NO_MEMORY);
    self->check(self->handler_->processingInstruction(name, content));
  }
  // Inside an internal subset it is part of the subset's text too; taken
  // after the call, which sees Expat's position before the capture moves it.
  if (self->capture_ == Capture::kSubset) XML_DefaultCurrent(self->expat_);
}

void XmlParser::onStartNamespace(void* data, const XML_Char* prefix, const XML_Char* uri) {
  XmlParser* self = static_cast<XmlParser*>(data);
  self->flushText();
  if (!self->active()) return;
  // The default namespace (null prefix) and an undeclaration (null uri)
  // are empty strings.
  String name, target;
  if (!newStringFromExpat(&name, prefix) || !newStringFromExpat(&target, uri)) return self->fail(XML_ERROR_NO_MEMORY);
  self->check(self->handler_->startNamespace(name, target));
}

void XmlParser::onEndNamespace(void* data, const XML_Char* prefix) {
  XmlParser* self = static_cast<XmlParser*>(data);
  self->flushText();
  if (!self->active()) return;
  String name;
  if (!newStringFromExpat(&name, prefix)) return self->fail(XML_ERROR_NO_MEMORY);
  self->check(self->handler_->endNamespace(name));
}

void XmlParser::onComment(void* data, const XML_Char* text) {
  XmlParser* self = static_cast<XmlParser*>(data);
  // A comment of the internal subset is part of the subset's text only.
  if (self->inDocType_) {
    if (self->capture_ == Capture::kSubset) XML_DefaultCurrent(self->expat_);
    return;
  }
  self->flushText();
  if (!self->active() || !self->lexical_) return;
  if (!self->appendText(text, static_cast<int32_t>(strlen(text)))) return self->fail(XML_ERROR_NO_MEMORY);
  int32_t count = self->textCount_;
  self->textCount_ = 0;  // the comment's units, not character data
  self->check(self->lexical_->comment(self->text_, count));
}

void XmlParser::onStartCData(void* data) {
  XmlParser* self = static_cast<XmlParser*>(data);
  self->flushText();
  if (self->active() && self->lexical_) self->check(self->lexical_->startCData());
}

void XmlParser::onEndCData(void* data) {
  XmlParser* self = static_cast<XmlParser*>(data);
  self->flushText();
  if (self->active() && self->lexical_) self->check(self->lexical_->endCData());
}

void XmlParser::onSkippedEntity(void* data, const XML_Char* name, int isParameterEntity) {
  // A general entity that no declaration defines: its text would be lost.
  // (A skipped parameter entity only leaves declarations out, whose use
  // then fails on its own; in an internal subset its reference stays in
  // the subset's text.)
  XmlParser* self = static_cast<XmlParser*>(data);
  if (isParameterEntity) {
    if (self->capture_ == Capture::kSubset &&
        !(self->raw_.append("%", 1) && self->raw_.append(name, static_cast<int32_t>(strlen(name))) &&
          self->raw_.append(";", 1)))
      self->fail(XML_ERROR_NO_MEMORY);
    return;
  }
  self->flushText();
  self->fail(XML_ERROR_UNDEFINED_ENTITY);
}

void XmlParser::onXmlDeclaration(void* data, const XML_Char* version, const XML_Char* encoding, int standalone) {
  XmlParser* self = static_cast<XmlParser*>(data);
  // Without a version it is the text declaration of an external entity.
  if (!version) return;
  // An alias named to Expat before the parse is that encoding: the same form.
  self->byteForm_ = byteFormOfEncoding(encoding);
  if (!self->active() || !self->lexical_) return;
  String versionText, encodingText;
  if (!newStringFromExpat(&versionText, version) || !newStringFromExpat(&encodingText, encoding))
    return self->fail(XML_ERROR_NO_MEMORY);
  self->check(self->lexical_->xmlDeclaration(versionText, encodingText, standalone < 0 ? -1 : standalone ? 1 : 0));
}

void XmlParser::onStartDocType(void* data, const XML_Char* name, const XML_Char* systemId, const XML_Char* publicId,
                               int hasInternalSubset) {
  XmlParser* self = static_cast<XmlParser*>(data);
  self->flushText();
  self->inDocType_ = true;
  self->raw_.clear();
  if (hasInternalSubset) self->capture_ = Capture::kSubset;
  if (!self->active() || !self->lexical_) return;
  String nameText, publicText, systemText;
  if (!newStringFromExpat(&nameText, name) || !newStringFromExpat(&publicText, publicId) ||
      !newStringFromExpat(&systemText, systemId))
    return self->fail(XML_ERROR_NO_MEMORY);
  self->check(self->lexical_->startDocType(nameText, publicText, systemText, hasInternalSubset != 0));
}

void XmlParser::onEndDocType(void* data) {
  XmlParser* self = static_cast<XmlParser*>(data);
  self->capture_ = Capture::kNone;
  self->inDocType_ = false;
  if (!self->active() || !self->lexical_) return;
  // XML's line ends, CR LF and CR alone, become LF (the raw text keeps them
  // as written); then the NUL the conversion wants.
  char* text = self->raw_.data();
  int32_t size = self->raw_.size(), kept = 0;
  for (int32_t i = 0; i < size; ++i) {
    if (text[i] == '\r') {
      text[kept++] = '\n';
      if (i + 1 < size && text[i + 1] == '\n') ++i;
    } else {
      text[kept++] = text[i];
    }
  }
  self->raw_.truncate(kept);
  String subset;
  bool ok = newStringFromUtf8(&subset, self->raw_.data(), kept);
  self->raw_.clear();
  if (!ok) return self->fail(XML_ERROR_NO_MEMORY);
  self->check(self->lexical_->endDocType(subset));
}

void XmlParser::onDefault(void* data, const XML_Char* text, int length) {
  XmlParser* self = static_cast<XmlParser*>(data);
  switch (self->capture_) {
    case Capture::kNone:
      return;
    case Capture::kSubset:
    case Capture::kStartTag:
      if (!self->raw_.append(text, length)) self->fail(XML_ERROR_NO_MEMORY);
      return;
  }
}

int XmlParser::onExternalEntity(XML_Parser expat, const XML_Char* context, const XML_Char*, const XML_Char*,
                                const XML_Char*) {
  // Whatever it names, the external DTD or entity is the built-in set of
  // entity declarations.
  XML_Parser external = XML_ExternalEntityParserCreate(expat, context, nullptr);
  if (!external) return XML_STATUS_ERROR;
  // The declarations are ours, not the document's: none of them reaches a
  // handler or the text of an internal subset.
  silence(external);
  XML_Status status = XML_Parse(external, xmlEntityDeclarations(), xmlEntityDeclarationsLength(), XML_TRUE);
  XML_ParserFree(external);
  return status;
}

}  // namespace ryx

RYXTEXT_API IXmlParser* CreateXmlParser(bool namespaces) {
  ryx::XmlParser* parser = ryx::XmlParser::create(namespaces);
  return parser ? static_cast<IXmlParser*>(parser) : nullptr;
}
