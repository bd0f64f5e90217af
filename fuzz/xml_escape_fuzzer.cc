// The XML escaper over any UTF-16 text (the input's bytes in pairs, little
// endian), through the XML writer's escaping slots.
// Invariants:
// - unescape of text without lone surrogates yields none (references make
//   only whole characters), and never more units than it was given;
// - escape leaves only XML characters and no markup character outside a
//   reference; unescape of it gives the text back without the characters
//   XML cannot hold; the text survives as an attribute value and as
//   element content through the parser;
// - escapeToCString gives printable ASCII, and unescape of it gives the
//   text back without its lone surrogates.
#include <ryxtext/caller_object.h>
#include <ryxtext/xml.h>

#include <string>

#include "fuzz_support.h"
#include "support/memory_stream.h"

namespace {

std::u16string textOf(const String& value) {
  return value.text() ? std::u16string(value.text(), static_cast<size_t>(value.length())) : std::u16string();
}

bool isXmlCharacter(uint32_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The text without lone surrogates, and (when `xmlOnly`) without every
// other character XML cannot hold.
std::u16string kept(const std::u16string& text, bool xmlOnly) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out += c;
      out += text[++i];
    } else if (!high && !(c >= 0xDC00 && c <= 0xDFFF) && (!xmlOnly || isXmlCharacter(c))) {
      out += c;
    }
  }
  return out;
}

void checkWhole(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      FUZZ_CHECK(i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF);
      ++i;
    } else {
      FUZZ_CHECK(!(c >= 0xDC00 && c <= 0xDFFF));
    }
  }
}

// The attribute value and the text of <a v="escaped">escaped</a>.
class Reader final : public CallerObject<IXmlHandler> {
 public:
  std::u16string attribute, text;
  tresult startElement(const String&, IStringDictionary* attributes) override {
    attribute = textOf(attributes->getValueAt(0));
    return kResultOk;
  }
  tresult endElement(const String&) override { return kResultOk; }
  tresult characterData(const char16_t* units, int32_t count) override {
    text.append(units, static_cast<size_t>(count));
    return kResultOk;
  }
  tresult processingInstruction(const String&, const String&) override { return kResultOk; }
  tresult startNamespace(const String&, const String&) override { return kResultOk; }
  tresult endNamespace(const String&) override { return kResultOk; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string units;
  for (size_t i = 0; i + 1 < size; i += 2) {
    char16_t unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (unit == 0) break;  // a String's text ends at its NUL
    units += unit;
  }
  String text;
  if (!units.empty()) FUZZ_CHECK(text.assign(units.c_str()) == kResultOk);
  IXmlWriter* writer = CreateXmlWriter();
  FUZZ_CHECK(writer);

  String plain;
  FUZZ_CHECK(writer->unescape(plain, text) == kResultOk);
  std::u16string unescaped = textOf(plain);
  if (kept(units, false) == units) checkWhole(unescaped);  // references make no lone half
  FUZZ_CHECK(unescaped.size() <= units.size());

  String escaped, back;
  FUZZ_CHECK(writer->escape(escaped, text) == kResultOk);
  std::u16string markup = textOf(escaped);
  for (size_t i = 0; i < markup.size(); ++i) {
    char16_t c = markup[i];
    FUZZ_CHECK(c != '<' && c != '>' && c != '"' && c != '\'');
    FUZZ_CHECK(isXmlCharacter(c) || (c >= 0xD800 && c <= 0xDFFF));
  }
  checkWhole(markup);
  FUZZ_CHECK(writer->unescape(back, escaped) == kResultOk);
  std::u16string xmlText = kept(units, true);
  FUZZ_CHECK(textOf(back) == xmlText);

  CString key;
  FUZZ_CHECK(writer->escapeToCString(key, text) == kResultOk);
  for (const char* at = key.text(); at && *at; ++at) FUZZ_CHECK(*at >= 0x20 && *at < 0x7F);
  String keyText, fromKey;
  if (!key.isEmpty()) FUZZ_CHECK(keyText.appendCString(kEncodingAscii, key.text()) == kResultOk);
  FUZZ_CHECK(writer->unescape(fromKey, keyText) == kResultOk);
  FUZZ_CHECK(textOf(fromKey) == kept(units, false));

  // Through the parser: as an attribute value and as content.
  std::u16string document = u"<a v=\"" + markup + u"\">" + markup + u"</a>";
  std::string bytes(reinterpret_cast<const char*>(document.data()), document.size() * 2);
  testing_support::MemoryStream* stream = testing_support::MemoryStream::create("\xFF\xFE" + bytes);
  IXmlParser* parser = CreateXmlParser(false);
  FUZZ_CHECK(parser);
  Reader reader;
  parser->setHandler(&reader);
  FUZZ_CHECK(parser->parse(stream) == kResultOk);
  FUZZ_CHECK(reader.attribute == xmlText);
  FUZZ_CHECK(reader.text == xmlText);
  parser->release();
  stream->release();
  writer->release();
  return 0;
}
