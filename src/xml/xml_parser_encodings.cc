#include "xml/xml_parser_encodings.h"

#include <string.h>

#include "codecs/utf16.h"
#include "platform/code_page.h"

namespace ryx {
namespace {

// The names a declaration may give each encoding: IANA's names and aliases
// with the spellings other XML processors accept. Searched in order,
// without case.
struct EncodingName {
  const char* name;
  uint32_t codePage;
};
constexpr EncodingName kNames[] = {
    {"UTF8", platform::kCodePageUtf8},
    {"UTF_8", platform::kCodePageUtf8},
    {"latin1", platform::kCodePageLatin1},
    {"latin-1", platform::kCodePageLatin1},
    {"l1", platform::kCodePageLatin1},
    {"ISO8859-1", platform::kCodePageLatin1},
    {"ISO_8859-1", platform::kCodePageLatin1},
    {"ISO8859_1", platform::kCodePageLatin1},
    {"ISO_8859_1", platform::kCodePageLatin1},
    {"ISO-8859-1:1987", platform::kCodePageLatin1},
    {"ISO_8859-1:1987", platform::kCodePageLatin1},
    {"iso-ir-100", platform::kCodePageLatin1},
    {"IBM819", platform::kCodePageLatin1},
    {"CP819", platform::kCodePageLatin1},
    {"csISOLatin1", platform::kCodePageLatin1},
    {"ASCII", platform::kCodePageAscii},
    {"US_ASCII", platform::kCodePageAscii},
    {"ANSI_X3.4-1968", platform::kCodePageAscii},
    {"ANSI_X3.4-1986", platform::kCodePageAscii},
    {"ISO646-US", platform::kCodePageAscii},
    {"ISO_646.irv:1991", platform::kCodePageAscii},
    {"us", platform::kCodePageAscii},
    {"IBM367", platform::kCodePageAscii},
    {"cp367", platform::kCodePageAscii},
    {"csASCII", platform::kCodePageAscii},
    {"iso-ir-6", platform::kCodePageAscii},
    {"windows-1252", platform::kCodePageWindowsLatin1},
    {"cp1252", platform::kCodePageWindowsLatin1},
    {"x-cp1252", platform::kCodePageWindowsLatin1},
    {"cswindows1252", platform::kCodePageWindowsLatin1},
    {"IBM437", platform::kCodePageDos},
    {"cp437", platform::kCodePageDos},
    {"437", platform::kCodePageDos},
    {"ibm-437", platform::kCodePageDos},
    {"csPC8CodePage437", platform::kCodePageDos},
    {"macintosh", platform::kCodePageMacRoman},
    {"mac", platform::kCodePageMacRoman},
    {"MacRoman", platform::kCodePageMacRoman},
    {"mac-roman", platform::kCodePageMacRoman},
    {"x-mac-roman", platform::kCodePageMacRoman},
    {"csMacintosh", platform::kCodePageMacRoman},
    {"Shift_JIS", platform::kCodePageShiftJis},
    {"Shift-JIS", platform::kCodePageShiftJis},
    {"SJIS", platform::kCodePageShiftJis},
    {"MS_Kanji", platform::kCodePageShiftJis},
    {"csShiftJIS", platform::kCodePageShiftJis},
    {"windows-31j", platform::kCodePageShiftJis},
    {"csWindows31J", platform::kCodePageShiftJis},
    {"cp932", platform::kCodePageShiftJis},
    {"ms932", platform::kCodePageShiftJis},
    {"x-sjis", platform::kCodePageShiftJis},
};

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `length` bytes at `text` spell `name`, without case.
bool sameName(const char* text, int32_t length, const char* name) {
  int32_t i = 0;
  for (; i < length && name[i]; ++i) {
    if (lowered(text[i]) != lowered(name[i])) return false;
  }
  return i == length && name[i] == 0;
}

// The code page of a declared name; 0 when the table has none.
uint32_t codePageNamed(const char* text, int32_t length) {
  for (const EncodingName& entry : kNames) {
    if (sameName(text, length, entry.name)) return entry.codePage;
  }
  return 0;
}

// Shift_JIS (Windows code page 932): the bytes that lead a two-byte
// character; every other byte is a character of its own.
bool isShiftJisLead(unsigned byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// One character of a code page as Expat's table wants it: -1 for a byte
// sequence the page leaves undefined and for what is not a single UTF-16
// unit. Undefined is what the converter gives as U+FFFD, and also a C1
// control outside ISO-8859-1: no other page has one, and the converter
// passes the five bytes windows-1252 leaves out (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) through as U+0081..., where iconv, and with it xmllint, refuses
// them.
int characterOf(uint32_t codePage, const char* bytes, int32_t length) {
  char16_t units[2];
  int32_t count = platform::multiByteToWide(codePage, bytes, length, units, 2);
  if (count != 1) return -1;
  char16_t unit = units[0];
  if (unit == 0xFFFD || utf16::isSurrogate(unit)) return -1;
  if (unit >= 0x80 && unit <= 0x9F && codePage != platform::kCodePageLatin1) return -1;
  return unit;
}

// Expat's convert callback for the two-byte characters of Shift_JIS; `s`
// points at the lead byte.
int convertShiftJis(void*, const char* s) { return characterOf(platform::kCodePageShiftJis, s, 2); }

}  // namespace

int fillXmlEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  if (!name || !info) return XML_STATUS_ERROR;
  uint32_t codePage = codePageNamed(name, static_cast<int32_t>(strlen(name)));
  // UTF-8 needs characters beyond U+FFFF, which Expat does not take from a
  // handler: its aliases are read by Expat itself (expatNameForDeclaredAlias)
  // or not at all.
  if (codePage == 0 || codePage == platform::kCodePageUtf8) return XML_STATUS_ERROR;
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  // Every page is ASCII below 0x80, as Expat requires of such a table.
  for (int byte = 0; byte < 0x80; ++byte) info->map[byte] = byte;
  for (int byte = 0x80; byte < 0x100; ++byte) {
    if (codePage == platform::kCodePageShiftJis && isShiftJisLead(static_cast<unsigned>(byte))) {
      info->map[byte] = -2;
      continue;
    }
    if (codePage == platform::kCodePageAscii) {
      info->map[byte] = -1;
      continue;
    }
    const char one = static_cast<char>(byte);
    info->map[byte] = characterOf(codePage, &one, 1);
  }
  if (codePage == platform::kCodePageShiftJis) info->convert = convertShiftJis;
  return XML_STATUS_OK;
}

XmlByteForm byteFormOfEncoding(const char* name) {
  if (!name) return XmlByteForm::kUtf8;
  int32_t length = static_cast<int32_t>(strlen(name));
  if (sameName(name, length, "UTF-8")) return XmlByteForm::kUtf8;
  if (sameName(name, length, "ISO-8859-1") || sameName(name, length, "US-ASCII")) return XmlByteForm::kSingleByte;
  switch (codePageNamed(name, length)) {
    case platform::kCodePageUtf8:
      return XmlByteForm::kUtf8;
    case platform::kCodePageShiftJis:
      return XmlByteForm::kShiftJis;
    case 0:
      return XmlByteForm::kOther;
    default:
      return XmlByteForm::kSingleByte;
  }
}

const char* expatNameForDeclaredAlias(const char* block, int32_t size) {
  int32_t at = 0;
  if (size >= 3 && static_cast<unsigned char>(block[0]) == 0xEF && static_cast<unsigned char>(block[1]) == 0xBB &&
      static_cast<unsigned char>(block[2]) == 0xBF)
    at = 3;
  if (size - at < 6 || memcmp(block + at, "<?xml", 5) != 0) return nullptr;
  at += 5;
  char next = block[at];
  if (next != ' ' && next != '\t' && next != '\r' && next != '\n') return nullptr;
  // The declaration ends at the first "?>"; "encoding" is its second
  // pseudo-attribute (only the version may come before it).
  int32_t end = at;
  while (end + 1 < size && !(block[end] == '?' && block[end + 1] == '>')) ++end;
  if (end + 1 >= size) return nullptr;
  const char* found = nullptr;
  for (int32_t i = at; i + 8 <= end; ++i) {
    if (memcmp(block + i, "encoding", 8) == 0) {
      found = block + i + 8;
      break;
    }
  }
  if (!found) return nullptr;
  const char* stop = block + end;
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (found < stop && isSpace(*found)) ++found;
  if (found == stop || *found != '=') return nullptr;
  ++found;
  while (found < stop && isSpace(*found)) ++found;
  if (found == stop || (*found != '"' && *found != '\'')) return nullptr;
  char quote = *found++;
  const char* nameEnd = found;
  while (nameEnd < stop && *nameEnd != quote) ++nameEnd;
  if (nameEnd == stop) return nullptr;
  switch (codePageNamed(found, static_cast<int32_t>(nameEnd - found))) {
    case platform::kCodePageUtf8:
      return "UTF-8";
    case platform::kCodePageLatin1:
      return "ISO-8859-1";
    case platform::kCodePageAscii:
      return "US-ASCII";
    default:
      return nullptr;
  }
}

}  // namespace ryx
