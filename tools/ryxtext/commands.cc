// The command table. Each command lives in the file of its group.
#include "command.h"

namespace tool {

extern const Command kStringInfoCommand;

const std::vector<const Command*>& commands() {
  static const std::vector<const Command*> table = {
      &kStringInfoCommand,
  };
  return table;
}

}  // namespace tool
