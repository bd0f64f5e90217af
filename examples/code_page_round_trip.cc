// A string round trip through a code page: UTF-8 text into a String, out
// as Windows code page 1252 bytes, and back in from those bytes.
#include <ryxtext/ryxtext.h>

#include <cstdio>
#include <cstring>

int main() {
  // "Grüße, 5 €" in UTF-8.
  const char utf8[] =
      "Gr\xC3\xBC\xC3\x9F"
      "e, 5 \xE2\x82\xAC";
  String text;
  if (text.appendCString(kEncodingUtf8, utf8) != kResultOk) return 1;

  // toCString writes the text and a NUL; 1252 needs one byte per character.
  char ansi[32];
  if (text->toCString(kEncodingAnsi, ansi, sizeof ansi) != kResultOk) return 1;
  std::printf("%d characters, %zu bytes in code page 1252:", text.length(), std::strlen(ansi));
  for (const char* p = ansi; *p; ++p) std::printf(" %02X", static_cast<unsigned char>(*p));
  std::printf("\n");

  // Back from the code page: the same characters.
  String back;
  if (back.appendCString(kEncodingAnsi, ansi) != kResultOk) return 1;
  bool same = back.length() == text.length() &&
              std::memcmp(back.text(), text.text(), sizeof(char16_t) * static_cast<size_t>(text.length())) == 0;
  std::printf("round trip: %s\n", same ? "same text" : "DIFFERENT");

  // A character the page lacks becomes "?" (the tool's transcode refuses it
  // unless --replace says otherwise).
  String greek;
  char lacking[8];
  if (greek.appendCString(kEncodingUtf8, "\xCE\xA9") != kResultOk ||
      greek->toCString(kEncodingAnsi, lacking, sizeof lacking) != kResultOk)
    return 1;
  std::printf("U+03A9 in code page 1252: \"%s\"\n", lacking);
  return same && std::strcmp(lacking, "?") == 0 ? 0 : 1;
}
