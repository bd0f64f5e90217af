// Loads a GNU MO catalog into a translation table and translates with a
// context and a variable, through the installed headers and library only.
//
//   translate [CATALOG]   (default: the greetings.mo built beside it)
#include <ryxtext/caller_object.h>
#include <ryxtext/ryxtext.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The table reads a catalog through a seekable IStream: this one reads an
// open file, which it closes when its last reference goes.
class CatalogFile final : public CallerObject<IStream> {
 public:
  explicit CatalogFile(std::FILE* file) : file_(file) {}
  ~CatalogFile() { std::fclose(file_); }
  int32_t read(void* buffer, int32_t size) override {
    return size > 0 ? static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(size), file_)) : 0;
  }
  int32_t write(const void*, int32_t) override { return 0; }
  int64_t tell() override { return std::ftell(file_); }
  bool isSeekable() override { return true; }
  int64_t seek(int64_t position, int32_t mode) override {
    if (mode != 0 || std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) return -1;
    return std::ftell(file_);
  }

 private:
  std::FILE* file_;
};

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
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::fprintf(stderr, "translate: cannot open %s\n", path);
    return 1;
  }
  ITranslationTable* table = CreateTranslationTable();
  if (!table) {
    std::fclose(file);
    return 1;
  }

  // Variables first: they are expanded as the catalog is loaded.
  CString name("APP");
  String value;
  value.assign(u"ryxtext");
  table->setVariable(&name, &value);

  CatalogFile* stream = new CatalogFile(file);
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
