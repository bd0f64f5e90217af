// readDouble: the double of number text, for both readers. It answers as
// std::from_chars(first, last, value) does in the "C" locale (the same
// value, the same end, result_out_of_range when the value rounds to an
// infinity or to zero), computed with fast_float (Clinger's fast path and
// Eisel-Lemire, correctly rounded) when the build has it: several times
// faster than libstdc++'s strtod-based conversion on number-heavy
// documents. An agreement test holds the two to the same answers.
#ifndef RYXTEXT_JSON_NUMBER_TEXT_H_
#define RYXTEXT_JSON_NUMBER_TEXT_H_

#include <math.h>

#include <charconv>
#include <system_error>

#if __has_include(<fast_float/fast_float.h>)
#include <fast_float/fast_float.h>
#define RYXTEXT_JSON_FAST_FLOAT 1
// The one-pass reading below calls fast_float's own steps (its digit,
// Clinger and Eisel-Lemire functions), which are not its public interface:
// only with the 3.x headers it was tested with, which have no version
// macro; headers that define FASTFLOAT_VERSION_MAJOR are not assumed to
// keep them, and read every number whole through from_chars, as correctly.
#if !defined(FASTFLOAT_VERSION_MAJOR)
#define RYXTEXT_JSON_FAST_FLOAT_STEPS 1
#endif
#endif

namespace ryx {

// Whether a digit 1-9 comes before the exponent in [p, end).
inline bool hasNonzeroDigit(const char* p, const char* end) {
  for (; p < end && *p != 'e' && *p != 'E'; ++p)
    if (*p >= '1' && *p <= '9') return true;
  return false;
}

inline std::from_chars_result readDouble(const char* first, const char* last, double& value) {
#ifdef RYXTEXT_JSON_FAST_FLOAT
  fast_float::from_chars_result parsed = fast_float::from_chars(first, last, value);
  std::from_chars_result result{parsed.ptr, parsed.ec};
  // fast_float rounds beyond the range to an infinity or zero;
  // std::from_chars reports those as out of range ("inf" itself is not).
  if (parsed.ec == std::errc()) {
    const char* p = first + (*first == '-');
    bool numeric = p < parsed.ptr && ((*p >= '0' && *p <= '9') || *p == '.');
    if (numeric && (isinf(value) || (value == 0 && hasNonzeroDigit(p, parsed.ptr))))
      result.ec = std::errc::result_out_of_range;
  }
  return result;
#else
  return std::from_chars(first, last, value);
#endif
}

#ifdef RYXTEXT_JSON_FAST_FLOAT_STEPS
// The double of (-1)^negative x significand x 10^power that readDouble
// gives for a text of at most 19 digits spelling that value, taken by
// fast_float's own first steps without the text: Clinger's exact quotient
// or product when both factors are exact doubles, else Eisel-Lemire. False
// when those cannot decide (fast_float would compare digits) and when the
// value rounds to an infinity or to zero (readDouble's range answer): the
// caller then reads the whole text with readDouble.
inline bool composeDouble(bool negative, uint64_t significand, int64_t power, double& value) {
  using Format = fast_float::binary_format<double>;
  // Round-to-nearest is what makes the quotient correctly rounded; in any
  // other mode Eisel-Lemire, which ignores the mode, answers as fast_float.
  if (power >= Format::min_exponent_fast_path() && power <= Format::max_exponent_fast_path() &&
      significand <= Format::max_mantissa_fast_path() && fast_float::detail::rounds_to_nearest()) {
    value = static_cast<double>(significand);
    value = power < 0 ? value / Format::exact_power_of_ten(-power) : value * Format::exact_power_of_ten(power);
    if (negative) value = -value;
    return true;
  }
  if (significand == 0) return false;
  fast_float::adjusted_mantissa binary = fast_float::compute_float<Format>(power, significand);
  if (binary.power2 < 0 || binary.power2 >= Format::infinite_power() || (binary.power2 == 0 && binary.mantissa == 0))
    return false;
  fast_float::to_float(negative, binary, value);
  return true;
}
#endif

}  // namespace ryx

#endif  // RYXTEXT_JSON_NUMBER_TEXT_H_
