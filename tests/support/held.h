// held(): the one reference a creating call handed to a test, kept in a
// RefPtr, so that the object is released when the test's scope ends, a
// failed ASSERT's early return included.
#ifndef RYXTEXT_TESTS_SUPPORT_HELD_H_
#define RYXTEXT_TESTS_SUPPORT_HELD_H_

#include "core/ref_ptr.h"

namespace testing_support {

// Takes over `created`'s reference (null stays null).
template <class T>
ryx::RefPtr<T> held(T* created) {
  return ryx::RefPtr<T>::adopt(created);
}

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_SUPPORT_HELD_H_
