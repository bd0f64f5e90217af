/*
 * Feeds plain units, numbers and escaped attribute text through put, which fills a fixed buffer
 * and calls flush when it is full. No append reports an error: a refused one sets failed_, later
 * flushes then drop their units, and finish has to come last to move the remainder and give the
 * result.
 */
#include "writers/markup_builder.h"

namespace ryx {

void MarkupBuilder::append(const char16_t* units, int32_t count) {
  if (!units) return;
  for (int32_t i = 0; count < 0 ? units[i] != 0 : i < count; ++i) {
    if (units[i] == 0) break;
    put(units[i]);
  }
}

void MarkupBuilder::appendNumber(int64_t value) {
  char digits[24];
  int32_t n = 0;
  // Negated as unsigned, so that the most negative value has its digits too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) put(u'-');
  while (n > 0) put(static_cast<char16_t>(digits[--n]));
}

void MarkupBuilder::appendAttributeValue(const String& text) {
  const char16_t* units = text.text();
  if (!units) return;
  for (; *units; ++units) {
    switch (*units) {
      case u'&':
        append("&amp;");
        break;
      case u'"':
        append("&quot;");
        break;
      case u'<':
        append("&lt;");
        break;
      case u'>':
        append("&gt;");
        break;
      case u'\'':
        append("&#39;");
        break;
      default:
        put(*units);
    }
  }
}

void MarkupBuilder::flush() {
  if (count_ > 0 && !failed_ && out_.append(buffer_, count_) != kResultOk) failed_ = true;
  // Reset even after a failure, because put stores a unit right after flushing and would otherwise
  // write past the end of buffer_.
  count_ = 0;
}

tresult MarkupBuilder::finish() {
  flush();
  if (!failed_) return kResultOk;
  out_.clear();
  return kOutOfMemory;
}

}  // namespace ryx
