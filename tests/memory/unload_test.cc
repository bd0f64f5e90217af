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

// The heap's thread binding lives in initial-exec TLS, which the loader
// takes from its small static reserve for a library opened at run time. Two
// hundred load and unload cycles must all load, and a thread that used the
// heap of every earlier load (and so holds thread-local values of each) must
// be served afresh by every new one: the loader clears those values in
// every thread when it loads the library again.
TEST(MemoryUnloadTest, TwoHundredLoadAndUnloadCycles) {
  std::mutex mutex;
  std::condition_variable changed;
  MallocFn allocate = nullptr;
  FreeFn release = nullptr;
  int asked = 0, served = 0;
  bool stop = false;
  std::thread worker([&] {
    std::unique_lock<std::mutex> hold(mutex);
    for (;;) {
      changed.wait(hold, [&] { return stop || asked > served; });
      if (stop) return;
      void* blocks[8];
      for (uint32_t k = 0; k < 8; ++k) {
        blocks[k] = allocate(16u << k);
        if (blocks[k]) std::memset(blocks[k], 3, 16u << k);
      }
      for (void* block : blocks) release(block);
      ++served;
      changed.notify_all();
    }
  });
  // In a function of its own, so that a failed assertion still stops the
  // worker below.
  auto cycles = [&] {
    for (int cycle = 0; cycle < 200; ++cycle) {
      SCOPED_TRACE(cycle);
      void* library = dlopen(RYXTEXT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
      ASSERT_NE(library, nullptr) << dlerror();
      {
        std::lock_guard<std::mutex> hold(mutex);
        allocate = reinterpret_cast<MallocFn>(dlsym(library, "core_malloc"));
        release = reinterpret_cast<FreeFn>(dlsym(library, "core_free"));
      }
      ASSERT_NE(allocate, nullptr);
      ASSERT_NE(release, nullptr);
      void* block = allocate(200);
      ASSERT_NE(block, nullptr);
      release(block);
      std::thread([&] { release(allocate(3000)); }).join();
      {
        std::unique_lock<std::mutex> hold(mutex);
        ++asked;
        changed.notify_all();
        changed.wait(hold, [&] { return served == asked; });
      }
      ASSERT_EQ(dlclose(library), 0);
      ASSERT_EQ(dlopen(RYXTEXT_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed mapped";
    }
  };
  cycles();
  {
    std::lock_guard<std::mutex> hold(mutex);
    stop = true;
    changed.notify_all();
  }
  worker.join();
}

}  // namespace
