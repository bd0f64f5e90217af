#include "core/module.h"

#include <atomic>

#include "platform/code_page.h"
#include "platform/collation.h"

namespace ryx::module {
namespace {

constexpr int kStepsPerStage = 16;
constexpr int kStageCount = static_cast<int>(TeardownStage::kCount);

// Trivially destructible on purpose: the registry must outlive every static
// destructor of the library. Zero-initialised before any initialiser runs.
struct Stage {
  std::atomic<int> claimed;  // slots handed out
  std::atomic<TeardownStep> steps[kStepsPerStage];
};
Stage stages[kStageCount];
std::atomic<bool> tornDown;

}  // namespace

// The platform layer opens its ICU objects on first use; closing them is
// part of the module's end, after the objects that might still use them.
static const bool platformRegistered = registerTeardown(TeardownStage::kStaticObjects, platform::closeCollators) &&
                                       registerTeardown(TeardownStage::kStaticObjects, platform::closeConverters);

bool registerTeardown(TeardownStage stage, TeardownStep step) {
  Stage& s = stages[static_cast<int>(stage)];
  int slot = s.claimed.fetch_add(1, std::memory_order_relaxed);
  if (slot >= kStepsPerStage) return false;
  s.steps[slot].store(step, std::memory_order_release);
  return true;
}

void runTeardown() {
  if (tornDown.exchange(true, std::memory_order_acq_rel)) return;
  for (Stage& s : stages) {
    int count = s.claimed.load(std::memory_order_acquire);
    if (count > kStepsPerStage) count = kStepsPerStage;
    for (int i = count - 1; i >= 0; --i) {
      if (TeardownStep step = s.steps[i].load(std::memory_order_acquire)) step();
    }
  }
}

// The shared object's finaliser. glibc runs it on dlclose before this
// library's own static destructors, and at exit after every exit handler
// (including those destructors). Hence the rule in module.h: nothing the
// steps touch is a static with a destructor.
[[gnu::destructor]] static void unloadHook() { runTeardown(); }

}  // namespace ryx::module
