// readDouble against std::from_chars: the same value (bit for bit), the
// same end and the same out-of-range answer, for random doubles in every
// spelling, long and halfway decimal texts, and the range's edges.
#include "json/number_text.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <charconv>
#include <string>
#include <vector>

namespace {

void expectAgreement(const std::string& text) {
  SCOPED_TRACE(text);
  const char* first = text.data();
  const char* last = first + text.size();
  double ours = -7.25, theirs = -7.25;
  std::from_chars_result a = ryx::readDouble(first, last, ours);
  std::from_chars_result b = std::from_chars(first, last, theirs);
  ASSERT_EQ(a.ec, b.ec);
  ASSERT_EQ(a.ptr, b.ptr);
  if (a.ec == std::errc()) {
    uint64_t x, y;
    memcpy(&x, &ours, 8);
    memcpy(&y, &theirs, 8);
    ASSERT_EQ(x, y) << ours << " against " << theirs;
  }
}

struct Random {
  uint64_t state = 0x243F6A8885A308D3ull;
  uint64_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state ^ (state >> 31);
  }
};

TEST(NumberTextTest, Edges) {
  static const char* const cases[] = {"0",
                                      "-0",
                                      "0.0",
                                      "1",
                                      "-1",
                                      "1.",
                                      "1.e5",
                                      "00012",
                                      "1e",
                                      "1e+",
                                      "1e-",
                                      "1E5",
                                      "0.1",
                                      "0.30000000000000004",
                                      "9007199254740993",
                                      "9007199254740992.5",
                                      "2.2250738585072014e-308",
                                      "2.2250738585072011e-308",
                                      "4.9406564584124654e-324",
                                      "2.4703282292062327e-324",
                                      "2.4703282292062328e-324",
                                      "1e-324",
                                      "1e-400",
                                      "-1e-400",
                                      "1.7976931348623157e308",
                                      "1.7976931348623158e308",
                                      "1.7976931348623159e308",
                                      "1e309",
                                      "-1e400",
                                      "0e999999",
                                      "0.0000000000000000000000000000000001e-300",
                                      "123456789012345678901234567890",
                                      "1x",
                                      "1.5]",
                                      "7e22",
                                      "8.98846567431158e307",
                                      "4.4501477170144023e-308",
                                      "inf",
                                      "nan",
                                      "-inf",
                                      "100000000000000000000000000000000000000e-38",
                                      "1e23",
                                      "8.589973e9",
                                      "0.000000000000000000000000001e27"};
  for (const char* text : cases) expectAgreement(text);
}

TEST(NumberTextTest, RandomDoublesInEverySpelling) {
  Random random;
  char text[64];
  for (int i = 0; i < 200000; ++i) {
    uint64_t bits = random.next();
    double value;
    memcpy(&value, &bits, 8);
    if (!isfinite(value)) continue;
    int precision = 1 + static_cast<int>(random.next() % 19);
    snprintf(text, sizeof text, i % 3 == 0 ? "%.*e" : "%.*g", precision, value);
    expectAgreement(text);
    if (HasFatalFailure()) return;
  }
}

// Texts of many digits, and the exact decimal midpoints between adjacent
// doubles (the hardest rounding: ties go to even) and just beside them.
TEST(NumberTextTest, LongAndHalfwayTexts) {
  Random random;
  for (int i = 0; i < 3000; ++i) {
    std::string digits;
    int count = 1 + static_cast<int>(random.next() % 800);
    for (int d = 0; d < count; ++d) digits += static_cast<char>('0' + random.next() % 10);
    int exponent = static_cast<int>(random.next() % 700) - 350 - count;
    expectAgreement(digits + "e" + std::to_string(exponent));
    expectAgreement("0." + digits);
    if (HasFatalFailure()) return;
  }
  char text[1200];
  for (int i = 0; i < 5000; ++i) {
    uint64_t bits = random.next() & 0x7FEFFFFFFFFFFFFFull;
    double low;
    memcpy(&low, &bits, 8);
    double high = nextafter(low, INFINITY);
    long double mid = (static_cast<long double>(low) + static_cast<long double>(high)) / 2;
    snprintf(text, sizeof text, "%.800Le", mid);  // the midpoint's exact digits (trailing zeros)
    expectAgreement(text);
    std::string beside = text;
    size_t e = beside.find('e');
    expectAgreement(beside.substr(0, e) + "1" + beside.substr(e));  // just above it
    if (HasFatalFailure()) return;
  }
}

}  // namespace
