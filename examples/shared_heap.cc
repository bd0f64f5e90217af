// The library's heap as other modules use it: blocks from core_malloc
// grown with core_realloc, handed to another thread and freed there.
#include <ryxtext/ryxtext.h>

#include <cstdio>
#include <cstring>
#include <thread>

int main() {
  // A buffer that grows as a module appends to it; a failed core_realloc
  // leaves the old block as it was and still the caller's.
  char* text = static_cast<char*>(core_malloc(16));
  if (!text) return 1;
  std::strcpy(text, "blocks");
  uint32_t size = 16;
  for (int i = 0; i < 10; ++i) {
    char* grown = static_cast<char*>(core_realloc(text, size *= 2));
    if (!grown) {
      core_free(text);
      return 1;
    }
    text = grown;
  }
  std::strcat(text, " cross threads");
  // Any thread may free a block any other thread allocated.
  std::thread other([text] {
    std::printf("%s (%u bytes), freed on another thread\n", text, 16u << 10);
    core_free(text);
  });
  other.join();
  return 0;
}
