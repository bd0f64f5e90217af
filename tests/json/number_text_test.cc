// readDouble against std::from_chars: the same value (bit for bit), the
// same end and the same out-of-range answer, for random doubles in every
// spelling, long and halfway decimal texts, and the range's edges; and
// JsonParse's numbers read in place (one pass, composeDouble) against
// from_chars and against its general path (the same document one byte per
// read, which never reads in place).
#include "json/number_text.h"

#include <fenv.h>
#include <float.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <charconv>
#include <string>
#include <vector>

#include "json/json_test_support.h"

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

// The double of a whole text by std::from_chars; false when out of range.
bool fromChars(const std::string& text, double* value) {
  std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), *value);
  EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
  return result.ec == std::errc();
}

#ifdef RYXTEXT_JSON_FAST_FLOAT_STEPS
// composeDouble decides what it can exactly as from_chars reads the same
// value spelled out, and decides the common cases at all: 15 to 19 digits
// in the range of normal doubles.
TEST(NumberTextTest, ComposeDoubleAgreesWhenItDecides) {
  Random random;
  int decided = 0, typical = 0, typicalDecided = 0;
  for (int i = 0; i < 300000; ++i) {
    int digits = 1 + static_cast<int>(random.next() % 19);
    uint64_t significand = random.next() % 10000000000000000000ull;
    for (int d = digits; d < 19; ++d) significand /= 10;
    int64_t power = static_cast<int64_t>(random.next() % 720) - 360;
    if (i % 4 == 0) power = static_cast<int64_t>(random.next() % 60) - 30;  // Clinger's range and beside it
    bool negative = random.next() & 1;
    std::string text = negative ? "-" : "";
    text += std::to_string(significand);
    text += 'e';
    text += std::to_string(power);
    double ours = -7.25;
    bool decides = ryx::composeDouble(negative, significand, power, ours);
    double theirs;
    bool inRange = fromChars(text, &theirs);
    if (decides) {
      SCOPED_TRACE(text);
      ++decided;
      ASSERT_TRUE(inRange) << "decided a value out of range";
      uint64_t x, y;
      memcpy(&x, &ours, 8);
      memcpy(&y, &theirs, 8);
      ASSERT_EQ(x, y) << ours << " against " << theirs;
    }
    if (digits >= 15 && significand >= 100000000000000ull && inRange && fabs(theirs) >= DBL_MIN) {
      ++typical;
      typicalDecided += decides;
    }
  }
  EXPECT_GT(decided, 100000);
  EXPECT_GT(typicalDecided, typical * 99 / 100) << typicalDecided << " of " << typical;
  // Zero decides only within Clinger's range (its sign kept); beyond it the
  // text's digits decide between zero and out of range.
  double zero = 1;
  EXPECT_TRUE(ryx::composeDouble(true, 0, -22, zero));
  EXPECT_TRUE(zero == 0 && signbit(zero));
  EXPECT_FALSE(ryx::composeDouble(false, 0, 400, zero));
  EXPECT_FALSE(ryx::composeDouble(false, 1, 309, zero));   // an infinity
  EXPECT_FALSE(ryx::composeDouble(false, 1, -400, zero));  // zero from a nonzero value
}
#endif

