// ryxtext render: a JSON description of a document (README, "Document
// descriptions") written as plain text, XML, HTML 4.01, DocBook XML 4.2 or
// RTF through the library's document writers.
//
// Three steps, so that bad input never yields partial output: the JSON is
// read with the library's reader into a small tree; the tree is checked
// and turned into the tool's document (every fault named by the path of
// its element, "/body/2/rows/1"), and checked once more against what the
// chosen format can hold; only then is the document written, into memory,
// and copied to standard output once the writer has closed cleanly.
#include <ryxtext/caller_object.h>
#include <ryxtext/collections.h>
#include <ryxtext/json.h>
#include <ryxtext/streams.h>
#include <ryxtext/writers.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "held.h"
#include "input_file.h"
#include "text_operand.h"

namespace tool {
namespace {

int runRender(const std::vector<std::string_view>& args);

}  // namespace

extern const Command kRenderCommand = {
    "render", "--format FORMAT [--encoding ENC] [--bom] [FILE]",
    "write a JSON document as text, XML, HTML, DocBook or RTF",
    "  --format FORMAT text, xml, html (HTML 4.01), docbook (DocBook XML 4.2) or rtf\n"
    "  --encoding ENC  utf8 (the default), utf16le, utf16be, latin1 or ascii; the\n"
    "                  markup formats write characters outside ENC as character\n"
    "                  references, text refuses them; RTF is always 7-bit ASCII\n"
    "  --bom           begin UTF-8 output with a byte order mark\n"
    "The description is a JSON object with a title and a body of elements\n"
    "(sections, headings, paragraphs, lists, tables, anchors, rules, code); see\n"
    "share/doc/ryxtext/README.md. Elements a format cannot hold are named by path.\n",
    runRender};

namespace {

// ---- The JSON tree ----

// What the reader reported, kept whole: the descriptions are small.
// Thread safety: one thread.
struct JsonMember;
struct Json {
  enum class Kind { kNull, kInteger, kFloat, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  int64_t integer = 0;
  std::u16string text;
  // (A vector of a type not yet complete is allowed; a std::pair of one,
  // as a vector's element, is not.)
  std::vector<JsonMember> members;  // in document order
  std::vector<Json> elements;

  // The first member called `name`; null when there is none.
  const Json* member(const char16_t* name) const;
};

struct JsonMember {
  std::u16string name;
  Json value;
};

const Json* Json::member(const char16_t* name) const {
  for (const JsonMember& entry : members) {
    if (entry.name == name) return &entry.value;
  }
  return nullptr;
}

std::u16string textOf(const String& value) { return value.text() ? std::u16string(value.text()) : std::u16string(); }

// Builds the tree from the reader's calls.
// Thread safety: one thread.
class TreeBuilder final : public CallerObject<IAttributeHandler> {
 public:
  bool startObject(const String& name) override { return open(name, Json::Kind::kObject); }
  bool endObject(const String&) override { return close(); }
  bool startArray(const String& name) override { return open(name, Json::Kind::kArray); }
  bool endArray(const String&) override { return close(); }
  bool setValueCString(const char*, const Variant&) override { return false; }  // readers never call it
  bool setValue(const String& name, const Variant& value) override {
    Json* node = add(name);
    if (!node) return false;
    switch (value.kind()) {
      case kVariantInt:
        node->kind = Json::Kind::kInteger;
        node->integer = value.intValue;
        break;
      case kVariantFloat:
        node->kind = Json::Kind::kFloat;
        break;
      case kVariantString:
        node->kind = Json::Kind::kString;
        node->text = textOf(String(value.string));
        break;
      default:
        node->kind = Json::Kind::kNull;
    }
    return true;
  }

  const Json& root() const { return root_; }
  bool complete() const { return started_ && open_.empty(); }

 private:
  Json* add(const String& name) {
    if (open_.empty()) return nullptr;
    Json* parent = open_.back();
    if (parent->kind == Json::Kind::kObject) {
      parent->members.push_back(JsonMember{textOf(name), Json()});
      return &parent->members.back().value;
    }
    parent->elements.emplace_back();
    return &parent->elements.back();
  }
  bool open(const String& name, Json::Kind kind) {
    Json* node = nullptr;
    if (!started_) {
      started_ = true;
      node = &root_;
    } else {
      node = add(name);
      if (!node) return false;
    }
    node->kind = kind;
    // The open nodes never move: only the innermost one grows.
    open_.push_back(node);
    return true;
  }
  bool close() {
    if (open_.empty()) return false;
    open_.pop_back();
    return true;
  }

  Json root_;
  std::vector<Json*> open_;
  bool started_ = false;
};

// ---- The document ----

// A piece of running text inside a paragraph, list item or table cell.
// Thread safety: a value of one thread (so are Block and Document).
struct Inline {
  enum class Kind { kText, kStyled, kUrlLink, kAnchorLink, kBreak };
  Kind kind = Kind::kText;
  std::u16string text;    // the text, or the label of a link
  std::u16string target;  // the URL or the anchor's name
  int32_t style = 0;      // kStyleBold | kStyleItalic | kStyleUnderline
  std::string path;
};
using Inlines = std::vector<Inline>;

// One element of a body, with what its type holds.
struct Block {
  enum class Kind { kSection, kHeading, kParagraph, kAnchor, kList, kTable, kRule, kCode };
  Kind kind = Kind::kParagraph;
  std::string path;
  std::u16string text;                     // section title, heading, anchor name, code, table caption
  int32_t number = 0;                      // heading level; list kind (0 numbered, 1 bulleted)
  Inlines content;                         // paragraph
  std::vector<Inlines> items;              // list items
  std::vector<std::vector<Inlines>> rows;  // table cells, row by row
  std::vector<Block> body;                 // a section's elements
};

// The description as checked: its title and its body.
struct Document {
  std::u16string title;
  std::vector<Block> body;
};

const char* kindName(Block::Kind kind) {
  switch (kind) {
    case Block::Kind::kSection:
      return "a section";
    case Block::Kind::kHeading:
      return "a heading";
    case Block::Kind::kParagraph:
      return "a paragraph";
    case Block::Kind::kAnchor:
      return "an anchor";
    case Block::Kind::kList:
      return "a list";
    case Block::Kind::kTable:
      return "a table";
    case Block::Kind::kRule:
      return "a rule";
    case Block::Kind::kCode:
      return "a code listing";
  }
  return "an element";
}

// For messages: the text as UTF-8, through the string's own conversion.
std::string utf8(const std::u16string& text) {
  String value;
  std::string out;
  if (!text.empty() &&
      (value.assign(text.c_str(), static_cast<int32_t>(text.size())) != kResultOk || !toUtf8(value, out)))
    return "?";
  return out;
}

// Turns the tree into a Document; the first fault wins.
// Thread safety: one thread.
class DocumentReader {
 public:
  bool read(const Json& root, Document& document) {
    if (root.kind != Json::Kind::kObject) return fault("", "the description must be a JSON object");
    if (!allowOnly(root, "", {u"title", u"body"})) return false;
    if (!optionalText(root, "", u"title", document.title)) return false;
    const Json* body = root.member(u"body");
    if (!body) return fault("", "missing member \"body\"");
    return readBody(*body, "/body", document.body);
  }

