// The `str` command: the string object's comparison, search, case mapping,
// folding, trimming and tokenizing, one subcommand each.
#include <ryxtext/strings.h>

#include <cinttypes>
#include <string>

#include "arguments.h"
#include "command.h"
#include "held.h"
#include "text_operand.h"
#include "unicode.h"

namespace tool {
namespace {

// Whether more than one operand asks for standard input.
bool readsStdinTwice(const std::vector<std::string_view>& operands) {
  // Standard input can be read to its end just once, so it cannot fill two operands. Each
  // comparison adds 0 or 1: {"-", "abc"} gives 1 and passes, {"-", "-"} gives 2 and is refused.
  int count = 0;
  for (std::string_view operand : operands) count += operand == "-";
  return count > 1;
}

// The newline joins the converted text in one buffer before the write, so a text that cannot be
// converted puts out nothing, not even an empty line. False stands for a failed conversion as well
// as a failed write.
bool printLine(const String& text) {
  std::string utf8;
  if (!toUtf8(text, utf8)) return false;
  utf8 += '\n';
  return writeOut(utf8);
}

// The order goes to standard output, not into the exit status: -1, 0 and 1 all end with kExitOk.
// The arguments are checked before either text is loaded, so a usage error reads no input.
int runCompare(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"--ignore-case", "--ignore-diacritics"}, {});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() != 2) return usageError("compare expects A and B");
  if (readsStdinTwice(parsed.operands)) return usageError("only one operand can be \"-\"");
  String a, b;
  int status = kExitOk;
  // B is not loaded once A has failed. The exit status of the failure comes back from loadText
  // through status and is returned unchanged.
  if (!loadText(parsed.operands[0], a, status) || !loadText(parsed.operands[1], b, status)) return status;
  int32_t flags =
      (parsed.has("--ignore-case") ? kIgnoreCase : 0) | (parsed.has("--ignore-diacritics") ? kIgnoreDiacritics : 0);
  int32_t order = a->compare(b.get(), flags);
  // A valid order is -1, 0 or 1, so a value outside that range can serve as the error signal and
  // must not be printed as a result.
  if (order < -1 || order > 1) return fail("compare: the collation failed");
  std::printf("%" PRId32 "\n", order);
  return kExitOk;
}

// A search without a match is a normal result: it prints -1 and still ends with kExitOk, so a
// script has to look at the number and not at the exit status.
int runFind(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"--reverse", "--ignore-case"}, {});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() != 2) return usageError("find expects TEXT and SEARCH");
  if (readsStdinTwice(parsed.operands)) return usageError("only one operand can be \"-\"");
  String text, search;
  int status = kExitOk;
  if (!loadText(parsed.operands[0], text, status) || !loadText(parsed.operands[1], search, status)) return status;
  int32_t flags = (parsed.has("--reverse") ? kReverseSearch : 0) | (parsed.has("--ignore-case") ? kIgnoreCase : 0);
  std::printf("%" PRId32 "\n", text->indexOf(search.get(), flags));
  return kExitOk;
}

// Shared by the five subcommands that take one text and print it changed. The name picks the
// operation and also opens the usage message.
int runTransform(std::string_view name, const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() != 1) return usageError(std::string(name) + " expects one TEXT");
  String text;
  int status = kExitOk;
  if (!loadText(parsed.operands[0], text, status)) return status;
  // The operations below change the text in place, so unshare has to succeed before the first of
  // them runs.
  if (!text.unshare()) return fail("out of memory");
  if (name == "fold") {
    text->foldToAscii();
  } else if (name == "upper") {
    text->toUppercase();
  } else if (name == "lower") {
    text->toLowercase();
  } else if (name == "capitalize") {
    text->capitalize();
  } else {
    // Reached for "trim", the one remaining name that runStr passes here. A new name added there
    // needs its own branch above, or it would trim.
    text->trimWhitespace();
  }
  if (!printLine(text)) return fail("cannot write standard output");
  return kExitOk;
}

