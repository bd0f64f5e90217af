#include "xml/line_builder.h"

#include <string.h>

#include "core/heap.h"

namespace ryx {

int32_t formatDecimal(uint32_t value, char* digits) {
  // Ten digits are enough for the largest value, 4294967295.
  char reversed[10];
  int32_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int32_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
  return count;
}

LineBuilder::~LineBuilder() {
  if (units_ != inline_) heap::free(units_);
}

bool LineBuilder::grow(int32_t more) {
  if (failed_) return false;
  int64_t needed = static_cast<int64_t>(count_) + more;
  if (needed <= capacity_) return true;
  // With 250 units held and 300 more wanted, 550 are needed and 256 doubles to 1024. Doubling
  // stops at 536870912 units, as the next step exceeds the limit below.
  int64_t capacity = capacity_;
  while (capacity < needed) capacity *= 2;
  if (capacity > INT32_MAX / 2) {
    failed_ = true;
    return false;
  }
  // The inline buffer is not a heap block, so a new block is requested and the units are copied by
  // hand below.
  void* block = heap::resize(units_ == inline_ ? nullptr : units_, sizeof(char16_t) * static_cast<size_t>(capacity));
  if (!block) {
    failed_ = true;
    return false;
  }
  if (units_ == inline_) memcpy(block, inline_, sizeof(char16_t) * static_cast<size_t>(count_));
  units_ = static_cast<char16_t*>(block);
  capacity_ = static_cast<int32_t>(capacity);
  return true;
}

void LineBuilder::reference(const char* name) {
  unit('&');
  ascii(name);
  unit(';');
}

void LineBuilder::number(uint32_t value) {
  char digits[10];
  int32_t count = formatDecimal(value, digits);
  // Three more for "&", "#" and ";": 39 takes five units.
  if (!grow(count + 3)) return;
  units_[count_++] = '&';
  units_[count_++] = '#';
  for (int32_t i = 0; i < count; ++i) units_[count_++] = static_cast<char16_t>(digits[i]);
  units_[count_++] = ';';
}

}  // namespace ryx