// The texts of the reader's agreement test: random doubles spelled as
// writers spell them, then the hard ones.
std::vector<std::string> numberTexts() {
  std::vector<std::string> texts;
  Random random;
  char text[1200];
  static const char* const formats[] = {"%.*e", "%.*g", "%.*f"};
  for (int i = 0; i < 30000; ++i) {
    uint64_t bits = random.next();
    double value;
    memcpy(&value, &bits, 8);
    if (i % 3 == 0) value = static_cast<double>(static_cast<int64_t>(random.next() % 36000001) - 18000000) / 1e5;
    if (i % 3 == 1) value = ldexp(static_cast<double>(random.next() >> 11), static_cast<int>(random.next() % 80) - 60);
    if (!isfinite(value)) continue;
    // As the shortest round trip usually needs them, or anything up to 20.
    int precision = i % 2 ? 15 + static_cast<int>(random.next() % 3) : 1 + static_cast<int>(random.next() % 20);
    const char* format = formats[random.next() % 3];
    if (format[3] == 'f' && fabs(value) > 1e30) format = "%.*e";
    snprintf(text, sizeof text, format, precision, value);
    if (!strchr(text, '.') && !strchr(text, 'e')) strcat(text, ".0");  // as a float
    texts.push_back(text);
  }
  // The midpoints between adjacent doubles (ties to even), exactly and cut
  // to 17, 19 and 20 digits, and just above them.
  for (int i = 0; i < 3000; ++i) {
    uint64_t bits = random.next() & 0x7FEFFFFFFFFFFFFFull;
    if (i % 4 == 0) bits &= 0x800FFFFFFFFFFFFFull;  // subnormal
    double low;
    memcpy(&low, &bits, 8);
    long double mid = (static_cast<long double>(low) + static_cast<long double>(nextafter(low, INFINITY))) / 2;
    for (int digits : {17, 19, 20, 40, 800}) {
      snprintf(text, sizeof text, "%.*Le", digits - 1, mid);
      texts.push_back(text);
    }
    std::string above = text;
    size_t e = above.find('e');
    texts.push_back(above.substr(0, e) + "1" + above.substr(e));
  }
  static const char* const hard[] = {
      "-0",
      "0",
      "0.0e0",
      "-0.0",
      "0e0",
      "-0e-0",
      "0.0E+0",
      "0.000000000000000000000e5",
      "-0e999999999999",
      // Integers near 2^53 and 2^63, as integers and as floats.
      "9007199254740991",
      "9007199254740992",
      "9007199254740993",
      "9007199254740993.0",
      "9007199254740995.0",
      "9007199254740993e0",
      "1.8014398509481985e16",
      "-9007199254740993.0",
      "9223372036854775807",
      "9223372036854775808",
      "-9223372036854775808",
      "-9223372036854775809",
      "9223372036854775807.0",
      "9223372036854775808.0",
      "18446744073709551615",
      "18446744073709551616",
      "184467440737095516150000",
      // 19 and 20 significant digits.
      "1.234567890123456789e10",
      "12345678901234567890e-10",
      "9999999999999999999",
      "9999999999999999999.0",
      "99999999999999999999.0",
      "0.1000000000000000055511151231257827",
      "1.0000000000000002220446049250313",
      "1.00000000000000011102230246251565404236316680908203125",
      "1.00000000000000011102230246251565404236316680908203124",
      "1.00000000000000011102230246251565404236316680908203126",
      // Subnormals and the smallest normal.
      "4.9406564584124654e-324",
      "2.4703282292062328e-324",
      "2.4703282292062327e-324",
      "-2.4703282292062328e-324",
      "1e-323",
      "2.2250738585072009e-308",
      "2.2250738585072011e-308",
      "2.2250738585072014e-308",
      "2.2250738585072012e-308",
      "-2.2250738585072014e-308",
      "4.4501477170144023e-308",
      "1e-310",
      // Around DBL_MAX.
      "1.7976931348623157e308",
      "1.7976931348623158e308",
      "1.7976931348623159e308",
      "-1.7976931348623157e308",
      "17976931348623157e292",
      "1.797693134862315807e308",
      "179769313486231570000000000000000000000e270",
      // Long runs of zeros.
      "0.000000000000000000000000000123",
      "1000000000000000000000000.0",
      "100000000000000000000000000000000000000e-38",
      "1.00000000000000000000000000000000000001",
      "0.00000000000000000000000000000000000000000000001e46",
      "10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000e-95",
      // Exponents far beyond the range, and long exponents in it.
      "1e999999999999",
      "1e-999999999999",
      "-1e999999999999",
      "1.5e+0000000000000000005",
      "1e00000000000000000308",
      "1e309",
      "1e-400",
      "0.0001e-400",
      "123456789e-330",
      "1e22",
      "1e23",
      "1e-22",
      "1e-23",
      "9007199254740992e22",
      "9007199254740993e-22",
      "7e22",
      "8.589973e9",
      "-65.613616999999977",
      "43.420273000000009",
      "-65.625",
  };
  texts.insert(texts.end(), std::begin(hard), std::end(hard));
  return texts;
}