  const std::string& error() const { return error_; }

 private:
  bool fault(const std::string& path, const std::string& message) {
    error_ = (path.empty() ? "/" : path) + ": " + message;
    return false;
  }

  static std::string at(const std::string& path, const char16_t* member) { return path + "/" + utf8(member); }
  static std::string at(const std::string& path, size_t index) { return path + "/" + std::to_string(index); }

  bool allowOnly(const Json& object, const std::string& path, std::initializer_list<const char16_t*> names) {
    for (const auto& entry : object.members) {
      bool known = false;
      for (const char16_t* name : names) known = known || entry.name == name;
      if (!known) return fault(path, "unknown member \"" + utf8(entry.name) + "\"");
      for (const auto& other : object.members) {
        if (&other == &entry) break;
        if (other.name == entry.name) return fault(path, "member \"" + utf8(entry.name) + "\" given twice");
      }
    }
    return true;
  }

  bool requiredText(const Json& object, const std::string& path, const char16_t* name, std::u16string& out) {
    const Json* value = object.member(name);
    if (!value) return fault(path, "missing member \"" + utf8(name) + "\"");
    if (value->kind != Json::Kind::kString) return fault(at(path, name), "expected a string");
    out = value->text;
    return true;
  }

  bool optionalText(const Json& object, const std::string& path, const char16_t* name, std::u16string& out) {
    if (!object.member(name)) return true;
    return requiredText(object, path, name, out);
  }

  bool readType(const Json& object, const std::string& path, std::u16string& type) {
    if (object.kind != Json::Kind::kObject) return fault(path, "expected an element object");
    return requiredText(object, path, u"type", type);
  }

  bool readBody(const Json& body, const std::string& path, std::vector<Block>& blocks) {
    if (body.kind != Json::Kind::kArray) return fault(path, "expected an array of elements");
    for (size_t i = 0; i < body.elements.size(); ++i) {
      blocks.emplace_back();
      if (!readBlock(body.elements[i], at(path, i), blocks.back())) return false;
    }
    return true;
  }

  bool readBlock(const Json& element, const std::string& path, Block& block) {
    std::u16string type;
    if (!readType(element, path, type)) return false;
    block.path = path;
    if (type == u"section") {
      block.kind = Block::Kind::kSection;
      if (!allowOnly(element, path, {u"type", u"title", u"body"})) return false;
      if (!requiredText(element, path, u"title", block.text)) return false;
      const Json* body = element.member(u"body");
      if (!body) return fault(path, "missing member \"body\"");
      return readBody(*body, at(path, u"body"), block.body);
    }
    if (type == u"heading") {
      block.kind = Block::Kind::kHeading;
      if (!allowOnly(element, path, {u"type", u"level", u"text"})) return false;
      const Json* level = element.member(u"level");
      if (!level) return fault(path, "missing member \"level\"");
      if (level->kind != Json::Kind::kInteger || level->integer < 1 || level->integer > 6)
        return fault(at(path, u"level"), "expected an integer from 1 to 6");
      block.number = static_cast<int32_t>(level->integer);
      return requiredText(element, path, u"text", block.text);
    }
    if (type == u"paragraph") {
      block.kind = Block::Kind::kParagraph;
      if (!allowOnly(element, path, {u"type", u"content"})) return false;
      const Json* content = element.member(u"content");
      if (!content) return fault(path, "missing member \"content\"");
      return readInlines(*content, at(path, u"content"), block.content);
    }
    if (type == u"anchor") {
      block.kind = Block::Kind::kAnchor;
      if (!allowOnly(element, path, {u"type", u"name"})) return false;
      if (!requiredText(element, path, u"name", block.text)) return false;
      if (block.text.empty()) return fault(at(path, u"name"), "an anchor needs a name");
      return true;
    }
    if (type == u"list") {
      block.kind = Block::Kind::kList;
      if (!allowOnly(element, path, {u"type", u"kind", u"items"})) return false;
      std::u16string kind;
      if (!requiredText(element, path, u"kind", kind)) return false;
      if (kind != u"numbered" && kind != u"bulleted") return fault(at(path, u"kind"), "expected numbered or bulleted");
      block.number = kind == u"numbered" ? 0 : 1;
      const Json* items = element.member(u"items");
      if (!items) return fault(path, "missing member \"items\"");
      if (items->kind != Json::Kind::kArray) return fault(at(path, u"items"), "expected an array of items");
      if (items->elements.empty()) return fault(at(path, u"items"), "a list needs at least one item");
      for (size_t i = 0; i < items->elements.size(); ++i) {
        block.items.emplace_back();
        if (!readInlines(items->elements[i], at(at(path, u"items"), i), block.items.back())) return false;
      }
      return true;
    }
    if (type == u"table") {
      block.kind = Block::Kind::kTable;
      if (!allowOnly(element, path, {u"type", u"caption", u"rows"})) return false;
      if (!optionalText(element, path, u"caption", block.text)) return false;
      const Json* rows = element.member(u"rows");
      if (!rows) return fault(path, "missing member \"rows\"");
      std::string rowsPath = at(path, u"rows");
      if (rows->kind != Json::Kind::kArray) return fault(rowsPath, "expected an array of rows");
      for (size_t r = 0; r < rows->elements.size(); ++r) {
        const Json& row = rows->elements[r];
        std::string rowPath = at(rowsPath, r);
        if (row.kind != Json::Kind::kArray) return fault(rowPath, "expected an array of cells");
        if (row.elements.size() != rows->elements[0].elements.size())
          return fault(rowPath, "the row has " + std::to_string(row.elements.size()) + " cells, the first row " +
                                    std::to_string(rows->elements[0].elements.size()));
        block.rows.emplace_back();
        for (size_t c = 0; c < row.elements.size(); ++c) {
          block.rows.back().emplace_back();
          if (!readInlines(row.elements[c], at(rowPath, c), block.rows.back().back())) return false;
        }
      }
      return true;
    }
    if (type == u"rule") {
      block.kind = Block::Kind::kRule;
      return allowOnly(element, path, {u"type"});
    }
    if (type == u"code") {
      block.kind = Block::Kind::kCode;
      if (!allowOnly(element, path, {u"type", u"text"})) return false;
      return requiredText(element, path, u"text", block.text);
    }
    return fault(at(path, u"type"), "unknown element type \"" + utf8(type) + "\"");
  }

