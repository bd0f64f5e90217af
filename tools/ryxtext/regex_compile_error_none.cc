// A tool built without PCRE (the Windows build when the target has none)
// cannot tell a pattern's compile error; the library then has no regular
// expressions either, which the regex command reports.
#include <stdint.h>

#include <string>

namespace tool {

std::string compileError(const std::string&, int32_t) { return {}; }

}  // namespace tool