// How the recorder shows the value JsonParse gives for a number text: an
// integer when it has no point or exponent and fits 64 bits, else the
// double std::from_chars reads. Empty when from_chars finds it out of range
// (the general path's answer decides then).
std::string expectedToken(const std::string& text) {
  char token[40];
  if (text.find_first_of(".eE") == std::string::npos) {
    int64_t integer;
    std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), integer);
    if (result.ec == std::errc() && result.ptr == text.data() + text.size()) {
      snprintf(token, sizeof token, "=i%lld", static_cast<long long>(integer));
      return token;
    }
  }
  double value;
  if (!fromChars(text, &value)) return "";
  snprintf(token, sizeof token, "=f%.17g", value);
  return token;
}

std::vector<std::string> splitLog(const std::string& log) {
  std::vector<std::string> tokens;
  for (size_t at = 0; at <= log.size();) {
    size_t space = log.find(' ', at);
    if (space == std::string::npos) space = log.size();
    tokens.push_back(log.substr(at, space - at));
    at = space + 1;
  }
  return tokens;
}

// A JSON array of the texts, in order.
std::string arrayOf(const std::vector<std::string>& texts) {
  std::string document = "[";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i) document += ',';
    document += texts[i];
  }
  return document + "]";
}

// Every number of a document read in place (whole blocks) as from_chars
// reads it, and as the general path reads it (one byte per read), and with
// the numbers cut at block ends in every place (7 bytes per read).
TEST(NumberTextTest, JsonParseReadsNumbersAsFromCharsAndTheGeneralPath) {
  std::vector<std::string> texts = numberTexts();
  std::string document = arrayOf(texts);
  std::vector<std::string> general = splitLog(json_test::parse(JsonParse, document, 1).log);
  ASSERT_EQ(general.size(), texts.size() + 2);
  for (int32_t chunk : {0, 7}) {
    SCOPED_TRACE(testing::Message() << "chunk " << chunk);
    json_test::Parsed parsed = json_test::parse(JsonParse, document, chunk);
    ASSERT_EQ(parsed.result, kResultOk);
    std::vector<std::string> tokens = splitLog(parsed.log);
    ASSERT_EQ(tokens.size(), texts.size() + 2);
    for (size_t i = 0; i < texts.size() && !HasFailure(); ++i) {
      SCOPED_TRACE(texts[i]);
      std::string expected = expectedToken(texts[i]);
      if (expected.empty()) {
        // Out of range: an infinity or a zero, whichever the general path gives.
        EXPECT_TRUE(general[i + 1] == "=finf" || general[i + 1] == "=f-inf" || general[i + 1] == "=f0" ||
                    general[i + 1] == "=f-0")
            << general[i + 1];
      } else {
        EXPECT_EQ(general[i + 1], expected) << "the general path";
      }
      EXPECT_EQ(tokens[i + 1], expected.empty() ? general[i + 1] : expected);
    }
  }
}

// In another rounding mode the in-place pass still answers as the general
// path (fast_float's own answer there, which Clinger's quotient would not be).
TEST(NumberTextTest, JsonParseInAnotherRoundingModeAsTheGeneralPath) {
  std::vector<std::string> texts = numberTexts();
  std::string document = arrayOf(texts);
  for (int mode : {FE_UPWARD, FE_TOWARDZERO}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(fesetround(mode), 0);
    json_test::Parsed inPlace = json_test::parse(JsonParse, document, 0);
    json_test::Parsed general = json_test::parse(JsonParse, document, 1);
    fesetround(FE_TONEAREST);
    EXPECT_EQ(inPlace.result, kResultOk);
    std::vector<std::string> a = splitLog(inPlace.log), b = splitLog(general.log);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), texts.size() + 2);
    for (size_t i = 0; i < texts.size() && !HasFailure(); ++i) EXPECT_EQ(a[i + 1], b[i + 1]) << texts[i];
  }
}

}  // namespace
