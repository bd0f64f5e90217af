// The description reader of ryxtext render (render_document.h).
#include <ryxtext/strings.h>
#include <ryxtext/writers.h>

#include <initializer_list>

#include "render_document.h"
#include "text_operand.h"

namespace tool {
namespace render {
namespace {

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

}  // namespace

bool readDocument(const Json& root, Document& document, std::string& error) {
  DocumentReader reader;
  if (reader.read(root, document)) return true;
  error = reader.error();
  return false;
}

}  // namespace render
}  // namespace tool
