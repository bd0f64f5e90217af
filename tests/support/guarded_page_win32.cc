#include <windows.h>

#include "support/guarded_page.h"

namespace testing_support {

GuardedPage::GuardedPage() {
  base_ = static_cast<char*>(VirtualAlloc(nullptr, 3 * kPage, MEM_RESERVE, PAGE_NOACCESS));
  VirtualAlloc(base_ + kPage, kPage, MEM_COMMIT, PAGE_READWRITE);
}

GuardedPage::~GuardedPage() { VirtualFree(base_, 0, MEM_RELEASE); }

}  // namespace testing_support
