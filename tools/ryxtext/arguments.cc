/*
 * Splits an argument list into options and operands in one pass from left to right, and answers
 * lookups on the result. Parsed names, values and operands are views, so the characters behind
 * `args` and the option lists must outlive the ParsedArgs. Parsing stops at the first error and
 * returns what it has gathered so far, so `error` has to be checked before the rest is used.
 */
#include "arguments.h"

namespace tool {
namespace {

bool listed(const std::vector<std::string_view>& list, std::string_view name) {
  for (std::string_view entry : list)
    if (entry == name) return true;
  return false;
}

// The one-letter option "-<letter>" in `list`, or null.
const std::string_view* entryFor(const std::vector<std::string_view>& list, char letter) {
  for (const std::string_view& entry : list)
    if (entry.size() == 2 && entry[0] == '-' && entry[1] == letter && letter != '-') return &entry;
  return nullptr;
}

}  // namespace

// Spellings are not merged: a caller that accepts both "-d" and "--decode" has to ask for each.
bool ParsedArgs::has(std::string_view name) const {
  for (const auto& option : options)
    if (option.first == name) return true;
  return false;
}

std::string_view ParsedArgs::value(std::string_view name, std::string_view fallback) const {
  std::string_view found = fallback;
  for (const auto& option : options)
    if (option.first == name) found = option.second;  // the last one wins
  return found;
}

ParsedArgs parseArgs(const std::vector<std::string_view>& args, const std::vector<std::string_view>& flags,
                     const std::vector<std::string_view>& valued) {
  ParsedArgs parsed;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string_view name = arg, value;
    bool inlineValue = false;
    if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    } else if (!arg.starts_with("--") && arg.size() > 2 && !listed(flags, arg) && !listed(valued, arg)) {
      // A valued letter in first place takes the rest as its value. Further back it does not:
      // "-dw76" finds the flag d, stops at w and ends as an unknown option.
      if (const std::string_view* letter = entryFor(valued, arg[1])) {  // "-w76"
        parsed.options.emplace_back(*letter, arg.substr(2));
        continue;
      }
      std::vector<std::string_view> group;  // "-dc"
      for (size_t k = 1; k < arg.size(); ++k) {
        const std::string_view* flag = entryFor(flags, arg[k]);
        if (!flag) break;
        group.push_back(*flag);
      }
      // All or nothing: "-dx" with only d known collects one flag for two letters, so no option is
      // added and the error below reports the whole argument.
      if (group.size() == arg.size() - 1) {
        for (std::string_view flag : group) parsed.options.emplace_back(flag, std::string_view());
        continue;
      }
    }
    // A flag with an inline value, such as "--decode=1", falls through to the unknown option
    // error.
    if (listed(flags, name) && !inlineValue) {
      parsed.options.emplace_back(name, std::string_view());
    } else if (listed(valued, name)) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) {
          parsed.error = "option " + std::string(name) + " needs a value";
          return parsed;
        }
        // The next argument is taken whatever it looks like: "-w -d" gives -w the value "-d".
        value = args[++i];
      }
      parsed.options.emplace_back(name, value);
    } else {
      parsed.error = "unknown option " + std::string(arg);
      return parsed;
    }
  }
  return parsed;
}

bool asksForHelp(const std::vector<std::string_view>& args) {
  for (std::string_view arg : args) {
    if (arg == "--") return false;
    if (arg == "--help") return true;
  }
  return false;
}

}  // namespace tool
