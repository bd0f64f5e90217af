// The subsystem a build left out for want of its library (Expat for the XML
// parser, PCRE for regular expressions): its export answers null, and
// the suite says it skipped rather than passing without a test.
#include <gtest/gtest.h>
#include <ryxtext/regex.h>
#include <ryxtext/xml.h>

namespace {

#if defined(RYXTEXT_UNAVAILABLE_XML_PARSER)
TEST(UnavailableTest, XmlParserIsNotBuilt) {
  EXPECT_EQ(CreateXmlParser(false), nullptr);
  EXPECT_EQ(CreateXmlParser(true), nullptr);
  GTEST_SKIP() << "built without Expat: no XML parser in this library";
}
#endif

#if defined(RYXTEXT_UNAVAILABLE_REGEX)
TEST(UnavailableTest, RegularExpressionIsNotBuilt) {
  EXPECT_EQ(CreateRegularExpression(), nullptr);
  GTEST_SKIP() << "built without PCRE: no regular expressions in this library";
}
#endif

}  // namespace
