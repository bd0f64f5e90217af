/*
 * Gives messages one shape on standard error and pairs them with the exit code to return. They
 * name the command last passed to setCurrentCommand, which is kept by pointer; before that call
 * the name prints as "?" and usageError leaves out the usage lines.
 */
#include "command.h"

#include <cstdio>

namespace tool {
namespace {

const Command* current = nullptr;

void print(std::string_view message) {
  std::fprintf(stderr, "ryxtext: %s: %.*s\n", current ? current->name : "?", static_cast<int>(message.size()),
               message.data());
}

}  // namespace

void setCurrentCommand(const Command* command) { current = command; }

int fail(std::string_view message) {
  print(message);
  return kExitFailure;
}

void warn(std::string_view message) { print(message); }

int usageError(std::string_view message) {
  print(message);
  if (current) {
    std::fprintf(stderr, "usage: ryxtext %s %s\nTry 'ryxtext %s --help' for more information.\n", current->name,
                 current->usage, current->name);
  }
  return kExitUsage;
}

bool writeOut(std::string_view bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size(); }

}  // namespace tool
