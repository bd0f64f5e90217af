// ryxtext: the command-line face of the library.
#include <cstdio>
#include <cstring>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif
#include <string_view>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "man_page.h"

#ifndef RYXTEXT_VERSION
// Used when the build does not define a version.
#define RYXTEXT_VERSION "unknown"
#endif

namespace {

constexpr const char kTry[] = "Try 'ryxtext --help' for more information.\n";

void printHelp() {
  std::printf(
      "usage: ryxtext COMMAND [ARGS...]\n"
      "       ryxtext COMMAND --help\n"
      "       ryxtext --help | --version\n"
      "\n%s\n"
      "Commands:\n",
      tool::kOperandRules);
  for (const tool::Command* command : tool::commands()) std::printf("  %-12s %s\n", command->name, command->summary);
  std::printf("\n%s", tool::kExitStatusRules);
}

void printCommandHelp(const tool::Command& command) {
  std::printf("usage: ryxtext %s %s\n%s\n", command.name, command.usage, command.summary);
  if (*command.details) std::printf("\n%s", command.details);
}

// Compares the whole name, so an abbreviation is not found. Null means there is no such command,
// and callers must test for it.
const tool::Command* findCommand(std::string_view name) {
  for (const tool::Command* command : tool::commands())
    if (name == command->name) return command;
  return nullptr;
}

}  // namespace

// Standard input and output carry bytes: the C run-time of Windows would
// otherwise turn every LF written into CR LF and stop reading at a ^Z,
// which corrupts UTF-16, compressed and Base-N data alike.
static void useBinaryStandardStreams() {
#if defined(_WIN32)
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

int main(int argc, char** argv) {
  useBinaryStandardStreams();
  if (argc < 2) {
    std::fprintf(stderr, "usage: ryxtext COMMAND [ARGS...]\n%s", kTry);
    return tool::kExitUsage;
  }
  std::string_view name = argv[1];
  if (name == "--man" && argc == 2) {  // the manual page, which the build writes with it
    std::fputs(tool::manPage(RYXTEXT_VERSION).c_str(), stdout);
    return tool::kExitOk;
  }
  if (name == "--help" || name == "-h" || name == "--version") {
    if (argc > 2) {
      std::fprintf(stderr, "ryxtext: %s takes no operands (got '%s')\n%s", argv[1], argv[2], kTry);
      return tool::kExitUsage;
    }
    if (name == "--version") {
      std::printf("ryxtext %s\n", RYXTEXT_VERSION);
    } else {
      printHelp();
    }
    return tool::kExitOk;
  }
  if (name == "help") {  // "ryxtext help [COMMAND]"
    const tool::Command* command = argc == 3 ? findCommand(argv[2]) : nullptr;
    if (argc > 3 || (argc == 3 && !command)) {
      std::fprintf(stderr, "usage: ryxtext help [COMMAND]\n%s", kTry);
      return tool::kExitUsage;
    }
    command ? printCommandHelp(*command) : printHelp();
    return tool::kExitOk;
  }
  const tool::Command* command = findCommand(name);
  if (!command) {
    std::fprintf(stderr, "ryxtext: %s '%s'\n%s", name.starts_with("-") ? "unknown option" : "unknown command", argv[1],
                 kTry);
    return tool::kExitUsage;
  }
  tool::setCurrentCommand(command);
  std::vector<std::string_view> args(argv + 2, argv + argc);
  if (tool::asksForHelp(args)) {
    printCommandHelp(*command);
    return tool::kExitOk;
  }
  int status = command->run(args);
  if (std::fflush(stdout) != 0 && status == tool::kExitOk) status = tool::fail("cannot write standard output");
  return status;
}
