// The command table. Each command lives in the file of its group.
#include "command.h"

namespace tool {

// A const object at namespace scope is local to its file unless declared extern, so the
// definitions these refer to must say `extern` too.
extern const Command kStringInfoCommand;
extern const Command kFormatCommand;
extern const Command kScanCommand;
extern const Command kHashCommand;
extern const Command kStrCommand;
extern const Command kBase64Command;
extern const Command kBase32Command;
extern const Command kBase16Command;
extern const Command kDeflateCommand;
extern const Command kInflateCommand;
extern const Command kCrc32Command;
extern const Command kTranscodeCommand;

const std::vector<const Command*>& commands() {
  // Built on the first call and kept for good, so the returned reference stays valid. It stores
  // addresses only, never reading a command while it is built.
  static const std::vector<const Command*> table = {
      &kStringInfoCommand,
      &kFormatCommand,
      &kScanCommand,
      &kHashCommand,
      &kStrCommand,
      &kBase64Command,
      &kBase32Command,
      &kBase16Command,
      &kDeflateCommand,
      &kInflateCommand,
      &kCrc32Command,
      &kTranscodeCommand,
  };
  return table;
}

}  // namespace tool
