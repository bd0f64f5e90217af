// One readable and writable page between two that cannot be read (not
// mapped on Linux, reserved without access on Windows): for tests that
// prove a pointer is never read past. guarded_page.cc, guarded_page_win32.cc.
#ifndef RYXTEXT_TESTS_SUPPORT_GUARDED_PAGE_H_
#define RYXTEXT_TESTS_SUPPORT_GUARDED_PAGE_H_

#include <stddef.h>

namespace testing_support {

class GuardedPage {
 public:
  GuardedPage();
  ~GuardedPage();
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  char* page() { return base_ + kPage; }
  // The page before it, which no read may touch.
  char* unmapped() { return base_; }

  static constexpr size_t kPage = 4096;

 private:
  char* base_;
};

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_SUPPORT_GUARDED_PAGE_H_
