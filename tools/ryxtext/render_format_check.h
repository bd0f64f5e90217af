// The format checks of ryxtext render: the formats and encodings it
// writes, and what each format can hold, checked before anything is
// written.
#ifndef RYXTEXT_TOOL_RENDER_FORMAT_CHECK_H_
#define RYXTEXT_TOOL_RENDER_FORMAT_CHECK_H_

#include <ryxtext/encoding.h>

#include <cstdint>
#include <string>

#include "render_document.h"

namespace tool {
namespace render {

enum class Format { kText, kXml, kHtml, kDocBook, kRtf };

struct FormatName {
  const char* name;
  Format format;
};
constexpr FormatName kFormats[] = {{"text", Format::kText},
                                   {"xml", Format::kXml},
                                   {"html", Format::kHtml},
                                   {"docbook", Format::kDocBook},
                                   {"rtf", Format::kRtf}};

struct EncodingName {
  const char* name;
  TextEncoding encoding;
  uint32_t highest;  // the highest code point it holds
};
constexpr EncodingName kEncodings[] = {{"utf8", kEncodingUtf8, 0x10FFFF},
                                       {"utf16le", kEncodingUtf16LE, 0x10FFFF},
                                       {"utf16be", kEncodingUtf16BE, 0x10FFFF},
                                       {"latin1", kEncodingLatin1, 0xFF},
                                       {"ascii", kEncodingAscii, 0x7F}};

// Checks `document` against `format` written in `encoding`; false with
// `error` set ("PATH: what the format cannot hold") at the first fault.
bool checkFormat(const Document& document, Format format, const EncodingName& encoding, std::string& error);

}  // namespace render
}  // namespace tool

#endif  // RYXTEXT_TOOL_RENDER_FORMAT_CHECK_H_
