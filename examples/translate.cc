// Loads a GNU MO catalog into a translation table and translates with a
// context and a variable, through the installed headers and library only.
//
//   translate [CATALOG]   (default: the greetings.mo built beside it)
#include <ryxtext/ryxtext.h>
#include <ryxtext/streams.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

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
  // The table reads a catalog through a seekable IStream: a file stream
  // (ryxtext/streams.h) that closes the file when its last reference goes.
  FileStream* stream = FileStream::open(path, "rb");
  if (!stream) {
    std::fprintf(stderr, "translate: cannot open %s\n", path);
    return 1;
  }
  ITranslationTable* table = CreateTranslationTable();
  if (!table) {
    stream->release();
    return 1;
  }

  // Variables first: they are expanded as the catalog is loaded.
  CString name("APP");
  String value;
  value.assign(u"ryxtext");
  table->setVariable(&name, &value);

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
