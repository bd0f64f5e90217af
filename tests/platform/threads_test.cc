/*
 * Runs collation, search and code page conversion on several threads at once and compares each
 * round's text with what one thread gives afterwards; a second test has threads contend for one
 * lock. The racing threads spin on a shared flag so that they start together, each writes only its
 * own row of results, and the main thread reads the rows after joining.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/code_page.h"
#include "platform/collation.h"
#include "platform/lock.h"

namespace ryx::platform {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 200;

struct Work {
  const char16_t* a;
  const char16_t* b;
  int32_t flags;
};

const Work kWork[] = {
    {u"a", u"A", 0},
    {u"caf\u00e9", u"CAFE", kCollateIgnoreCase | kCollateIgnoreDiacritics},
    {u"\u00e9t\u00e9 \u00c9T\u00c9", u"\u00e9T\u00e9", kCollateIgnoreCase},
    {u"Stra\u00dfe", u"strasse", kCollateIgnoreDiacritics},
    {u"\u65e5\u672c\u8a9e\u3068\u65e5\u672c", u"\u65e5\u672c", 0},
};
constexpr uint32_t kPages[] = {kCodePageWindowsLatin1, kCodePageDos,  kCodePageMacRoman,
                               kCodePageShiftJis,      kCodePageUtf8, kCodePageLatin1};

// One round's results as text, so that threads and the reference compare whole.
std::string runRound(int round) {
  std::string out;
  for (const Work& w : kWork) {
    out += std::to_string(compareText(w.a, -1, w.b, -1, w.flags));
    int32_t length = 0;
    out += ',' + std::to_string(findText(w.a, -1, w.b, -1, w.flags, round % 2, &length));
    out += ',' + std::to_string(length) + ';';
  }
  for (uint32_t page : kPages) {
    // The modulus is the number of entries in kWork and must change with it; round 7 converts
    // entry 2 on every page.
    const Work& w = kWork[round % 5];
    char bytes[64];
    int32_t count = wideToMultiByte(page, w.a, -1, bytes, sizeof bytes);
    // A negative count would turn into a huge size_t in append, so a failed conversion adds no
    // bytes.
    out.append(bytes, count > 0 ? count : 0);
    char16_t units[64];
    int32_t unitCount = multiByteToWide(page, bytes, count, units, 64);
    // A page that cannot carry the text may give "!" here. That is no failure, since the mark only
    // has to agree with the reference run.
    out += std::u16string(units, unitCount > 0 ? unitCount : 0) == std::u16string(w.a) ? "=" : "!";
  }
  return out;
}

// Runs first in this process so that the collators and converters are opened
// by racing threads, not by the reference run.
TEST(PlatformThreadsTest, ConcurrentCollationAndConversionAgreeWithOneThread) {
  std::atomic<bool> go{false};
  std::vector<std::vector<std::string>> results(kThreads, std::vector<std::string>(kRounds));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load(std::memory_order_acquire)) {
      }
      // The offset sets the threads to different entries at the same time: thread 3 in round 4
      // computes runRound(7), and the check below repeats that sum.
      for (int round = 0; round < kRounds; ++round) results[t][round] = runRound(round + t);
    });
  }
  go.store(true, std::memory_order_release);
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int round = 0; round < kRounds; ++round) {
      ASSERT_EQ(results[t][round], runRound(round + t)) << "thread " << t << " round " << round;
    }
  }
  // Agreement alone would also hold if every run failed alike, so one known result is checked.
  EXPECT_EQ(runRound(0).substr(0, 2), "1,");  // "a" sorts before "A"
}

TEST(PlatformThreadsTest, LockExcludes) {
  static Lock lock;  // constant-initialised, as the library's static locks are
  int64_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        LockGuard guard(lock);
        ++counter;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // An increment lost to a race would leave the sum below 160000.
  EXPECT_EQ(counter, int64_t{kThreads} * 20000);
  EXPECT_TRUE(lock.tryLock());
  EXPECT_FALSE(lock.tryLock());
  lock.unlock();
}

}  // namespace
}  // namespace ryx::platform
