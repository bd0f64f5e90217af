// The writer tests' way to a writer: CreateTextWriter for the interface T,
// asked for T.
#ifndef RYXTEXT_TESTS_WRITERS_CREATE_WRITER_H_
#define RYXTEXT_TESTS_WRITERS_CREATE_WRITER_H_

#include <gtest/gtest.h>
#include <ryxtext/writers.h>

#include "core/ref_ptr.h"

namespace ryx {

// A new writer of the kind T names; a failure fails the calling test.
template <class T>
RefPtr<T> createWriter() {
  RefPtr<ITextWriter> writer = RefPtr<ITextWriter>::adopt(CreateTextWriter(&T::iid));
  EXPECT_TRUE(writer);
  RefPtr<T> result = queryRef<T>(writer.get());
  EXPECT_TRUE(result);
  return result;
}

}  // namespace ryx

#endif  // RYXTEXT_TESTS_WRITERS_CREATE_WRITER_H_
