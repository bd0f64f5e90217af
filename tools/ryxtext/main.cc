// ryxtext: the command-line face of the library.
#include <cstdio>
#include <cstring>

#include "command.h"

#ifndef RYXTEXT_VERSION
#define RYXTEXT_VERSION "unknown"
#endif

namespace {

void printHelp(std::FILE* out) {
  std::fprintf(out,
               "usage: ryxtext COMMAND [ARGS...]\n"
               "       ryxtext --help | --version\n"
               "\n"
               "TEXT arguments are UTF-8; \"-\" reads them from standard input. Commands that\n"
               "read a FILE read standard input when it is \"-\" or missing.\n"
               "\n"
               "Commands:\n");
  for (const tool::Command* command : tool::commands())
    std::fprintf(out, "  %-12s %s\n      %s %s\n", command->name, command->summary, command->name, command->usage);
  std::fprintf(out,
               "\n"
               "Exit status: 0 on success, 1 when the input cannot be processed, 2 on a usage\n"
               "error.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    printHelp(stderr);
    return tool::kExitUsage;
  }
  const char* name = argv[1];
  if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0 || std::strcmp(name, "help") == 0) {
    printHelp(stdout);
    return tool::kExitOk;
  }
  if (std::strcmp(name, "--version") == 0) {
    std::printf("ryxtext %s\n", RYXTEXT_VERSION);
    return tool::kExitOk;
  }
  for (const tool::Command* command : tool::commands()) {
    if (std::strcmp(command->name, name) != 0) continue;
    std::vector<std::string_view> args(argv + 2, argv + argc);
    for (std::string_view arg : args) {
      if (arg == "--help") {
        std::printf("usage: ryxtext %s %s\n%s\n", command->name, command->usage, command->summary);
        return tool::kExitOk;
      }
    }
    int status = command->run(args);
    if (std::fflush(stdout) != 0 && status == tool::kExitOk) status = tool::fail("cannot write standard output");
    return status;
  }
  std::fprintf(stderr, "ryxtext: unknown command '%s'\nTry 'ryxtext --help'.\n", name);
  return tool::kExitUsage;
}