int runTokenize(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"--keep-empty"}, {});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() != 2) return usageError("tokenize expects TEXT and DELIMITERS");
  if (readsStdinTwice(parsed.operands)) return usageError("only one operand can be \"-\"");
  String text, delimiters;
  int status = kExitOk;
  if (!loadText(parsed.operands[0], text, status) || !loadText(parsed.operands[1], delimiters, status)) return status;
  // tokenize needs a block behind both texts; an empty text has no tokens.
  if (text.isEmpty()) return kExitOk;
  std::string out;
  if (delimiters.isEmpty()) {  // no delimiters: the whole text is the one token
    std::string utf8;
    if (!toUtf8(text, utf8)) return fail("tokenize: out of memory");
    if (!writeOut(escapedForLine(utf8) + "\t\n")) return fail("cannot write standard output");
    return kExitOk;
  }
  // Empty tokens are kept here and dropped below unless --keep-empty: then
  // every token and delimiter lie one after the other in the text, which
  // gives the whole of a delimiter outside the BMP (the tokenizer reports
  // its high surrogate).
  Held<IStringTokenizer> tokenizer(text->tokenize(delimiters.get(), kKeepEmptyTokens));
  if (!tokenizer) return fail("tokenize: out of memory");
  bool keepEmpty = parsed.has("--keep-empty");
  const char16_t* units = text.text();
  int32_t position = 0;
  bool ok = true;
  while (ok && !tokenizer->done()) {
    char16_t delimiter = 0;
    const String* token = tokenizer->nextToken(delimiter);
    int32_t tokenLength = token->length();
    position += tokenLength;
    int32_t delimiterLength = !delimiter ? 0 : unicode::isHighSurrogate(delimiter) ? 2 : 1;
    if (tokenLength == 0 && !keepEmpty) {
      position += delimiterLength;
      continue;
    }
    std::string utf8;
    ok = token->isEmpty() || toUtf8(*token, utf8);
    out += escapedForLine(utf8);
    out += '\t';
    if (delimiter) {
      String delimiterText;
      ok = ok && delimiterText.assign(units + position, delimiterLength) == kResultOk && toUtf8(delimiterText, utf8);
      out += escapedForLine(utf8);
    }
    position += delimiterLength;
    out += '\n';
  }
  if (!ok) return fail("tokenize: out of memory");
  if (!writeOut(out)) return fail("cannot write standard output");
  return kExitOk;
}

// The first argument names the subcommand and the rest go to its handler. The check for an empty
// list has to come first, because both args[0] and begin() + 1 need at least one element.
int runStr(const std::vector<std::string_view>& args) {
  if (args.empty()) return usageError("expected a subcommand");
  std::string_view name = args[0];
  std::vector<std::string_view> rest(args.begin() + 1, args.end());
  if (name == "compare") return runCompare(rest);
  if (name == "find") return runFind(rest);
  if (name == "fold" || name == "upper" || name == "lower" || name == "capitalize" || name == "trim")
    return runTransform(name, rest);
  if (name == "tokenize") return runTokenize(rest);
  return usageError("unknown subcommand '" + std::string(name) + "'");
}

}  // namespace

extern const Command kStrCommand = {"str", "SUBCOMMAND ARGS...",
                                    "compare, search, case-map, fold, trim or split a text",
                                    "Subcommands (TEXT, A, B, SEARCH and DELIMITERS are TEXT operands):\n"
                                    "  compare A B [--ignore-case] [--ignore-diacritics]\n"
                                    "      print -1, 0 or 1 as A sorts before, with or after B\n"
                                    "  find TEXT SEARCH [--reverse] [--ignore-case]\n"
                                    "      print the index of SEARCH in TEXT in UTF-16 units (-1: not found)\n"
                                    "  upper TEXT, lower TEXT, capitalize TEXT, trim TEXT\n"
                                    "      print TEXT in upper case, lower case, with capitals, or trimmed\n"
                                    "  fold TEXT\n"
                                    "      print TEXT folded to ASCII where its table has the character:\n"
                                    "      quotation marks, accents and primes become \", ' or `\n"
                                    "      (« » “ ” „ ″ become \", ‘ ’ ′ ´ become ', ‵ becomes `);\n"
                                    "      Ä Ö Ü ä ö ü ß become Ae Oe Ue ae oe ue ss; the other accented\n"
                                    "      letters of Latin-1 their base letter (é e, Æ A, Ø O, Ñ N, × X);\n"
                                    "      every other character stays (ÿ þ ð, dashes, Greek, CJK...):\n"
                                    "      «Grüße» gives \"Gruesse\"\n"
                                    "  tokenize TEXT DELIMITERS [--keep-empty]\n"
                                    "      print each token of TEXT on a line, a tab, and the delimiter that\n"
                                    "      ended it (none after the last); \\, tab, CR and LF are escaped\n",
                                    runStr};

}  // namespace tool
