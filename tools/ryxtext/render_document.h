// The document of ryxtext render: a description as checked, and the
// description reader that turns the JSON tree into one, naming every fault
// by the path of its element ("/body/2/rows/1").
#ifndef RYXTEXT_TOOL_RENDER_DOCUMENT_H_
#define RYXTEXT_TOOL_RENDER_DOCUMENT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "render_json_tree.h"

namespace tool {
namespace render {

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

// Turns the tree into `document`; false with `error` set ("PATH: what is
// wrong") at the first fault.
bool readDocument(const Json& root, Document& document, std::string& error);

}  // namespace render
}  // namespace tool

#endif  // RYXTEXT_TOOL_RENDER_DOCUMENT_H_