  // Running text: a string, a text piece object, or an array of strings
  // and text piece objects.
  bool readInlines(const Json& content, const std::string& path, Inlines& out) {
    if (content.kind == Json::Kind::kArray) {
      for (size_t i = 0; i < content.elements.size(); ++i) {
        if (!readPiece(content.elements[i], at(path, i), out)) return false;
      }
      return true;
    }
    if (content.kind != Json::Kind::kString && content.kind != Json::Kind::kObject)
      return fault(path, "expected a string, a text piece or an array of them");
    return readPiece(content, path, out);
  }

  bool readPiece(const Json& piece, const std::string& path, Inlines& out) {
    Inline item;
    item.path = path;
    if (piece.kind == Json::Kind::kString) {
      item.text = piece.text;
      out.push_back(item);
      return true;
    }
    std::u16string type;
    if (!readType(piece, path, type)) return false;
    if (type == u"text") {
      if (!allowOnly(piece, path, {u"type", u"text"})) return false;
      if (!requiredText(piece, path, u"text", item.text)) return false;
    } else if (type == u"styled") {
      item.kind = Inline::Kind::kStyled;
      if (!allowOnly(piece, path, {u"type", u"style", u"text"})) return false;
      if (!requiredText(piece, path, u"text", item.text)) return false;
      if (!readStyle(piece, path, item.style)) return false;
    } else if (type == u"link") {
      if (!allowOnly(piece, path, {u"type", u"url", u"anchor", u"text"})) return false;
      if (!requiredText(piece, path, u"text", item.text)) return false;
      bool url = piece.member(u"url") != nullptr, anchor = piece.member(u"anchor") != nullptr;
      if (url == anchor) return fault(path, "a link needs either \"url\" or \"anchor\"");
      item.kind = url ? Inline::Kind::kUrlLink : Inline::Kind::kAnchorLink;
      if (!requiredText(piece, path, url ? u"url" : u"anchor", item.target)) return false;
    } else if (type == u"break") {
      item.kind = Inline::Kind::kBreak;
      if (!allowOnly(piece, path, {u"type"})) return false;
    } else {
      return fault(at(path, u"type"), "unknown text piece \"" + utf8(type) + "\"");
    }
    out.push_back(item);
    return true;
  }

  bool readStyle(const Json& piece, const std::string& path, int32_t& style) {
    const Json* value = piece.member(u"style");
    std::string stylePath = at(path, u"style");
    if (!value) return fault(path, "missing member \"style\"");
    std::vector<const Json*> names;
    if (value->kind == Json::Kind::kString) {
      names.push_back(value);
    } else if (value->kind == Json::Kind::kArray) {
      for (const Json& name : value->elements) names.push_back(&name);
    }
    if (names.empty()) return fault(stylePath, "expected bold, italic, underline or an array of them");
    for (const Json* name : names) {
      if (name->kind == Json::Kind::kString && name->text == u"bold") {
        style |= kStyleBold;
      } else if (name->kind == Json::Kind::kString && name->text == u"italic") {
        style |= kStyleItalic;
      } else if (name->kind == Json::Kind::kString && name->text == u"underline") {
        style |= kStyleUnderline;
      } else {
        return fault(stylePath, "expected bold, italic, underline or an array of them");
      }
    }
    return true;
  }

  std::string error_;
};

// ---- What each format can hold ----

enum class Format { kText, kXml, kHtml, kDocBook, kRtf };

struct FormatName {
  const char* name;
  Format format;
};
constexpr FormatName kFormats[] = {{"text", Format::kText},
                                   {"xml", Format::kXml},
                                   {"html", Format::kHtml},
                                   {"docbook", Format::kDocBook},
                                   {"rtf", Format::kRtf}};

struct EncodingName {
  const char* name;
  TextEncoding encoding;
  uint32_t highest;  // the highest code point it holds
};
constexpr EncodingName kEncodings[] = {{"utf8", kEncodingUtf8, 0x10FFFF},
                                       {"utf16le", kEncodingUtf16LE, 0x10FFFF},
                                       {"utf16be", kEncodingUtf16BE, 0x10FFFF},
                                       {"latin1", kEncodingLatin1, 0xFF},
                                       {"ascii", kEncodingAscii, 0x7F}};

// An XML name as DocBook's ID attributes need it (ASCII letters, digits,
// "_", "-", ".", ":" and every non-ASCII unit; not starting with a digit,
// "-" or ".").
bool isXmlName(const std::u16string& name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' || c >= 0x80;
    bool other = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    if (!letter && !(i > 0 && other)) return false;
  }
  return true;
}

// Checks the document against the format, before anything is written.
// Thread safety: one thread.
class FormatCheck {
 public:
  FormatCheck(Format format, const EncodingName& encoding) : format_(format), encoding_(encoding) {}

