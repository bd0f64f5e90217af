// Threads allocate blocks of 1 byte to 1 MiB, write a pattern, resize some
// and hand them to other threads, which check the pattern and free them.
// Nothing may be corrupted, and afterwards the mapped memory is bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "memory/block.h"
#include "memory/memory_system.h"

namespace ryx::memory {
namespace {

// The block's ownership travels with the parcel: copies are cheap, but whoever takes one out of a
// mailbox or a thread's own list must free the block exactly once. While a parcel waits there,
// each of its size bytes holds tag.
struct Parcel {
  unsigned char* block;
  size_t size;
  unsigned char tag;
};

// The mutex guards the queue, since other threads append at the back while the owning thread takes
// from the front.
struct Mailbox {
  std::mutex mutex;
  std::deque<Parcel> parcels;
};

void fill(const Parcel& parcel) { std::memset(parcel.block, parcel.tag, parcel.size); }

// Checks every byte of small blocks and a sample of large ones.
bool intact(const Parcel& parcel) {
  // A full 1 MiB block is sampled at 2061 offsets instead of 1048576. The odd step keeps the
  // samples from falling on the same alignment each time.
  size_t step = parcel.size <= 4096 ? 1 : 509;
  for (size_t i = 0; i < parcel.size; i += step) {
    if (parcel.block[i] != parcel.tag) return false;
  }
  // The step can jump over the last byte, where an overrun from the following chunk or a short
  // copy would show. This needs a size of at least 1, which randomSize guarantees.
  return parcel.block[parcel.size - 1] == parcel.tag;
}

// Of 64 picks, 56 give up to 2000 bytes, 7 up to 60000 and one up to 1 MiB, so cached, arena and
// larger blocks mix.
size_t randomSize(std::mt19937& random) {
  unsigned pick = random() % 64;
  if (pick == 0) return 1 + random() % (1 << 20);  // up to 1 MiB, rarely
  if (pick < 8) return 1 + random() % 60000;
  return 1 + random() % 2000;
}

TEST(MemoryStressTest, BlocksCrossThreadsIntactAndMemoryReturns) {
  // hardware_concurrency may return 0, so at least 2 cores are assumed. That gives 4 to 8 threads,
  // for instance 8 threads with 7500 steps each.
  unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  const int threadCount = static_cast<int>(std::min(8u, cores * 2));
  const int steps = 60000 / threadCount;
  std::vector<Mailbox> mailboxes(threadCount);
  std::atomic<int> corrupted{0};
  std::atomic<int> refused{0};
  // Set to the full count before any thread starts, so an early finisher can't see zero while
  // others have yet to send.
  std::atomic<int> producing{threadCount};

  auto worker = [&](int self) {
    std::mt19937 random(1000 + self);
    std::vector<Parcel> own;
    auto receive = [&](bool all) {
      std::deque<Parcel> taken;
      {
        std::lock_guard<std::mutex> hold(mailboxes[self].mutex);
        if (all) {
          taken.swap(mailboxes[self].parcels);
        } else if (!mailboxes[self].parcels.empty()) {
          taken.push_back(mailboxes[self].parcels.front());
          mailboxes[self].parcels.pop_front();
        }
      }
      // Checking and freeing happen after the mailbox lock is released, so senders don't wait for
      // the heap.
      for (const Parcel& parcel : taken) {
        if (!intact(parcel)) corrupted.fetch_add(1);
        free(parcel.block);
      }
    };
    for (int step = 0; step < steps; ++step) {
      Parcel parcel{nullptr, randomSize(random), static_cast<unsigned char>(random())};
      parcel.block = static_cast<unsigned char*>(allocate(parcel.size));
      if (parcel.block == nullptr) {
        refused.fetch_add(1);
        continue;
      }
      fill(parcel);
      if (random() % 4 == 0) {
        size_t size = randomSize(random);
        auto* moved = static_cast<unsigned char*>(reallocate(parcel.block, size));
        if (moved == nullptr) {
          refused.fetch_add(1);
        } else {
          // Only the smaller of both sizes must survive: from 5000 to 300 bytes, 300 are checked.
          // The fill below then covers the new size, which later checks rely on.
          Parcel kept{moved, std::min(size, parcel.size), parcel.tag};
          if (!intact(kept)) corrupted.fetch_add(1);
          parcel.block = moved;
          parcel.size = size;
          fill(parcel);
        }
      }
      int target = static_cast<int>(random() % threadCount);
      if (target == self) {
        own.push_back(parcel);
        if (own.size() > 16) {
          Parcel old = own[random() % own.size()];
          own.erase(std::find_if(own.begin(), own.end(), [&](const Parcel& p) { return p.block == old.block; }));
          if (!intact(old)) corrupted.fetch_add(1);
          free(old.block);
        }
      } else {
        std::lock_guard<std::mutex> hold(mailboxes[target].mutex);
        mailboxes[target].parcels.push_back(parcel);
      }
      receive(false);
    }
    for (const Parcel& parcel : own) {
      if (!intact(parcel)) corrupted.fetch_add(1);
      free(parcel.block);
    }
    producing.fetch_sub(1);
    while (producing.load() > 0) receive(true);
    // Each thread lowers producing after its last send, so nothing arrives once zero is seen. This
    // last sweep takes parcels that came between the loop's final receive and that moment.
    receive(true);
  };

  std::vector<std::thread> threads;
  for (int i = 0; i < threadCount; ++i) threads.emplace_back(worker, i);
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(corrupted.load(), 0);
  EXPECT_EQ(refused.load(), 0);
  Statistics after = statistics();
  EXPECT_LE(after.arenas, kMaximumArenas);
  EXPECT_EQ(after.directBytes, 0u) << "every direct region went back";
  // Each arena keeps its first region and one spare; the exited threads'
  // caches were handed back.
  EXPECT_LE(after.mappedBytes, static_cast<size_t>(after.arenas) * 3 * kGranularity);
}

}  // namespace
}  // namespace ryx::memory
