// Out-of-memory loops over the regular expression: creation, setPattern and
// setPatternCString, and matching a String subject, with each heap
// allocation refused in turn. A refusal leaves no pattern (nothing matches,
// not even the empty subject) or gives false, never a match on what is left.
#include <gtest/gtest.h>

#include <string>

#include "core/heap_faults.h"
#include "core/ref_ptr.h"
#include "regex/regular_expression.h"
#include "support/heap_faults.h"
#include "support/string_values.h"

namespace ryx {
namespace {

using testing_support::admitTheRest;
using testing_support::expectNullOrWhole;
using testing_support::forEachAllocationFailure;
using testing_support::held;
using testing_support::stringValue;

TEST(RegularExpressionOomTest, CreateIsNullOrWhole) {
  expectNullOrWhole(CreateRegularExpression, [](IRegularExpression*) {});
}

TEST(RegularExpressionOomTest, SetPatternLeavesNoPatternOrAWholeOne) {
  // Long enough that its UTF-8 form does not fit the room on the stack.
  std::u16string text = u"(?:" + std::u16string(1000, u'\u00e9') + u")?x*";
  String pattern = stringValue(text.c_str());
  std::string match(2000, 'x');
  String matchString = stringValue(std::u16string(2000, u'x').c_str());
  auto regex = held(CreateRegularExpression());
  ASSERT_NE(regex.get(), nullptr);
  ASSERT_EQ(regex->setPatternCString("", 0), kResultOk);  // the old pattern matches the empty subject
  int64_t calls = 0;
  forEachAllocationFailure([&] {
    EXPECT_EQ(regex->setPattern(&pattern, 0), kResultOk);
    bool refused = heap::faults::failed();
    calls = heap::faults::calls();
    admitTheRest();
    // Refused: no pattern at all, so not even the empty subject (which both
    // the old and the new pattern match) matches; or, when only the UTF-16
    // twin was refused, the whole pattern, which String subjects then reach
    // through UTF-8.
    bool whole = regex->isFullMatchCString("");
    if (!refused) {
      EXPECT_TRUE(whole);
      EXPECT_TRUE(static_cast<RegularExpression*>(regex.get())->isCompiledForUtf16());
    }
    EXPECT_EQ(regex->isFullMatchCString(match.c_str()), whole);
    EXPECT_EQ(regex->isFullMatch(&matchString), whole);
    ASSERT_EQ(regex->setPatternCString("", 0), kResultOk);
  });
  EXPECT_GE(calls, 2);  // the conversion and the whole-match form
}

TEST(RegularExpressionOomTest, ASubjectThatCannotBeConvertedDoesNotMatch) {
  String subject = stringValue(std::u16string(3000, u'a').c_str());
  auto regex = held(CreateRegularExpression());
  ASSERT_NE(regex.get(), nullptr);
  ASSERT_EQ(regex->setPatternCString("a*", 0), kResultOk);
  forEachAllocationFailure([&] {
    bool matched = regex->isFullMatch(&subject);
    // "a*" also matches the empty subject: a failed conversion must not
    // turn into one.
    EXPECT_EQ(matched, !heap::faults::failed());
  });
}

}  // namespace
}  // namespace ryx
