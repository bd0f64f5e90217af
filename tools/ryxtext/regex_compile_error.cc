// The text of a pattern's compile error, asked of PCRE directly: the
// library's interface keeps it to itself by design.
#include <pcre.h>
#include <ryxtext/regex.h>

#include <string>

namespace tool {

std::string compileError(const std::string& pattern, int32_t flags) {
  const char* error = nullptr;
  int offset = 0;
  int options = PCRE_UTF8 | ((flags & kRegexCaseInsensitive) ? PCRE_CASELESS : 0);
  pcre* compiled = pcre_compile(pattern.c_str(), options, &error, &offset, nullptr);
  if (compiled) {
    pcre_free(compiled);
    return {};
  }
  return "PATTERN does not compile at offset " + std::to_string(offset) + ": " + (error ? error : "unknown error");
}

}  // namespace tool
