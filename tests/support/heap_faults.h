// Out-of-memory loops over the heap layer's fault injection (the static
// archive only): run an operation with its 1st, 2nd, ... allocation refused
// until a run completes without reaching the refused call, and check after
// each run that no block was left behind.
#ifndef RYXTEXT_TESTS_SUPPORT_HEAP_FAULTS_H_
#define RYXTEXT_TESTS_SUPPORT_HEAP_FAULTS_H_

#include <gtest/gtest.h>

#include "core/heap_faults.h"
#include "support/held.h"

namespace testing_support {

// Called in an attempt after its checks, before it restores the state for
// the next run: a run whose operation never reached the refused call must
// not have the restoring call refused instead.
inline void admitTheRest() {
  if (!ryx::heap::faults::failed()) ryx::heap::faults::failAt(0);
}

// `attempt()` runs the operation and releases everything it made; it can
// ask ryx::heap::faults::failed() whether an allocation was refused, to
// check the failure result. Returns the number of allocations a full run
// made.
template <class Attempt>
int64_t forEachAllocationFailure(Attempt attempt) {
  constexpr int64_t kMostAllocations = 100000;
  for (int64_t nth = 1; nth <= kMostAllocations; ++nth) {
    SCOPED_TRACE(testing::Message() << "allocation " << nth << " refused");
    int64_t before = ryx::heap::faults::outstanding();
    ryx::heap::faults::failAt(nth);
    attempt();
    bool refused = ryx::heap::faults::failed();
    int64_t calls = ryx::heap::faults::calls();
    ryx::heap::faults::failAt(0);
    EXPECT_EQ(ryx::heap::faults::outstanding(), before) << "blocks left behind";
    if (!refused) return calls;
  }
  ADD_FAILURE() << "the operation never completed";
  return -1;
}

// The loop of a call that makes one object: with an allocation refused,
// `make()` gives null; without, an object that `check` examines. The
// object is released after each run, whatever the checks found.
template <class Make, class Check>
void expectNullOrWhole(Make make, Check check) {
  forEachAllocationFailure([&] {
    auto made = held(make());
    if (ryx::heap::faults::failed()) {
      EXPECT_EQ(made.get(), nullptr);
    } else {
      ASSERT_NE(made.get(), nullptr);
      check(made.get());
    }
    admitTheRest();
  });
}

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_SUPPORT_HEAP_FAULTS_H_
