// Structured data: a JSON document read into the caller's own structure
// through an IAttributeHandler, then converted to UBJSON by passing the
// handler of one writer (UBJsonWrite) to the other reader (JsonParse), and
// back to JSON the same way.
#include <ryxtext/ryxtext.h>
#include <ryxtext/streams.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The caller's own structure.
struct Book {
  std::string title;
  int64_t year = 0;
  double price = 0;
  std::vector<std::string> tags;
};

// UTF-16 text of a string object as UTF-8 (ASCII is enough here).
std::string ascii(const String& text) {
  std::string out;
  for (const char16_t* p = text.text(); p && *p; ++p) out += static_cast<char>(*p < 0x80 ? *p : '?');
  return out;
}

// Builds books from {"books": [{"title": ..., "year": ..., "price": ...,
// "tags": [...]}, ...]}: the handler follows where it is by the names of
// the containers it is in.
class BookReader final : public CallerObject<IAttributeHandler> {
 public:
  std::vector<Book> books;

  bool startObject(const String&) override {
    if (++depth_ == 2 && inBooks_) books.emplace_back();  // an element of "books"
    return true;
  }
  bool endObject(const String&) override {
    --depth_;
    return true;
  }
  bool startArray(const String& name) override {
    std::string which = ascii(name);
    if (depth_ == 1 && which == "books") inBooks_ = true;
    if (depth_ == 2 && which == "tags") inTags_ = true;
    return true;
  }
  bool endArray(const String&) override {
    if (inTags_) {
      inTags_ = false;
    } else {
      inBooks_ = false;
    }
    return true;
  }
  bool setValueCString(const char*, const Variant&) override { return true; }  // readers never call it
  bool setValue(const String& name, const Variant& value) override {
    if (!inBooks_ || books.empty()) return true;
    Book& book = books.back();
    std::string field = ascii(name);
    // The string object is the reader's: read it now (or retain it).
    if (inTags_ && value.kind() == kVariantString) book.tags.push_back(ascii(String(value.string)));
    if (field == "title" && value.kind() == kVariantString) book.title = ascii(String(value.string));
    if (field == "year" && value.kind() == kVariantInt) book.year = value.intValue;
    if (field == "price" && value.kind() == kVariantFloat) book.price = value.floatValue;
    return true;
  }

 private:
  int depth_ = 0;
  bool inBooks_ = false;
  bool inTags_ = false;
};

// Reads `input` with `parse` into the handler that `create` makes over a
// new stream; returns the bytes written, or false.
bool convert(tresult (*parse)(IStream*, IAttributeHandler*), IAttributeHandler* (*create)(IStream*, int32_t),
             int32_t flags, const std::string& input, std::string& output) {
  MemoryViewStream in(input);  // reads `input` in place
  OwnedMemoryStream out;       // collects what the writer writes
  IAttributeHandler* writer = create(&out, flags);
  if (!writer) return false;
  bool ok = parse(&in, writer) == kResultOk;
  writer->release();  // writes what is still buffered
  output = std::string(out.text());
  return ok;
}

}  // namespace

int main() {
  const std::string document =
      R"({"books": [{"title": "Structured Data", "year": 2014, "price": 39.5, "tags": ["json", "ubjson"]},)"
      R"( {"title": "Streams", "year": 1999, "price": 12.25, "tags": []}], "count": 2})";

  // 1. Into the caller's structure.
  MemoryViewStream in(document);
  BookReader* reader = new BookReader;
  if (JsonParse(&in, reader) != kResultOk) return 1;
  for (const Book& book : reader->books) {
    std::printf("%s (%lld), %.2f:", book.title.c_str(), static_cast<long long>(book.year), book.price);
    for (const std::string& tag : book.tags) std::printf(" %s", tag.c_str());
    std::printf("\n");
  }
  bool read = reader->books.size() == 2 && reader->books[0].tags.size() == 2 && reader->books[1].year == 1999;
  reader->release();

  // 2. JSON to UBJSON: the UBJSON writer's handler, passed to the JSON reader.
  std::string binary, back;
  if (!convert(JsonParse, UBJsonWrite, kJsonDoublePrecision, document, binary)) return 1;
  // 3. And back, compact: the JSON writer's handler, passed to the UBJSON reader.
  if (!convert(UBJsonParse, JsonStringify, kJsonCompact, binary, back)) return 1;
  std::printf("%zu bytes of JSON, %zu of UBJSON, back: %s\n", document.size(), binary.size(), back.c_str());
  return read && back.find("\"price\": 39.5") != std::string::npos ? 0 : 1;
}
