// Uses ryxtext through its installed headers and library only.
#include <ryxtext/ryxtext.h>

#include <cstdio>

int main() {
  String text;
  if (text.assign(u"consumer") != kResultOk || text.length() != 8) {
    std::puts("String value did not take its text");
    return 1;
  }
  String copy = text;
  std::printf("%d units, shared: %s\n", copy.length(), copy.get() == text.get() ? "yes" : "no");
  return 0;
}
