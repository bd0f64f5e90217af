// ryxtext regex: whole-subject matching with the library's regular
// expression, which also tells why a pattern does not compile.
#include <ryxtext/regex.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "arguments.h"
#include "command.h"
#include "held.h"
#include "text_operand.h"

namespace tool {

namespace {

// PCRE's message for the pattern last set on `regex` when it did not
// compile, with the byte offset where it stopped; empty when it compiled.
std::string compileError(IRegularExpression* regex) {
  Held<IRegularExpressionExtension> extension = queried<IRegularExpressionExtension>(regex);
  if (!extension) return {};
  RegexCompileError error;
  if (!extension->getCompileError(&error)) return {};
  return "PATTERN does not compile at offset " + std::to_string(error.offset) + ": " + error.reason;
}

// Prints "match" or "no match" for one subject; false when the subject
// cannot be matched as given (a NUL byte) or the output fails.
bool report(IRegularExpression* regex, const std::string& subject, bool& allMatched) {
  // The matcher takes a C string, which would end at the NUL: "ab\0cd" would be judged as "ab".
  // Such a subject counts as unmatched, and returning true lets the remaining subjects be tried.
  if (subject.find('\0') != std::string::npos) {
    warn("SUBJECT holds a NUL byte");
    allMatched = false;
    return true;
  }
  bool matched = regex->isFullMatchCString(subject.c_str());
  // Once false it stays false, so a later match cannot hide an earlier miss from the exit status.
  allMatched = allMatched && matched;
  return writeOut(matched ? "match\n" : "no match\n");
}

int runRegex(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"-i", "--ignore-case"}, {});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.empty()) return usageError("expected a PATTERN");
  int32_t flags = parsed.has("-i") || parsed.has("--ignore-case") ? kRegexCaseInsensitive : 0;
  size_t fromInput = 0;  // operands that read standard input
  for (std::string_view operand : parsed.operands) fromInput += operand == "-";
  if (parsed.operands.size() == 1) fromInput += 1;
  if (fromInput > 1) return usageError("standard input can give only one of PATTERN and the subjects");
  std::string pattern;
  if (!readTextOperand(parsed.operands[0], pattern)) return kExitFailure;
  if (pattern.find('\0') != std::string::npos) return usageError("PATTERN holds a NUL byte");

  Held<IRegularExpression> regex(CreateRegularExpression());
  if (!regex) return fail("no regular expression (out of memory, or a library built without PCRE)");
  regex->setPatternCString(pattern.c_str(), flags);
  std::string error = compileError(regex.get());
  if (!error.empty()) return usageError(error);
  bool allMatched = true;
  if (parsed.operands.size() == 1) {
    // A filter: each line of standard input is a subject.
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!report(regex.get(), line, allMatched)) return fail("cannot write standard output");
    }
    if (std::cin.bad()) return fail("standard input: read error");
  }
  for (size_t i = 1; i < parsed.operands.size(); ++i) {
    std::string subject;
    if (!readTextOperand(parsed.operands[i], subject)) return kExitFailure;
    if (!report(regex.get(), subject, allMatched)) return fail("cannot write standard output");
  }
  return allMatched ? kExitOk : kExitFailure;
}

}  // namespace

extern const Command kRegexCommand = {"regex", "[-i] PATTERN [SUBJECT...]",
                                      "tell whether whole subjects match a PCRE pattern",
                                      "Prints \"match\" or \"no match\" for each SUBJECT, one line each, in order:\n"
                                      "a match spans the whole subject. Without SUBJECT, each line of standard\n"
                                      "input is one; \"-\" as PATTERN or SUBJECT reads it from standard input.\n"
                                      "  -i, --ignore-case  letters match in either case\n"
                                      "Exit status: 0 when every subject matches, 1 when one does not (or holds\n"
                                      "a NUL byte, or a match reaches PCRE's limits), 2 when PATTERN does not\n"
                                      "compile (PCRE's message and the byte offset are printed).\n",
                                      runRegex};

}  // namespace tool
