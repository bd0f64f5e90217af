// RtfEscaper: text for an RTF document. RTF output is 7-bit ASCII, so every
// unit above 127 becomes a Unicode control word; RTF's own special
// characters get a backslash, and line breaks and tabs become the control
// words that keep them (a raw line end is only a delimiter in RTF).
#ifndef RYXTEXT_WRITERS_RTF_ESCAPER_H_
#define RYXTEXT_WRITERS_RTF_ESCAPER_H_

#include "escaping/line_builder.h"
#include "escaping/text_escaper.h"

namespace ryx {

// escape, unit by unit:
//   above 127         "\u", the unsigned 16-bit value in decimal, "?" (each
//                     surrogate half on its own)
//   "\", "{", "}"     a backslash before it
//   LF, CR, CR LF     "\line " (one per line end)
//   tab               "\tab "
//   anything else     copied
// unescape gives the text unchanged.
// Thread safety: no state; any thread, concurrently.
class RtfEscaper final : public TextEscaper {
 public:
  // A new escaper with one reference; null when out of memory.
  static RtfEscaper* create() { return new (std::nothrow) RtfEscaper; }

  tresult escape(String& out, const String& text) override;
  tresult escapeToCString(CString& out, const String& text) override;
  tresult unescape(String& out, const String& text) override;

  // Appends what escape gives to `line` (which records a refused block).
  static void appendEscaped(LineBuilder& line, const String& text);

 private:
  RtfEscaper() = default;
  ~RtfEscaper() override = default;
};

}  // namespace ryx

#endif  // RYXTEXT_WRITERS_RTF_ESCAPER_H_
