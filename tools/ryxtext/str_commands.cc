// The `str` command: the string object's comparison, search, case mapping,
// folding, trimming and tokenizing, one subcommand each.
#include <ryxtext/strings.h>

#include <cinttypes>
#include <string>

#include "command.h"

namespace tool {
namespace {

// Runs the text subcommands of `str`: runStr picks a handler by the first argument, and the
// handler parses its options, loads its operands, calls the string object and prints the result.
// The command record and the handlers need each other, since the record holds runStr while the
// handlers pass the record to usageError and loadText. Declaring runStr ahead of the record, and
// defining the record ahead of the handlers, resolves that circle. Each handler returns the exit
// status, which runStr hands back unchanged.
int runStr(const std::vector<std::string_view>& args);

}  // namespace

// Initialized at namespace scope with extern, so that other files can link to it although it is
// const. It has to stay outside the unnamed namespace, which would make it local to this file
// again.
extern const Command kStrCommand = {
    "str",
    "compare A B [--ignore-case] [--ignore-diacritics] | find TEXT SEARCH [--reverse] [--ignore-case] | "
    "fold|upper|lower|capitalize|trim TEXT | tokenize TEXT DELIMITERS [--keep-empty]",
    "string operations: compare prints -1, 0 or 1; find prints the index of the match in UTF-16 units (-1: none); "
    "fold, upper, lower, capitalize and trim print the changed TEXT; tokenize prints one token a line, a tab, and "
    "the delimiter that ended it (none after the last)",
    runStr};

namespace {

// Whether more than one operand asks for standard input.
bool readsStdinTwice(const std::vector<std::string_view>& operands) {
  // Counts operands that are exactly "-"; a text such as "-x" does not match. One is fine, while
  // two would compete for a single input stream that the first read uses up.
  int count = 0;
  for (std::string_view operand : operands) count += operand == "-";
  return count > 1;
}

// Makes a single write of text and newline together. The caller sees one false for both ways to
// fail, conversion and output.
bool printLine(const String& text) {
  std::string utf8;
  if (!toUtf8(text, utf8)) return false;
  utf8 += '\n';
  return writeOut(utf8);
}

// A token or delimiter on a line of its own: backslash, tab, CR and LF
// escaped so that each token stays one line.
std::string escaped(std::string_view utf8) {
  // Works byte by byte, which suits UTF-8: the bytes of a multibyte character are all 0x80 or
  // above and cannot match one of the four cases. The backslash is escaped as well so that the
  // result stays unambiguous: a real tab becomes \t, while a backslash followed by the letter t
  // becomes \\t.
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Both options may be given together; their flags are combined with a bitwise or, and 0 asks for a
// comparison with neither.
int runCompare(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"--ignore-case", "--ignore-diacritics"}, {});
  if (!parsed.error.empty()) return usageError(kStrCommand, parsed.error);
  if (parsed.operands.size() != 2) return usageError(kStrCommand, "compare expects A and B");
  if (readsStdinTwice(parsed.operands)) return usageError(kStrCommand, "only one operand can be \"-\"");
  String a, b;
  int status = kExitOk;
  // The || stops at the first operand that fails to load, so status holds the result of that one.
  if (!loadText(kStrCommand, parsed.operands[0], a, status) || !loadText(kStrCommand, parsed.operands[1], b, status))
    return status;
  int32_t flags =
      (parsed.has("--ignore-case") ? kIgnoreCase : 0) | (parsed.has("--ignore-diacritics") ? kIgnoreDiacritics : 0);
  int32_t order = a->compare(b.get(), flags);
  // Values outside -1 to 1 are the collation's way to report failure. They lead to an error
  // message, and nothing goes to standard output.
  if (order < -1 || order > 1) return fail("str compare: the collation failed");
  std::printf("%" PRId32 "\n", order);
  return kExitOk;
}

// TEXT comes first and SEARCH second, and the order matters: the first operand is the one
// searched. The printed index counts UTF-16 units, so a character outside the BMP ahead of the
// match adds 2.
int runFind(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"--reverse", "--ignore-case"}, {});
  if (!parsed.error.empty()) return usageError(kStrCommand, parsed.error);
  if (parsed.operands.size() != 2) return usageError(kStrCommand, "find expects TEXT and SEARCH");
  if (readsStdinTwice(parsed.operands)) return usageError(kStrCommand, "only one operand can be \"-\"");
  String text, search;
  int status = kExitOk;
  if (!loadText(kStrCommand, parsed.operands[0], text, status) ||
      !loadText(kStrCommand, parsed.operands[1], search, status))
    return status;
  int32_t flags = (parsed.has("--reverse") ? kReverseSearch : 0) | (parsed.has("--ignore-case") ? kIgnoreCase : 0);
  // The result is printed as it comes, -1 included, and finding nothing is not treated as an
  // error.
  std::printf("%" PRId32 "\n", text->indexOf(search.get(), flags));
  return kExitOk;
}

