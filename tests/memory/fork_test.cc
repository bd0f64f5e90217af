// The memory system across fork (Linux): a child forked while other
// threads hold heap locks can allocate at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "memory/memory_system.h"

namespace ryx::memory {
namespace {

// Waits for a child for up to `seconds`; its wait status, or -1 after
// killing it when it did not end in time (a child stuck on a lock).
int waitWithTimeout(pid_t child, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return status;
    if (done < 0) return -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

TEST(MemoryThreadsTest, ChildrenForkedWhileOtherThreadsAllocateCanAllocateAtOnce) {
  // The threads hold arena locks often (sizes above the cache limit and
  // direct regions), so that many forks happen while one is held.
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; ++t) {
    workers.emplace_back([&stop, t] {
      static const size_t sizes[] = {100, 20000, 3000, 90000, 700, 300000, 5 << 20};
      unsigned i = static_cast<unsigned>(t);
      while (!stop.load(std::memory_order_relaxed)) {
        void* block = allocate(sizes[i++ % 7]);
        if (block != nullptr) static_cast<char*>(block)[0] = 1;
        free(block);
      }
    });
  }
  int stuck = 0;
  int failed = 0;
  for (int round = 0; round < 200; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Only async-signal-safe calls besides the heap; _exit skips the
      // parent's handlers.
      static const size_t sizes[] = {64, 20000, 300000, 4 << 20};
      for (size_t size : sizes) {
        auto* block = static_cast<char*>(allocate(size));
        if (block == nullptr) _exit(3);
        std::memset(block, 0x5A, size);
        block = static_cast<char*>(reallocate(block, size * 2));
        if (block == nullptr || block[size - 1] != 0x5A) _exit(4);
        free(block);
      }
      _exit(0);
    }
    int status = waitWithTimeout(child, 20);
    if (status == -1) {
      ++stuck;
    } else if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ++failed;
    }
  }
  stop.store(true);
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(stuck, 0) << "children that deadlocked on a heap lock";
  EXPECT_EQ(failed, 0) << "children whose allocations failed";
}

}  // namespace
}  // namespace ryx::memory
