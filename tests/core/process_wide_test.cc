/*
 * Tests the holder of one shared object per process: built at first use, kept through releases by
 * its users, and ended by the module teardown. The accessor functions probe and refusedOnce each
 * keep their holder in a function-local static and return a borrowed pointer from get(). The
 * atomic counters record builds and ends, and their expected values count from the start of the
 * process.
 */
#include "core/process_wide.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ryx {
namespace {

struct IProbe : IUnknown {
  virtual int32_t value() = 0;
  static constexpr UID iid = {0x5A5A5A5A, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}};
};

std::atomic<int> built{0};
std::atomic<int> ended{0};

class Probe final : public ObjectImpl<IProbe> {
 public:
  Probe() { built.fetch_add(1); }
  int32_t value() override { return 7; }

 private:
  ~Probe() override { ended.fetch_add(1); }
};

Probe* probe() {
  static ProcessWide<Probe> shared;
  return shared.get();
}

struct Counted {
  int value = 0;
  // Adds 100 where Probe adds 1, so the total tells which destructor ran and how often.
  ~Counted() { ended.fetch_add(100); }
};

int builds = 0;
int refusals = 0;
Counted* refusedOnce() {
  static ProcessWide<Counted> shared([](void* storage) {
    // Calls that see 0 or 1 refuse and build nothing; the one that sees 2 goes on to build a
    // Counted whose value is 1.
    if (refusals++ < 2) return false;  // the static's construction and its first get()
    ::new (storage) Counted{++builds};
    return true;
  });
  return shared.get();
}

// Each test runs in a process of its own, so the first calls race here.
TEST(ProcessWideTest, FirstUsesFromManyThreadsBuildOneObject) {
  constexpr int kThreads = 8;
  std::atomic<bool> go{false};
  Probe* seen[kThreads] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Holds the threads until all have been created, so that their first calls to probe()
      // overlap as much as possible.
      while (!go.load(std::memory_order_acquire)) {
      }
      seen[t] = probe();
    });
  }
  go.store(true, std::memory_order_release);
  for (auto& thread : threads) thread.join();
  for (Probe* one : seen) EXPECT_EQ(one, probe());
  EXPECT_EQ(built.load(), 1);
}

TEST(ProcessWideTest, ReleaseNeverEndsTheObjectAndTeardownDoesOnce) {
  IProbe* shared = probe();
  void* out = nullptr;
  ASSERT_EQ(shared->queryInterface(IProbe::iid, &out), kResultOk);
  EXPECT_EQ(static_cast<IProbe*>(out)->release(), 1u);
  // With an ordinary object this release would return 0 and destroy it; here the count stays at 1,
  // and the next release gives the same answer.
  EXPECT_EQ(shared->release(), 1u) << "a release of the borrowed pointer gives the reference back";
  EXPECT_EQ(shared->release(), 1u);
  EXPECT_EQ(ended.load(), 0);
  EXPECT_EQ(shared->value(), 7);

  module::runTeardown();
  EXPECT_EQ(ended.load(), 1);
  // A use after the teardown builds it again in the same storage.
  EXPECT_EQ(probe(), shared);
  // One build came from the first use and one from the use after the teardown.
  EXPECT_EQ(built.load(), 2);
  EXPECT_EQ(probe()->value(), 7);
}

TEST(ProcessWideTest, ARefusedBuildIsTriedAgainByTheNextUse) {
  EXPECT_EQ(refusedOnce(), nullptr);
  // This is the builder's third run, after the refusals at construction and in the first get(), so
  // it succeeds; later calls return the same object without building.
  Counted* made = refusedOnce();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->value, 1);
  EXPECT_EQ(refusedOnce(), made);
  module::runTeardown();
  EXPECT_EQ(ended.load(), 100) << "the value's destructor ran at its stage";
}

}  // namespace
}  // namespace ryx
