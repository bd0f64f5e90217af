#include "core/module.h"

#include <gtest/gtest.h>

#include <string>

namespace ryx::module {
namespace {

std::string order;

TEST(ModuleTest, TeardownRunsStagesInOrderAndStepsLastFirstOnce) {
  // Registered out of stage order on purpose.
  ASSERT_TRUE(registerTeardown(TeardownStage::kLocks, [] { order += "L"; }));
  ASSERT_TRUE(registerTeardown(TeardownStage::kStaticValues, [] { order += "v1"; }));
  ASSERT_TRUE(registerTeardown(TeardownStage::kStaticValues, [] { order += "v2"; }));
  ASSERT_TRUE(registerTeardown(TeardownStage::kConstantStrings, [] { order += "C"; }));
  runTeardown();
  // Steps the library registered at load (the empty string) ran too, but
  // append nothing here.
  EXPECT_EQ(order, "Cv2v1L");
  runTeardown();
  EXPECT_EQ(order, "Cv2v1L") << "a second teardown does nothing";
}

}  // namespace
}  // namespace ryx::module
