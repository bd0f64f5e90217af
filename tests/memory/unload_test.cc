// Unloading the library while threads that used its heap still run: their
// exit must not call into the unmapped library, and it must really unmap.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using MallocFn = void* (*)(uint32_t);
using FreeFn = void (*)(void*);

TEST(MemoryUnloadTest, ThreadsOutliveTheLibraryWithoutCallingIntoIt) {
  void* library = dlopen(RYXTEXT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto allocate = reinterpret_cast<MallocFn>(dlsym(library, "core_malloc"));
  auto release = reinterpret_cast<FreeFn>(dlsym(library, "core_free"));
  ASSERT_NE(allocate, nullptr);
  ASSERT_NE(release, nullptr);

  std::mutex mutex;
  std::condition_variable changed;
  bool used = false;
  bool unloaded = false;
  std::thread worker([&] {
    // Binds this thread (a cache and its key value) inside the library.
    void* block = allocate(100);
    std::memset(block, 1, 100);
    release(block);
    release(allocate(20000));
    std::unique_lock<std::mutex> hold(mutex);
    used = true;
    changed.notify_all();
    changed.wait(hold, [&] { return unloaded; });
    // Exits now: no key destructor of the gone library may run.
  });
  {
    std::unique_lock<std::mutex> hold(mutex);
    changed.wait(hold, [&] { return used; });
  }
  void* onMain = allocate(64);
  release(onMain);
  ASSERT_EQ(dlclose(library), 0);
  EXPECT_EQ(dlopen(RYXTEXT_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed mapped";
  {
    std::lock_guard<std::mutex> hold(mutex);
    unloaded = true;
    changed.notify_all();
  }
  worker.join();

  // Loading again starts a new memory system that serves this thread.
  library = dlopen(RYXTEXT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  allocate = reinterpret_cast<MallocFn>(dlsym(library, "core_malloc"));
  release = reinterpret_cast<FreeFn>(dlsym(library, "core_free"));
  void* block = allocate(300);
  ASSERT_NE(block, nullptr);
  std::memset(block, 2, 300);
  release(block);
  std::thread([&] { release(allocate(50)); }).join();
  EXPECT_EQ(dlclose(library), 0);
}

}  // namespace