// Takes no options, so both lists given to parseArgs are empty. The name must be one of the five
// that runStr lets through, because it is not checked again here.
int runTransform(std::string_view name, const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {});
  if (!parsed.error.empty()) return usageError(kStrCommand, parsed.error);
  if (parsed.operands.size() != 1) return usageError(kStrCommand, std::string(name) + " expects one TEXT");
  String text;
  int status = kExitOk;
  if (!loadText(kStrCommand, parsed.operands[0], text, status)) return status;
  // Must come before the in-place changes below; if it fails, the command ends without printing
  // the text.
  if (!text.unshare()) return fail("str: out of memory");
  if (name == "fold") {
    text->foldToAscii();
  } else if (name == "upper") {
    text->toUppercase();
  } else if (name == "lower") {
    text->toLowercase();
  } else if (name == "capitalize") {
    text->capitalize();
  } else {
    // No test for "trim" is needed: the other four names have been handled above.
    text->trimWhitespace();
  }
  if (!printLine(text)) return fail("str: cannot write standard output");
  return kExitOk;
}

// With no delimiters, the text becomes a single line that ends in a tab and newline, the same
// shape as a last token. With delimiters, the tokenizer splits the text and the loop builds one
// line per token.
int runTokenize(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"--keep-empty"}, {});
  if (!parsed.error.empty()) return usageError(kStrCommand, parsed.error);
  if (parsed.operands.size() != 2) return usageError(kStrCommand, "tokenize expects TEXT and DELIMITERS");
  if (readsStdinTwice(parsed.operands)) return usageError(kStrCommand, "only one operand can be \"-\"");
  String text, delimiters;
  int status = kExitOk;
  if (!loadText(kStrCommand, parsed.operands[0], text, status) ||
      !loadText(kStrCommand, parsed.operands[1], delimiters, status))
    return status;
  // tokenize needs a block behind both texts; an empty text has no tokens.
  if (text.isEmpty()) return kExitOk;
  std::string out;
  if (delimiters.isEmpty()) {  // no delimiters: the whole text is the one token
    std::string utf8;
    if (!toUtf8(text, utf8)) return fail("str tokenize: out of memory");
    if (!writeOut(escaped(utf8) + "\t\n")) return fail("str: cannot write standard output");
    return kExitOk;
  }
  // The tokenizer itself decides about empty tokens through this flag; the loop prints every token
  // it is handed.
  IStringTokenizer* tokenizer = text->tokenize(delimiters.get(), parsed.has("--keep-empty") ? kKeepEmptyTokens : 0);
  if (!tokenizer) return fail("str tokenize: out of memory");
  bool ok = true;
  // A failed conversion clears ok and ends the loop early, and the lines gathered in out are then
  // discarded.
  while (ok && !tokenizer->done()) {
    char16_t delimiter = 0;
    const String* token = tokenizer->nextToken(delimiter);
    std::string utf8;
    ok = toUtf8(*token, utf8);
    out += escaped(utf8);
    // This is the one raw tab on a line, as tabs inside tokens and delimiters are escaped. A
    // reader can split at it.
    out += '\t';
    if (delimiter) {
      char16_t unit[2] = {delimiter, 0};
      String delimiterText;
      ok = ok && delimiterText.assign(unit, 1) == kResultOk && toUtf8(delimiterText, utf8);
      out += escaped(utf8);
    }
    out += '\n';
  }
  // Comes before both error returns, so the tokenizer is released however the loop ended.
  tokenizer->release();
  if (!ok) return fail("str tokenize: out of memory");
  if (!writeOut(out)) return fail("str: cannot write standard output");
  return kExitOk;
}

// The handlers receive the arguments without the subcommand name, so their operands start at index
// 0. The names tested here must match those in the usage text of kStrCommand.
int runStr(const std::vector<std::string_view>& args) {
  if (args.empty()) return usageError(kStrCommand, "expected a subcommand");
  std::string_view name = args[0];
  std::vector<std::string_view> rest(args.begin() + 1, args.end());
  if (name == "compare") return runCompare(rest);
  if (name == "find") return runFind(rest);
  if (name == "fold" || name == "upper" || name == "lower" || name == "capitalize" || name == "trim")
    return runTransform(name, rest);
  if (name == "tokenize") return runTokenize(rest);
  return usageError(kStrCommand, "unknown subcommand '" + std::string(name) + "'");
}

}  // namespace
}  // namespace tool
