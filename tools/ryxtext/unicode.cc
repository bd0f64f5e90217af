#include "unicode.h"

namespace tool::unicode {
namespace {

// Steps through `in`; each code point goes to `put`. False at the first
// sequence that is not well-formed.
template <class Put>
bool decodeStrict(std::string_view in, Put put) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(in.data());
  for (size_t i = 0; i < in.size();) {
    Utf8Step step = decodeUtf8(bytes + i, in.size() - i);
    if (step.result != Utf8Result::kOk) return false;
    put(step.codePoint);
    i += static_cast<size_t>(step.length);
  }
  return true;
}

}  // namespace

bool utf8ToUtf16(std::string_view in, std::u16string& out) {
  out.clear();
  return decodeStrict(in, [&](char32_t c) { appendUtf16(out, c); });
}

bool isUtf8(std::string_view in) {
  return decodeStrict(in, [](char32_t) {});
}

}  // namespace tool::unicode
