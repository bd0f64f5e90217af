#include "core/module.h"

#include <atomic>

#include "platform/c_locale.h"
#include "platform/code_page.h"
#include "platform/collation.h"

namespace ryx::module {
namespace {

constexpr int kStepsPerStage = 16;
constexpr int kStageCount = static_cast<int>(TeardownStage::kCount);

// A plain step in a link of its own.
struct StepLink {
  TeardownLink link;  // first: the link's address is the StepLink's
  std::atomic<TeardownStep> step;
};

// Trivially destructible on purpose: the registry must outlive every static
// destructor of the library. Zero-initialised before any initialiser runs.
// Each stage's steps form a list, newest first: head -> ... -> null.
struct Stage {
  std::atomic<TeardownLink*> head;
  std::atomic<int> claimed;  // slots of `plain` handed out
  StepLink plain[kStepsPerStage];
};
// constinit: value-initialised, so that no dynamic initialiser can run after
// another translation unit's static initialiser has registered a step (GCC
// for MinGW zero-stored a default-initialised array at run time, after the
// constant tables had registered theirs).
constinit Stage stages[kStageCount] = {};
constinit std::atomic<bool> tornDown{false};

void runPlain(TeardownLink* link) {
  if (TeardownStep step = reinterpret_cast<StepLink*>(link)->step.load(std::memory_order_acquire)) step();
}

}  // namespace

// The platform layer opens its ICU objects and the "C" locale on first use;
// closing them is part of the module's end, after the objects that might
// still use them.
static const bool platformRegistered = registerTeardown(TeardownStage::kPlatform, platform::closeCollators) &&
                                       registerTeardown(TeardownStage::kPlatform, platform::closeConverters) &&
                                       registerTeardown(TeardownStage::kPlatform, platform::closeCLocale);

bool registerTeardown(TeardownStage stage, TeardownStep step) {
  Stage& s = stages[static_cast<int>(stage)];
  int slot = s.claimed.fetch_add(1, std::memory_order_relaxed);
  if (slot >= kStepsPerStage) return false;
  StepLink& plain = s.plain[slot];
  plain.step.store(step, std::memory_order_relaxed);
  plain.link.run = runPlain;
  registerTeardown(stage, &plain.link);
  return true;
}

void registerTeardown(TeardownStage stage, TeardownLink* link) {
  std::atomic<TeardownLink*>& head = stages[static_cast<int>(stage)].head;
  // Release: the teardown that reads the head sees the link's fields.
  link->next = head.load(std::memory_order_relaxed);
  while (!head.compare_exchange_weak(link->next, link, std::memory_order_release, std::memory_order_relaxed)) {
  }
}

void runTeardown() {
  if (tornDown.exchange(true, std::memory_order_acq_rel)) return;
  for (Stage& s : stages) {
    // Newest first: the steps of a stage run in reverse order of registration.
    TeardownLink* link = s.head.exchange(nullptr, std::memory_order_acquire);
    while (link) {
      TeardownLink* next = link->next;  // read first: the step may reuse the link
      link->run(link);
      link = next;
    }
  }
}

}  // namespace ryx::module
