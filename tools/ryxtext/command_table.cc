// The command table, built from command_list.inc.
#include "command.h"

namespace tool {

#define COMMAND(name) extern const Command name;
#include "command_list.inc"
#undef COMMAND

const std::vector<const Command*>& commands() {
  static const std::vector<const Command*> table = {
#define COMMAND(name) &name,
#include "command_list.inc"
#undef COMMAND
  };
  return table;
}

}  // namespace tool