  bool check(const Document& document) {
    if (!checkText(document.title, "/title")) return false;
    if (!collectAnchors(document.body)) return false;
    return checkBody(document.body, true);
  }
  const std::string& error() const { return error_; }

 private:
  bool fault(const std::string& path, const std::string& message) {
    error_ = path + ": " + message;
    return false;
  }
  const char* formatName() const {
    for (const FormatName& entry : kFormats) {
      if (entry.format == format_) return entry.name;
    }
    return "";
  }

  // Plain text has no character references: what the encoding lacks
  // would be lost.
  bool checkText(const std::u16string& text, const std::string& path) {
    if (format_ != Format::kText) return true;
    for (size_t i = 0; i < text.size(); ++i) {
      uint32_t c = text[i];
      if (c >= 0xD800 && c <= 0xDFFF) c = 0x10000;
      if (c > encoding_.highest)
        return fault(path, std::string("text cannot hold a character outside ") + encoding_.name);
    }
    return true;
  }

  bool collectAnchors(const std::vector<Block>& body) {
    for (const Block& block : body) {
      if (block.kind == Block::Kind::kAnchor) {
        if (format_ == Format::kDocBook && !isXmlName(block.text))
          return fault(block.path + "/name", "docbook needs an anchor name that is an XML name");
        if (!anchors_.insert(block.text).second) return fault(block.path + "/name", "the anchor is defined twice");
      }
      if (!collectAnchors(block.body)) return false;
    }
    return true;
  }

  bool checkInlines(const Inlines& inlines) {
    for (const Inline& item : inlines) {
      if (!checkText(item.text, item.path) || !checkText(item.target, item.path)) return false;
      if (item.kind == Inline::Kind::kAnchorLink && !anchors_.count(item.target))
        return fault(item.path + "/anchor", "the document has no anchor of that name");
    }
    return true;
  }

  bool checkBody(const std::vector<Block>& body, bool topLevel) {
    bool sectionSeen = false;
    for (const Block& block : body) {
      // DocBook's divisions hold their text before their subdivisions, and
      // the book its text only in a preface before the first chapter.
      if (format_ == Format::kDocBook && sectionSeen && block.kind != Block::Kind::kSection)
        return fault(block.path, std::string("docbook cannot hold ") + kindName(block.kind) + " after a " +
                                     (topLevel ? "chapter" : "section") + " at the same level");
      if ((format_ == Format::kDocBook || format_ == Format::kRtf) && block.kind == Block::Kind::kRule)
        return fault(block.path, std::string(formatName()) + " cannot render a rule");
      if (!checkText(block.text, block.path)) return false;
      switch (block.kind) {
        case Block::Kind::kSection:
          sectionSeen = true;
          if (format_ == Format::kDocBook && block.body.empty())
            return fault(block.path, "docbook cannot hold an empty section");
          if (!checkBody(block.body, false)) return false;
          break;
        case Block::Kind::kParagraph:
          if (!checkInlines(block.content)) return false;
          break;
        case Block::Kind::kList:
          for (const Inlines& item : block.items) {
            if (!checkInlines(item)) return false;
          }
          break;
        case Block::Kind::kTable:
          for (const auto& row : block.rows) {
            for (const Inlines& cell : row) {
              if (!checkInlines(cell)) return false;
            }
          }
          break;
        default:
          break;
      }
    }
    return true;
  }

  Format format_;
  const EncodingName& encoding_;
  std::set<std::u16string> anchors_;
  std::string error_;
};

// ---- Reading ----

// The description, read whole (descriptions are small) and handed to the
// reader one byte per read, so that when the reader stops, the bytes it
// was given end at the byte it stopped on.
// Thread safety: one thread.
class DescriptionInput final : public CallerObject<IStream> {
 public:
  // False on a read error.
  bool load(std::FILE* file) {
    char block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes_.append(block, got);
    return !std::ferror(file);
  }

  int32_t read(void* buffer, int32_t size) override {
    if (!buffer || size <= 0) return 0;
    if (given_ == bytes_.size()) {
      pastEnd_ = true;
      return 0;
    }
    *static_cast<char*>(buffer) = bytes_[given_++];
    return 1;
  }
  int32_t write(const void*, int32_t) override { return 0; }
  int64_t tell() override { return static_cast<int64_t>(given_); }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }

  // Where and why the reader stopped: "line L, column C (byte offset B):
  // unexpected ..." (columns count characters, from 1).
  std::string whereReadingStopped() const {
    bool end = pastEnd_ || given_ == 0;
    size_t at = end ? given_ : given_ - 1;
    int64_t line = 1, column = 1;
    for (size_t i = 0; i < at; ++i) {
      unsigned char c = static_cast<unsigned char>(bytes_[i]);
      if (c == '\n') {
        ++line;
        column = 1;
      } else if ((c & 0xC0) != 0x80) {
        ++column;
      }
    }
    std::string why;
    if (end) {
      why = bytes_.empty() ? "no document (empty input)" : "unexpected end of input";
    } else {
      unsigned char c = static_cast<unsigned char>(bytes_[at]);
      char shown[32];
      if (c >= 0x21 && c < 0x7F) {
        std::snprintf(shown, sizeof shown, "unexpected character '%c'", c);
      } else {
        std::snprintf(shown, sizeof shown, "unexpected byte 0x%02X", c);
      }
      why = shown;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + " (byte offset " +
           std::to_string(at) + "): " + why;
  }

 private:
  std::string bytes_;
  size_t given_ = 0;
  bool pastEnd_ = false;  // a read found nothing left
};

// ---- Writing ----

// A new writer of the kind `T` names, asked for that interface; null when
// memory runs out.
template <class T>
T* createWriter() {
  Held<ITextWriter> writer(CreateTextWriter(&T::iid));
  void* out = nullptr;
  if (!writer || writer->queryInterface(T::iid, &out) != kResultOk) return nullptr;
  return static_cast<T*>(out);
}

// UTF-16 text with every character above `highest` as a decimal character
// reference (for the raw markup the XML writer copies as it is).
std::u16string referencesBeyond(const std::u16string& text, uint32_t highest) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    size_t units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      units = 2;
    }
    if (c <= highest) {
      out.append(text, i, units);
    } else {
      std::string number = "&#" + std::to_string(c) + ";";
      out.append(number.begin(), number.end());
    }
    i += units - 1;
  }
  return out;
}

