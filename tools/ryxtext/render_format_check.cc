#include "render_format_check.h"

#include <set>

#include "unicode.h"

namespace tool {
namespace render {
namespace {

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
      if (unicode::isSurrogate(c)) c = 0x10000;  // (part of) a character above U+FFFF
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

}  // namespace

bool checkFormat(const Document& document, Format format, const EncodingName& encoding, std::string& error) {
  FormatCheck check(format, encoding);
  if (check.check(document)) return true;
  error = check.error();
  return false;
}

}  // namespace render
}  // namespace tool
