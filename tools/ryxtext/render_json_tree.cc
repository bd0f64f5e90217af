#include "render_json_tree.h"

#include <ryxtext/caller_object.h>
#include <ryxtext/json.h>

#include "held.h"
#include "text_operand.h"
#include "unicode.h"

namespace tool {
namespace render {

const Json* Json::member(const char16_t* name) const {
  for (const JsonMember& entry : members) {
    if (entry.name == name) return &entry.value;
  }
  return nullptr;
}

namespace {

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
      } else if (!unicode::isUtf8Continuation(c)) {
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

}  // namespace

bool readJsonTree(std::FILE* file, Json& root, std::string& error) {
  Held<DescriptionInput> in(new DescriptionInput);
  if (!in->load(file)) {
    error = "read error";
    return false;
  }
  auto* builder = new TreeBuilder;
  tresult parsedJson = JsonParse(in.get(), builder);
  Held<TreeBuilder> tree(builder);
  if (parsedJson != kResultOk) {
    error = "not a valid JSON document: " + in->whereReadingStopped();
    return false;
  }
  if (!tree->complete()) {
    error = "not a valid JSON document";
    return false;
  }
  root = tree->root();
  return true;
}

}  // namespace render
}  // namespace tool