// Writes a checked document; the first failure ends it and error() names
// it. Thread safety: one thread.
class Renderer {
 public:
  virtual ~Renderer() = default;
  // Writes `document` to `stream` in `encoding`.
  virtual bool write(const Document& document, IStream* stream, const EncodingName& encoding) = 0;
  const std::string& error() const { return error_; }

 protected:
  bool fault(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
  }
  bool outOfMemory() { return fault("out of memory"); }
  // True for kResultOk; otherwise records the failure.
  bool done(tresult result) {
    if (result == kResultOk) return ok();
    if (result == kOutOfMemory) return outOfMemory();
    return fault("the document could not be written");
  }
  bool ok() const { return error_.empty(); }
  // Creates the writer of kind T into `holder`, then opens it with LF line
  // ends on `stream`.
  template <class T>
  bool openWriter(Held<T>& holder, IStream* stream, TextEncoding encoding) {
    holder.reset(createWriter<T>());
    if (!holder) return outOfMemory();
    holder->setLineFormat(kLineFormatLF);
    return done(holder->open(stream, encoding));
  }
  // A String value of `text`; empty after recording the failure when
  // memory runs out.
  String str(const std::u16string& text) {
    String value;
    if (!text.empty() && value.assign(text.c_str(), static_cast<int32_t>(text.size())) != kResultOk) outOfMemory();
    return value;
  }
  String str(const char* ascii) {
    String value;
    if (value.appendCString(kEncodingAscii, ascii) != kResultOk) outOfMemory();
    return value;
  }

 private:
  std::string error_;
};

// HTML, DocBook and RTF: every element through the writer's formatter.
// Thread safety: one thread.
class ModelRenderer : public Renderer {
 protected:
  explicit ModelRenderer(Format format) : format_(format) {}

  // out = the formatter's markup of `element`.
  bool format(const DocumentElement& element, String& out) {
    return ok() && done(formatter_->formatElement(out, &element));
  }
  // Formats `element` and writes the markup (no line end).
  bool emit(const DocumentElement& element) {
    String markup;
    return format(element, markup) && emitMarkup(markup);
  }
  bool emitMarkup(const String& markup) { return ok() && done(writer_->writeText(markup, false)); }
  bool emitMarkup(const char* ascii) { return emitMarkup(str(ascii)); }
  bool emitHeading(const std::u16string& text, int32_t level) {
    return emit(DocumentElement(kElementHeading, str(text), true, level));
  }

  // The markup of a run of text pieces, for a paragraph, item or cell.
  bool inlineMarkup(const Inlines& inlines, String& out) {
    out.clear();
    for (const Inline& item : inlines) {
      String piece;
      bool formatted = false;
      switch (item.kind) {
        case Inline::Kind::kText:
          formatted = format(DocumentElement(kElementText, str(item.text)), piece);
          break;
        case Inline::Kind::kStyled:
          formatted = format(DocumentElement(kElementStyledText, str(item.text), true, item.style), piece);
          break;
        case Inline::Kind::kBreak:
          formatted = format(DocumentElement(kElementLineBreak), piece);
          break;
        case Inline::Kind::kUrlLink:
        case Inline::Kind::kAnchorLink:
          if (format_ == Format::kRtf) {
            // RTF has no links here: the label, and the address beside it.
            std::u16string text = item.text;
            if (item.kind == Inline::Kind::kUrlLink) text += u" (" + item.target + u")";
            formatted = format(DocumentElement(kElementText, str(text)), piece);
          } else {
            int32_t type = item.kind == Inline::Kind::kUrlLink ? kElementUrlLink : kElementAnchorLink;
            formatted = format(DocumentElement(type, str(item.text), true, str(item.target)), piece);
          }
          break;
      }
      if (!formatted) return false;
      if (out.append(piece) != kResultOk) return outOfMemory();
    }
    return ok();
  }

  bool emitTable(const Block& block) {
    Held<ITextTable> table(formatter_->createTable());
    if (!table) return outOfMemory();
    int32_t rows = static_cast<int32_t>(block.rows.size());
    int32_t columns = rows > 0 ? static_cast<int32_t>(block.rows[0].size()) : 0;
    if (!done(table->setSize(rows, columns))) return false;
    DocumentElement caption(kElementText, str(block.text));
    if (!done(table->setCaption(&caption))) return false;
    for (int32_t r = 0; r < rows; ++r) {
      for (int32_t c = 0; c < columns; ++c) {
        DocumentElement cell(kElementText, String(), false);
        if (!inlineMarkup(block.rows[r][c], cell.text)) return false;
        if (!done(table->getRow(r)->getCell(c)->setContent(&cell))) return false;
      }
    }
    return emit(DocumentElement(table.get()));
  }

  bool emitBody(const std::vector<Block>& body, int32_t depth) {
    for (const Block& block : body) {
      if (!emitBlock(block, depth)) return false;
    }
    return ok();
  }
  // The blocks HTML and DocBook write alike; the others (sections, rules,
  // code) through emitOwnBlock.
  virtual bool emitBlock(const Block& block, int32_t depth) {
    switch (block.kind) {
      case Block::Kind::kHeading:
        return emitHeading(block.text, block.number);
      case Block::Kind::kParagraph:
        return emitParagraph(block);
      case Block::Kind::kAnchor:
        return emitAnchor(block);
      case Block::Kind::kList:
        return emitList(block, itemParagraphs_);
      case Block::Kind::kTable:
        return emitTable(block);
      default:
        return emitOwnBlock(block, depth);
    }
  }
  virtual bool emitOwnBlock(const Block& block, int32_t depth) = 0;

  template <class T>
  bool open(Held<T>& holder, IStream* stream, TextEncoding encoding) {
    if (!openWriter(holder, stream, encoding)) return false;
    writer_ = holder.get();
    return true;
  }
  // Takes the writer's formatter (one reference); null: out of memory.
  bool useFormatter(IDocumentFormatter* formatter) {
    formatter_.reset(formatter);
    return formatter_ ? ok() : outOfMemory();
  }

