// The template language of appendFormat and scanFormat: literal units,
// "%%" for one "%", and numbered placeholders "%type(number[:width])".
#ifndef RYXTEXT_STRINGS_TEMPLATE_PARSER_H_
#define RYXTEXT_STRINGS_TEMPLATE_PARSER_H_

#include <stdint.h>

namespace ryx {

// Placeholder types, from the type word before "(".
constexpr int32_t kFormatAuto = -1;   // "" or any other word: the argument's own kind
constexpr int32_t kFormatInt = 0;     // "int", "i"
constexpr int32_t kFormatHex = 1;     // "hex", "x"
constexpr int32_t kFormatFloat = 2;   // "float", "f"
constexpr int32_t kFormatString = 3;  // "string", "s"

// One placeholder as the parser read it.
// Thread safety: a plain record of one parse.
struct Placeholder {
  int32_t type;   // kFormatAuto .. kFormatString
  int32_t index;  // 0-based argument: the written number - 1 (-1 when none)
  int32_t width;  // the number after ":", or -1 when none
};

// Receives what the parser reads, in order; a false result stops the parse.
// Thread safety: a sink belongs to one parse.
class TemplateSink {
 public:
  virtual bool putChar(char16_t unit) = 0;
  virtual bool putArgument(const Placeholder& placeholder) = 0;

 protected:
  ~TemplateSink() = default;
};

// Parses the NUL-terminated `units` into `sink`. False when a sink call
// returned false or a placeholder lacks its "(" or ")" before the end.
// Numbers saturate at INT32_MAX, so a huge one is an out-of-range index or
// width rather than an overflow. Thread-safe.
bool parseTemplate(const char16_t* units, TemplateSink& sink);

}  // namespace ryx

#endif  // RYXTEXT_STRINGS_TEMPLATE_PARSER_H_
