// The library loads, serves, unloads completely and loads again with new
// shared objects, as a host that loads and unloads modules sees it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <ryxtext/strings.h>

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using GetEmptyStringFn = IString* (*)();

// The reference count of an object whose code is gone: the 32-bit field
// right after the table pointer at the start of the object's base part.
int32_t countField(const void* base) {
  int32_t count;
  std::memcpy(&count, static_cast<const char*>(base) + sizeof(void*), sizeof count);
  return count;
}

TEST(ReloadTest, UnloadTearsDownAndReloadCreatesNewSharedObjects) {
  void* library = dlopen(RYXTEXT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto getEmpty = reinterpret_cast<GetEmptyStringFn>(dlsym(library, "GetEmptyString"));
  ASSERT_NE(getEmpty, nullptr);
  IString* first = getEmpty();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(getEmpty(), first);
  EXPECT_TRUE(first->isEmpty());
  // The module and the dictionaries' static empty String value hold it:
  // retain sees 3. Ours keeps the object's memory alive across the unload.
  EXPECT_EQ(first->retain(), 3u);
  void* base = nullptr;
  ASSERT_EQ(first->queryInterface(IUnknown::iid, &base), kResultOk);
  static_cast<IUnknown*>(base)->release();

  ASSERT_EQ(dlclose(library), 0);
  EXPECT_EQ(dlopen(RYXTEXT_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
      << "the library stayed mapped after dlclose (something pins it)";
  EXPECT_EQ(countField(base), 1) << "the teardown released the module's references";
#if defined(__SANITIZE_ADDRESS__)
  __lsan_ignore_object(base);  // its code is gone: it can never be released
#endif

  library = dlopen(RYXTEXT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  getEmpty = reinterpret_cast<GetEmptyStringFn>(dlsym(library, "GetEmptyString"));
  ASSERT_NE(getEmpty, nullptr);
  IString* second = getEmpty();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->isEmpty());
  EXPECT_EQ(second->retain(), 3u) << "a new empty string, held only by the new module's own references";
  second->release();
  EXPECT_EQ(dlclose(library), 0);
}

}  // namespace