  // The elements HTML and DocBook write alike.
  bool emitParagraph(const Block& block) {
    String markup;
    return inlineMarkup(block.content, markup) && emit(DocumentElement(kElementParagraph, markup, false));
  }
  bool emitAnchor(const Block& block) { return emit(DocumentElement(kElementAnchor, String(), true, str(block.text))); }
  // With `itemParagraphs`, each item's text is a paragraph (DocBook's list
  // items hold paragraphs, not bare text).
  bool emitList(const Block& block, bool itemParagraphs) {
    if (!emit(DocumentElement(kElementListBegin, String(), true, block.number))) return false;
    for (const Inlines& item : block.items) {
      String markup, paragraph;
      if (!inlineMarkup(item, markup)) return false;
      if (itemParagraphs && !format(DocumentElement(kElementParagraph, markup, false), paragraph)) return false;
      if (!emit(DocumentElement(kElementListItem, itemParagraphs ? paragraph : markup, false))) return false;
    }
    return emit(DocumentElement(kElementListEnd, String(), true, block.number));
  }

  Format format_;
  bool itemParagraphs_ = false;      // list items hold paragraphs (DocBook)
  IMarkupWriter* writer_ = nullptr;  // borrowed from the subclass's hold
  Held<IDocumentFormatter> formatter_;
};

// An HTML 4.01 page: the head with the title, an h1 with it, then the
// body; sections become headings one level below their parent's.
// Thread safety: one thread.
class HtmlRenderer final : public ModelRenderer {
 public:
  HtmlRenderer() : ModelRenderer(Format::kHtml) {}

  bool write(const Document& document, IStream* stream, const EncodingName& encoding) override {
    if (!open(html_, stream, encoding.encoding) || !useFormatter(html_->createFormatter())) return false;
    String html = str("html"), body = str("body");
    if (!ok() || !done(html_->startElement(html, nullptr, false)) || !done(html_->writeHead(str(document.title))) ||
        !done(html_->startElement(body, nullptr, false)))
      return false;
    if (!document.title.empty() && !emitHeading(document.title, 1)) return false;
    if (!emitBody(document.body, 1)) return false;
    if (!done(html_->endElement(body)) || !done(html_->endElement(html))) return false;
    return done(html_->close());
  }

 private:
  bool emitOwnBlock(const Block& block, int32_t depth) override {
    switch (block.kind) {
      case Block::Kind::kSection:
        return emitHeading(block.text, depth + 1) && emitBody(block.body, depth + 1);
      case Block::Kind::kRule:
        return emit(DocumentElement(kElementRule));
      case Block::Kind::kCode: {
        // HTML's formatter has no listing: a pre element of escaped text,
        // its lines kept as lines.
        std::u16string text;
        size_t start = 0;
        while (start <= block.text.size()) {
          size_t end = block.text.find(u'\n', start);
          if (end == std::u16string::npos) end = block.text.size();
          String line;
          if (!done(html_->escape(line, str(block.text.substr(start, end - start))))) return false;
          if (start > 0) text += u'\n';
          text += line.text() ? line.text() : u"";
          start = end + 1;
        }
        return emitMarkup("<pre>") && emitMarkup(str(text)) && emitMarkup("</pre>\n");
      }
      default:
        return false;  // the others are ModelRenderer's
    }
  }

  Held<IHtmlWriter> html_;
};

// A DocBook book: its title, a preface for the text before the first
// section, chapters for the top-level sections and sections inside them.
// Thread safety: one thread.
class DocBookRenderer final : public ModelRenderer {
 public:
  DocBookRenderer() : ModelRenderer(Format::kDocBook) { itemParagraphs_ = true; }

  bool write(const Document& document, IStream* stream, const EncodingName& encoding) override {
    if (!open(docbook_, stream, encoding.encoding) || !useFormatter(docbook_->getFormatter())) return false;
    String book = str("book");
    if (!ok() || !done(docbook_->startElement(book, nullptr, false))) return false;
    DocumentElement title(kElementTitle, str(document.title));
    if (!document.title.empty() && !emit(title)) return false;
    // Text before the first chapter goes into a preface, the one division
    // a book holds besides chapters here.
    size_t leading = 0;
    while (leading < document.body.size() && document.body[leading].kind != Block::Kind::kSection) ++leading;
    if (leading > 0) {
      if (!startSection("preface", document.title)) return false;
      for (size_t i = 0; i < leading; ++i) {
        if (!emitBlock(document.body[i], 1)) return false;
      }
      if (!done(docbook_->endSection("preface"))) return false;
    }
    for (size_t i = leading; i < document.body.size(); ++i) {
      if (!emitBlock(document.body[i], 0)) return false;
    }
    if (!done(docbook_->endElement(book))) return false;
    return done(docbook_->close());
  }

 private:
  // The division and its title (an empty title element when there is no
  // text: divisions need one).
  bool startSection(const char* name, const std::u16string& title) {
    DocumentElement heading(kElementTitle, str(title));
    if (!done(docbook_->startSection(name, &heading))) return false;
    return !title.empty() || emit(DocumentElement(kElementTitle, str(title)));
  }

  bool emitOwnBlock(const Block& block, int32_t depth) override {
    switch (block.kind) {
      case Block::Kind::kSection: {
        const char* name = depth == 0 ? "chapter" : "section";
        return startSection(name, block.text) && emitBody(block.body, depth + 1) && done(docbook_->endSection(name));
      }
      case Block::Kind::kCode:
        return emit(DocumentElement(kElementCodeListing, str(block.text)));
      default:
        return fault("docbook cannot render a rule");  // refused by FormatCheck before
    }
  }

  Held<IDocBookWriter> docbook_;
};

// An RTF document: bold headings for the title and the sections, text
// paragraphs, numbered or bulleted items, tables.
// Thread safety: one thread.
class RtfRenderer final : public ModelRenderer {
 public:
  RtfRenderer() : ModelRenderer(Format::kRtf) {}

  bool write(const Document& document, IStream* stream, const EncodingName&) override {
    if (!open(rtf_, stream, kEncodingAscii) || !useFormatter(rtf_->createFormatter())) return false;
    if (!document.title.empty() && !emitHeading(document.title, 1)) return false;
    if (!emitBody(document.body, 1)) return false;
    return done(rtf_->close());
  }

