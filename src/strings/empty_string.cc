// The shared empty string behind GetEmptyString: one process-wide string
// object without text. Created during load (below), or by a first use after
// an earlier teardown; released by the module teardown. Callers never
// change it: a String value clones before any change.
#include <atomic>

#include "core/module.h"
#include "strings/unicode_string.h"

namespace ryx {
namespace {

// The module's one reference. Creation races are settled by a
// compare-exchange: the loser releases its copy, so one object is shared.
std::atomic<PlatformUnicodeString*> emptyString;

void releaseEmptyString() {
  if (PlatformUnicodeString* string = emptyString.exchange(nullptr, std::memory_order_acq_rel)) string->release();
}

// At load: register the teardown step, then create the string so that it
// exists before any caller can run.
const bool registered = module::registerTeardown(module::TeardownStage::kEmptyString, releaseEmptyString) &&
                        GetEmptyString() != nullptr;

}  // namespace
}  // namespace ryx

RYXTEXT_API IString* GetEmptyString() {
  using ryx::PlatformUnicodeString;
  PlatformUnicodeString* string = ryx::emptyString.load(std::memory_order_acquire);
  if (string) return string;
  PlatformUnicodeString* created = PlatformUnicodeString::create();
  if (!created) return nullptr;
  if (ryx::emptyString.compare_exchange_strong(string, created, std::memory_order_acq_rel)) return created;
  created->release();
  return string;
}
