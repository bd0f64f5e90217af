// XmlEscaper: the five XML special characters and tab, line feed and
// carriage return as references, the extended characters as their entity
// names, and the references read back.
#ifndef RYXTEXT_ESCAPING_XML_ESCAPER_H_
#define RYXTEXT_ESCAPING_XML_ESCAPER_H_

#include "escaping/line_builder.h"
#include "escaping/text_escaper.h"

namespace ryx {

// Options of an XmlEscaper, fixed at creation.
constexpr int32_t kXmlEscapeNumericExtended = 1;    // &#160; instead of &nbsp; (no declaration needed)
constexpr int32_t kXmlEscapeNumericApostrophe = 2;  // &#39; instead of &apos; (for HTML 4)

// The highest code point each output encoding holds, for escapeWithin.
constexpr uint32_t kHighestUnicode = 0x10FFFF;
// The most units escape writes for one unit: "&#65533;" for a unit above
// the output's highest ("&quot;" takes 6, "&trade;" 7, a pair's reference
// at most 10 for its 2 units); in UTF-8 also the most bytes, since the
// references are ASCII and a unit copied takes at most 3 (a pair 4).
constexpr int32_t kXmlEscapedUnitsPerUnit = 8;
// kHighestUnicode for the Unicode encodings, 0xFF for 'Lat1', 0x7F for
// every other (the text streamer writes them as ASCII).
uint32_t highestCodePointOf(TextEncoding encoding);

// What escapeIntoUtf8 wrote: the end of its bytes, and the UTF-16 units
// and the code points they stand for.
struct Utf8Escaped {
  uint8_t* end;
  int32_t units;
  int32_t codePoints;
};

// escape: NUL and the other units below 0x20 but tab, line feed and
// carriage return are dropped, as are U+FFFE, U+FFFF and unpaired
// surrogates, so the result holds only characters XML allows.
// Thread safety: no state; any thread, concurrently.
class XmlEscaper final : public TextEscaper {
 public:
  // A new escaper with one reference; null when out of memory.
  static XmlEscaper* create(int32_t options = 0);

  tresult escape(String& out, const String& text) override { return escapeWithin(out, text, kHighestUnicode); }
  tresult escapeToCString(CString& out, const String& text) override;
  tresult unescape(String& out, const String& text) override;

  // As escape, and every character above `highest` (a pair counts as one
  // character) becomes a decimal reference: for an output encoding that
  // cannot hold it.
  tresult escapeWithin(String& out, const String& text, uint32_t highest);

  // Appends what escapeWithin would give to `line` (which records a
  // refused block itself).
  void appendEscaped(LineBuilder& line, const String& text, uint32_t highest);
  // As appendEscaped for the `count` units of a String at `units` (the NUL
  // at units[count] ends the last run), counted by the caller.
  void appendEscapedUnits(LineBuilder& line, const char16_t* units, int32_t count, uint32_t highest);
  // As appendEscapedUnits into `out`, which has room for
  // kXmlEscapedUnitsPerUnit * count units; returns the end of what it wrote.
  char16_t* escapeInto(char16_t* out, const char16_t* units, int32_t count, uint32_t highest);
  // As escapeInto, in UTF-8 (the bytes of escapeInto's units) into `out`,
  // which has room for kXmlEscapedUnitsPerUnit * count bytes.
  Utf8Escaped escapeIntoUtf8(uint8_t* out, const char16_t* units, int32_t count, uint32_t highest);
  // As appendEscaped, taking every unit on its own instead of scanning
  // runs of plain ASCII: the path the scans are tested against.
  void appendEscapedUnitByUnit(LineBuilder& line, const String& text, uint32_t highest);

  int32_t options() const { return options_; }

 private:
  explicit XmlEscaper(int32_t options) : options_(options) {}
  ~XmlEscaper() override = default;

  int32_t options_;
};

}  // namespace ryx

#endif  // RYXTEXT_ESCAPING_XML_ESCAPER_H_