 private:
  // RTF's formatter has no paragraphs, lists or anchors: text and "\par".
  bool emitBlock(const Block& block, int32_t depth) override {
    String markup;
    switch (block.kind) {
      case Block::Kind::kParagraph:
        return inlineMarkup(block.content, markup) && emitMarkup(markup) && emitMarkup("\\par\n");
      case Block::Kind::kAnchor:
        return true;  // a jump target has no text
      case Block::Kind::kList:
        for (size_t i = 0; i < block.items.size(); ++i) {
          // The number or a bullet (U+2022), a tab, the item.
          std::string mark = block.number == 0 ? std::to_string(i + 1) + "." : "\\u8226?";
          if (!emitMarkup(mark.c_str()) || !emitMarkup("\\tab ") || !inlineMarkup(block.items[i], markup) ||
              !emitMarkup(markup) || !emitMarkup("\\par\n"))
            return false;
        }
        return true;
      default:
        return ModelRenderer::emitBlock(block, depth);
    }
  }

  bool emitOwnBlock(const Block& block, int32_t depth) override {
    switch (block.kind) {
      case Block::Kind::kSection:
        return emitHeading(block.text, depth + 1) && emitBody(block.body, depth + 1);
      case Block::Kind::kCode:
        return emit(DocumentElement(kElementText, str(block.text))) && emitMarkup("\\par\n");
      default:
        return fault("rtf cannot render a rule");  // refused by FormatCheck before
    }
  }

  Held<IRtfWriter> rtf_;
};

// Plain text: the text of every element, laid out in lines.
// Thread safety: one thread.
class TextRenderer final : public Renderer {
 public:
  bool write(const Document& document, IStream* stream, const EncodingName& encoding) override {
    if (!openWriter(writer_, stream, encoding.encoding)) return false;
    if (!document.title.empty() && !(line(document.title) && underline(document.title, u'=') && line(u"")))
      return false;
    for (const Block& block : document.body) {
      if (!emitBlock(block, 1)) return false;
    }
    return done(writer_->close());
  }

 private:
  bool line(const std::u16string& text) { return ok() && done(writer_->writeLine(str(text))); }
  bool underline(const std::u16string& text, char16_t mark) {
    size_t characters = 0;
    for (char16_t unit : text) characters += unit < 0xDC00 || unit > 0xDFFF;
    return line(std::u16string(characters, mark));
  }
  static std::u16string plain(const Inlines& inlines) {
    std::u16string out;
    for (const Inline& item : inlines) {
      switch (item.kind) {
        case Inline::Kind::kBreak:
          out += u'\n';
          break;
        case Inline::Kind::kUrlLink:
          out += item.text + u" <" + item.target + u">";
          break;
        default:
          out += item.text;
      }
    }
    return out;
  }

  bool emitBlock(const Block& block, int32_t depth) {
    switch (block.kind) {
      case Block::Kind::kSection:
        if (!line(block.text) || !underline(block.text, depth == 1 ? u'-' : u'~') || !line(u"")) return false;
        for (const Block& inner : block.body) {
          if (!emitBlock(inner, depth + 1)) return false;
        }
        return true;
      case Block::Kind::kHeading:
        return line(block.text) && line(u"");
      case Block::Kind::kParagraph:
        return line(plain(block.content)) && line(u"");
      case Block::Kind::kAnchor:
        return true;  // a jump target has no text
      case Block::Kind::kList:
        for (size_t i = 0; i < block.items.size(); ++i) {
          std::string mark = block.number == 0 ? std::to_string(i + 1) + ". " : "* ";
          if (!line(std::u16string(mark.begin(), mark.end()) + plain(block.items[i]))) return false;
        }
        return line(u"");
      case Block::Kind::kTable:
        if (!block.text.empty() && !line(block.text)) return false;
        for (const auto& row : block.rows) {
          std::u16string text;
          for (size_t c = 0; c < row.size(); ++c) text += (c ? u" | " : u"") + plain(row[c]);
          if (!line(text)) return false;
        }
        return line(u"");
      case Block::Kind::kRule:
        return line(std::u16string(40, u'-')) && line(u"");
      case Block::Kind::kCode: {
        size_t start = 0;
        while (start <= block.text.size()) {
          size_t end = block.text.find(u'\n', start);
          if (end == std::u16string::npos) end = block.text.size();
          if (!line(u"    " + block.text.substr(start, end - start))) return false;
          start = end + 1;
        }
        return line(u"");
      }
    }
    return false;
  }

  Held<ITextWriter> writer_;
};

// XML: the description itself as an XML document, elements named after
// the description's types.
// Thread safety: one thread.
class XmlRenderer final : public Renderer {
 public:
  bool write(const Document& document, IStream* stream, const EncodingName& encoding) override {
    highest_ = encoding.highest;
    if (!openWriter(xml_, stream, encoding.encoding)) return false;
    if (!start("document")) return false;
    if (!document.title.empty() && !done(xml_->writeElement(str("title"), str(document.title)))) return false;
    if (!body(document.body)) return false;
    if (!end("document")) return false;
    return done(xml_->close());
  }

