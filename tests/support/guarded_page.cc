#include "support/guarded_page.h"

#include <sys/mman.h>

namespace testing_support {

GuardedPage::GuardedPage() {
  void* span = mmap(nullptr, 3 * kPage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  base_ = static_cast<char*>(span);
  munmap(base_, kPage);
  munmap(base_ + 2 * kPage, kPage);
  mprotect(base_ + kPage, kPage, PROT_READ | PROT_WRITE);
}

GuardedPage::~GuardedPage() { munmap(base_ + kPage, kPage); }

}  // namespace testing_support
