// Loads a GNU MO catalog into a translation table and translates with a
// context and a variable, through the installed headers and library only.
//
//   translate [CATALOG]   (default: the greetings.mo built beside it)
#include <ryxtext/caller_object.h>
#include <ryxtext/ryxtext.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The table reads a catalog through a seekable IStream; this one serves a
// file's bytes from memory.
class BytesStream final : public CallerObject<IStream> {
 public:
  explicit BytesStream(std::vector<char> bytes) : bytes_(std::move(bytes)) {}
  int32_t read(void* buffer, int32_t size) override {
    size_t n = size <= 0 || position_ >= bytes_.size() ? 0 : bytes_.size() - position_;
    if (n > static_cast<size_t>(size)) n = static_cast<size_t>(size);
    if (n) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<int32_t>(n);
  }
  int32_t write(const void*, int32_t) override { return 0; }
  int64_t tell() override { return static_cast<int64_t>(position_); }
  bool isSeekable() override { return true; }
  int64_t seek(int64_t position, int32_t mode) override {
    if (mode != 0 || position < 0) return -1;
    position_ = static_cast<size_t>(position) < bytes_.size() ? static_cast<size_t>(position) : bytes_.size();
    return static_cast<int64_t>(position_);
  }

 private:
  std::vector<char> bytes_;
  size_t position_ = 0;
};

bool readFile(const char* path, std::vector<char>& bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  char block[4096];
  for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.insert(bytes.end(), block, block + n);
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

// The string's text as UTF-8 (at most 3 bytes a UTF-16 unit, and the NUL).
std::string utf8(const String& text) {
  std::string out(static_cast<size_t>(text.length()) * 3 + 1, '\0');
  if (text->toCString(kEncodingUtf8, &out[0], static_cast<int32_t>(out.size())) != kResultOk) return {};
  out.resize(std::strlen(out.c_str()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : GREETINGS_CATALOG;
  std::vector<char> bytes;
  if (!readFile(path, bytes)) {
    std::fprintf(stderr, "translate: cannot read %s\n", path);
    return 1;
  }
  ITranslationTable* table = CreateTranslationTable();
  if (!table) return 1;

  // Variables first: they are expanded as the catalog is loaded.
  CString name("APP");
  String value;
  value.assign(u"ryxtext");
  table->setVariable(&name, &value);

  BytesStream* stream = new BytesStream(std::move(bytes));
  tresult loaded = table->load(stream, nullptr);
  stream->release();
  if (loaded != kResultOk) {
    std::fprintf(stderr, "translate: %s is not a usable catalog\n", path);
    table->release();
    return 1;
  }

  int status = 0;
  struct Case {
    const char* context;
    const char16_t* text;
    const char* expected;
  } cases[] = {
      {"Menu", u"Quit", "Quitter ryxtext"},
      {"Dialog", u"Quit", "Fermer la fen\xc3\xaatre de ryxtext"},
      // The text is looked up by its XML-escaped form ("&amp;").
      {"", u"Welcome & enjoy", "Bienvenue & bonne lecture"},
  };
  for (const Case& c : cases) {
    String text, out;
    text.assign(c.text);
    CString context(c.context);
    table->translate(&out, &context, &text);
    std::string result = utf8(out);
    std::printf("[%s] %s\n", c.context, result.c_str());
    if (result != c.expected) status = 1;
  }
  table->release();
  return status;
}