 private:
  bool start(const char* name, IStringDictionary* attributes = nullptr, bool empty = false) {
    return ok() && done(xml_->startElement(str(name), attributes, empty));
  }
  bool end(const char* name) { return ok() && done(xml_->endElement(str(name))); }
  // A start tag with one attribute.
  bool start(const char* name, const char* key, const std::u16string& value, bool empty) {
    Held<IStringDictionary> attributes(CreateStringDictionary());
    if (!attributes) return outOfMemory();
    attributes->appendEntry(str(key), str(value));
    if (attributes->countEntries() != 1) return outOfMemory();
    return start(name, attributes.get(), empty);
  }
  std::u16string escaped(const std::u16string& text) {
    String out;
    if (!done(xml_->escape(out, str(text)))) return {};
    return out.text() ? out.text() : u"";
  }
  // One line of markup built here, indented like the writer's own tags.
  bool rawLine(const std::u16string& markup) {
    int32_t depth = xml_->getDepth();
    std::u16string line(depth > 0 ? static_cast<size_t>(depth) : 0, u'\t');
    line += referencesBeyond(markup, highest_);
    return ok() && done(xml_->writeText(str(line), true));
  }
  std::u16string inlines(const Inlines& pieces) {
    std::u16string out;
    for (const Inline& item : pieces) {
      switch (item.kind) {
        case Inline::Kind::kText:
          out += escaped(item.text);
          break;
        case Inline::Kind::kStyled: {
          std::u16string style;
          if (item.style & kStyleBold) style += u"bold";
          if (item.style & kStyleItalic) style += style.empty() ? u"italic" : u" italic";
          if (item.style & kStyleUnderline) style += style.empty() ? u"underline" : u" underline";
          out += u"<styled style=\"" + style + u"\">" + escaped(item.text) + u"</styled>";
          break;
        }
        case Inline::Kind::kUrlLink:
        case Inline::Kind::kAnchorLink:
          out += (item.kind == Inline::Kind::kUrlLink ? u"<link url=\"" : u"<link anchor=\"") + escaped(item.target) +
                 u"\">" + escaped(item.text) + u"</link>";
          break;
        case Inline::Kind::kBreak:
          out += u"<break/>";
          break;
      }
    }
    return out;
  }

  bool body(const std::vector<Block>& blocks) {
    for (const Block& block : blocks) {
      if (!emitBlock(block)) return false;
    }
    return ok();
  }

  bool emitBlock(const Block& block) {
    switch (block.kind) {
      case Block::Kind::kSection:
        return start("section") && done(xml_->writeElement(str("title"), str(block.text))) && body(block.body) &&
               end("section");
      case Block::Kind::kHeading: {
        std::string level = std::to_string(block.number);
        return rawLine(u"<heading level=\"" + std::u16string(level.begin(), level.end()) + u"\">" +
                       escaped(block.text) + u"</heading>");
      }
      case Block::Kind::kParagraph:
        return rawLine(u"<paragraph>" + inlines(block.content) + u"</paragraph>");
      case Block::Kind::kAnchor:
        return start("anchor", "name", block.text, true);
      case Block::Kind::kList:
        if (!start("list", "kind", block.number == 0 ? u"numbered" : u"bulleted", false)) return false;
        for (const Inlines& item : block.items) {
          if (!rawLine(u"<item>" + inlines(item) + u"</item>")) return false;
        }
        return end("list");
      case Block::Kind::kTable:
        if (block.text.empty() ? !start("table") : !start("table", "caption", block.text, false)) return false;
        for (const auto& row : block.rows) {
          if (!start("row")) return false;
          for (const Inlines& cell : row) {
            if (!rawLine(u"<cell>" + inlines(cell) + u"</cell>")) return false;
          }
          if (!end("row")) return false;
        }
        return end("table");
      case Block::Kind::kRule:
        return start("rule", nullptr, true);
      case Block::Kind::kCode:
        return done(xml_->writeElement(str("code"), str(block.text)));
    }
    return false;
  }

  Held<IXmlWriter> xml_;
  uint32_t highest_ = 0x10FFFF;
};

std::unique_ptr<Renderer> makeRenderer(Format format) {
  switch (format) {
    case Format::kText:
      return std::make_unique<TextRenderer>();
    case Format::kXml:
      return std::make_unique<XmlRenderer>();
    case Format::kHtml:
      return std::make_unique<HtmlRenderer>();
    case Format::kDocBook:
      return std::make_unique<DocBookRenderer>();
    case Format::kRtf:
      return std::make_unique<RtfRenderer>();
  }
  return nullptr;
}

int runRender(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"--bom"}, {"--format", "--encoding"});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 1) return usageError("expected at most one FILE");
  if (!parsed.has("--format")) return usageError("--format is required");
  std::string_view formatName = parsed.value("--format", "");
  const FormatName* format = nullptr;
  for (const FormatName& entry : kFormats) {
    if (formatName == entry.name) format = &entry;
  }
  if (!format) return usageError("unknown format '" + std::string(formatName) + "'");
  std::string_view encodingName = parsed.value("--encoding", "utf8");
  const EncodingName* encoding = nullptr;
  for (const EncodingName& entry : kEncodings) {
    if (encodingName == entry.name) encoding = &entry;
  }
  if (!encoding) return usageError("unknown encoding '" + std::string(encodingName) + "'");

  InputFile input;
  if (!input.open(parsed.operands.empty() ? "-" : parsed.operands[0])) return kExitFailure;
  Held<DescriptionInput> in(new DescriptionInput);
  if (!in->load(input.file())) return fail(input.label() + ": read error");
  auto* builder = new TreeBuilder;
  tresult parsedJson = JsonParse(in.get(), builder);
  Held<TreeBuilder> tree(builder);
  if (parsedJson != kResultOk) return fail(input.label() + ": not a valid JSON document: " + in->whereReadingStopped());
  if (!tree->complete()) return fail(input.label() + ": not a valid JSON document");

  Document document;
  DocumentReader reader;
  if (!reader.read(tree->root(), document)) return fail(input.label() + ": " + reader.error());
  FormatCheck check(format->format, *encoding);
  if (!check.check(document)) return fail(input.label() + ": " + check.error());

  // The output, gathered in memory until the writer has closed cleanly.
  Held<OwnedMemoryStream> output(new OwnedMemoryStream);
  std::unique_ptr<Renderer> renderer = makeRenderer(format->format);
  if (!renderer->write(document, output.get(), *encoding)) return fail(renderer->error());
  renderer.reset();  // the writer's last reference: everything has reached the buffer
  // The writers mark UTF-8 too; like the other filters, render leaves the
  // mark out of UTF-8 unless asked (UTF-16 keeps its byte order mark).
  std::string_view bytes = output->text();
  if (encoding->encoding == kEncodingUtf8 && !parsed.has("--bom") && bytes.substr(0, 3) == "\xEF\xBB\xBF")
    bytes.remove_prefix(3);
  if (!writeOut(bytes)) return fail("cannot write standard output");
  return kExitOk;
}

}  // namespace
}  // namespace tool
