// The library loads, serves, unloads completely and loads again with new
// shared objects, as a host that loads and unloads modules sees it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <ryxtext/strings.h>

namespace {

using GetEmptyStringFn = IString* (*)();

TEST(ReloadTest, UnloadTearsDownAndReloadCreatesNewSharedObjects) {
  void* library = dlopen(RYXTEXT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto getEmpty = reinterpret_cast<GetEmptyStringFn>(dlsym(library, "GetEmptyString"));
  ASSERT_NE(getEmpty, nullptr);
  IString* first = getEmpty();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(getEmpty(), first);
  EXPECT_TRUE(first->isEmpty());
  // The module holds the only reference: retain sees 2. Keep three more so
  // that the old object, if it were reused, would show them.
  EXPECT_EQ(first->retain(), 2u);
  first->retain();
  first->retain();

  ASSERT_EQ(dlclose(library), 0);
  EXPECT_EQ(dlopen(RYXTEXT_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
      << "the library stayed mapped after dlclose (something pins it)";

  library = dlopen(RYXTEXT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  getEmpty = reinterpret_cast<GetEmptyStringFn>(dlsym(library, "GetEmptyString"));
  ASSERT_NE(getEmpty, nullptr);
  IString* second = getEmpty();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->isEmpty());
  EXPECT_EQ(second->retain(), 2u) << "a new empty string, held by the new module alone";
  second->release();
  EXPECT_EQ(dlclose(library), 0);
}

}  // namespace
