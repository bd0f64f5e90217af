// Fault injection for the heap layer, compiled only into the static archive
// that the unit tests link (RYXTEXT_HEAP_FAULT_INJECTION); the shared
// library has none of it. A test makes the Nth allocation from now fail and
// checks that the operation failed cleanly: a null or kOutOfMemory result,
// the old state kept, and no block left outstanding.
#ifndef RYXTEXT_CORE_HEAP_FAULTS_H_
#define RYXTEXT_CORE_HEAP_FAULTS_H_

#include <stdint.h>

namespace ryx::heap::faults {

// Makes the nth allocate or resize call from now fail (1: the next one);
// 0 turns failures off. Resets calls().
void failAt(int64_t nth);
// allocate and resize calls since the last failAt, the failed one included.
int64_t calls();
// True once the call chosen by failAt has been refused.
bool failed();
// Blocks handed out by this layer and not yet freed.
int64_t outstanding();

}  // namespace ryx::heap::faults

#endif  // RYXTEXT_CORE_HEAP_FAULTS_H_
