// The JSON tree of ryxtext render: what the library's reader reported of a
// description, kept whole (descriptions are small), and the reading of it.
#ifndef RYXTEXT_TOOL_RENDER_JSON_TREE_H_
#define RYXTEXT_TOOL_RENDER_JSON_TREE_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tool {
namespace render {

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

// Reads the description in `file` whole and parses it into `root`. False
// with `error` set when it cannot: "read error", or "not a valid JSON
// document" followed, when the reader stopped on a byte, by ": line L,
// column C (byte offset B): unexpected ...".
bool readJsonTree(std::FILE* file, Json& root, std::string& error);

}  // namespace render
}  // namespace tool

#endif  // RYXTEXT_TOOL_RENDER_JSON_TREE_H_
