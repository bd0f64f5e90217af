// ryxtext regex: whole-subject matching with the library's regular
// expression. PCRE is asked directly only for the text of a compile error,
// which the library's interface keeps to itself by design.
// ryxtext mo: the library's translation table over GNU gettext catalogs.
#include <pcre.h>
#include <ryxtext/caller_object.h>
#include <ryxtext/regex.h>
#include <ryxtext/translation.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "arguments.h"
#include "command.h"
#include "input_file.h"
#include "text_operand.h"

namespace tool {
namespace {

// Releases the expression when the command ends.
struct RegexHolder {
  IRegularExpression* regex = CreateRegularExpression();
  ~RegexHolder() {
    if (regex) regex->release();
  }
};

// PCRE's message for a pattern that does not compile with `flags`, with
// the byte offset where it stopped; empty when it compiles.
std::string compileError(const std::string& pattern, int32_t flags) {
  const char* error = nullptr;
  int offset = 0;
  // The library's case flag is translated to PCRE's own option, so that the trial compile uses the
  // case mode the caller asked for. PCRE_UTF8 makes PCRE read the pattern as UTF-8.
  int options = PCRE_UTF8 | ((flags & kRegexCaseInsensitive) ? PCRE_CASELESS : 0);
  pcre* compiled = pcre_compile(pattern.c_str(), options, &error, &offset, nullptr);
  if (compiled) {
    pcre_free(compiled);
    return {};
  }
  return "PATTERN does not compile at offset " + std::to_string(offset) + ": " + (error ? error : "unknown error");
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

// Checks the operands and the pattern before a subject is read, then takes the subjects either
// from standard input or from the operands. allMatched gathers the results of the whole run and
// decides the exit status.
int runRegex(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"-i", "--ignore-case"}, {});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.empty()) return usageError("expected a PATTERN");
  int32_t flags = parsed.has("-i") || parsed.has("--ignore-case") ? kRegexCaseInsensitive : 0;
  size_t fromInput = 0;  // operands that read standard input
  for (std::string_view operand : parsed.operands) fromInput += operand == "-";
  // With PATTERN alone the subjects come from standard input, which counts as one more use. "regex
  // -" thus gives 1 + 1 = 2 and is refused, while "regex - abc" gives 1 and is accepted.
  if (parsed.operands.size() == 1) fromInput += 1;
  if (fromInput > 1) return usageError("standard input can give only one of PATTERN and the subjects");
  std::string pattern;
  if (!readTextOperand(parsed.operands[0], pattern)) return kExitFailure;
  if (pattern.find('\0') != std::string::npos) return usageError("PATTERN holds a NUL byte");
  std::string error = compileError(pattern, flags);
  if (!error.empty()) return usageError(error);

  RegexHolder holder;
  if (!holder.regex) return fail("out of memory");
  holder.regex->setPatternCString(pattern.c_str(), flags);
  bool allMatched = true;
  if (parsed.operands.size() == 1) {
    // A filter: each line of standard input is a subject.
    std::string line;
    // getline also yields a last line that lacks its newline, and empty lines are subjects too.
    // Empty input yields no subject, so allMatched stays true and the command succeeds without
    // printing.
    while (std::getline(std::cin, line)) {
      // Takes off one CR so that CR LF input is matched like LF input: "abc\r" is tried as "abc".
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!report(holder.regex, line, allMatched)) return fail("cannot write standard output");
    }
    // The normal end of input sets failbit along with eofbit, so badbit is what tells a read error
    // from the end.
    if (std::cin.bad()) return fail("standard input: read error");
  }
  // Starts after PATTERN. With a single operand the body does not run, so the filter above and
  // this loop exclude each other.
  for (size_t i = 1; i < parsed.operands.size(); ++i) {
    std::string subject;
    if (!readTextOperand(parsed.operands[i], subject)) return kExitFailure;
    if (!report(holder.regex, subject, allMatched)) return fail("cannot write standard output");
  }
  return allMatched ? kExitOk : kExitFailure;
}

// A catalog read whole into memory, as the seekable stream the table's
// load needs (standard input and pipes cannot seek).
// Thread safety: one thread; the reference count is atomic.
class CatalogStream final : public CallerObject<IStream> {
 public:
  explicit CatalogStream(std::string bytes) : bytes_(std::move(bytes)) {}
  int32_t read(void* buffer, int32_t size) override {
    // position_ does not pass the end of bytes_, so the subtraction below cannot wrap. With 10
    // bytes and position 7, a request for 8 copies 3, and the next read returns 0.
    if (size <= 0 || position_ >= bytes_.size()) return 0;
    size_t n = std::min(static_cast<size_t>(size), bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<int32_t>(n);
  }
  int32_t write(const void*, int32_t) override { return 0; }
  int64_t tell() override { return static_cast<int64_t>(position_); }
  bool isSeekable() override { return true; }
  int64_t seek(int64_t position, int32_t mode) override {
    // Positions count from the start of the bytes; another mode or a negative position is refused
    // and leaves position_ alone. A position past the end is cut to the end: seeking to 50 in 20
    // bytes returns 20.
    if (mode != 0 || position < 0) return -1;
    position_ = std::min(static_cast<size_t>(position), bytes_.size());
    return static_cast<int64_t>(position_);
  }

 private:
  std::string bytes_;
  size_t position_ = 0;
};

// Prints each entry a catalog adds: context, key and translation, tab
// separated, one line each.
class DumpListener final : public CallerObject<ITranslationListener> {
 public:
  // Called back while loadCatalog runs the load. A failed conversion and a failed write are both
  // noted in `failed`, which runDump reads once loading is over.
  tresult translationLoaded(const CString* context, const CString* key, const String* text) override {
    std::string utf8;
    if (!toUtf8(*text, utf8)) {
      failed = true;
      return kResultFalse;
    }
    // A null text becomes an empty field, so the line keeps its two separators. The fields are
    // escaped before they are joined, so that a tab or line end inside one cannot pass for a
    // separator.
    std::string line = escapedForLine(context->text() ? context->text() : "") + "\t" +
                       escapedForLine(key->text() ? key->text() : "") + "\t" + escapedForLine(utf8) + "\n";
    if (!writeOut(line)) failed = true;
    return kResultOk;
  }
  bool failed = false;
};

// Loads the catalog FILE into `table`; false with a message when it cannot.
bool loadCatalog(ITranslationTable* table, std::string_view path, ITranslationListener* listener) {
  std::string bytes;
  if (!readWhole(path, bytes)) return false;
  std::string label = path == "-" ? "standard input" : std::string(path);
  CatalogStream* stream = new CatalogStream(std::move(bytes));
  tresult result = table->load(stream, listener);
  // Gives up the reference held here on success and failure alike, before either return. The
  // object is reference-counted, so it is released and not deleted.
  stream->release();
  if (result == kResultOk) return true;
  fail(label + (result == kOutOfMemory ? ": out of memory" : ": not a GNU MO catalog, or a damaged one"));
  return false;
}

// Releases the table when the command ends.
struct TableHolder {
  ITranslationTable* table = CreateTranslationTable();
  ~TableHolder() {
    if (table) table->release();
  }
};

int runDump(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() != 1) return usageError("dump: expected one FILE");
  TableHolder holder;
  if (!holder.table) return fail("out of memory");
  DumpListener listener;
  if (!loadCatalog(holder.table, parsed.operands[0], &listener)) return kExitFailure;
  // The load can return success although a line could not be written, so the listener's flag is
  // tested too.
  return listener.failed ? fail("cannot write standard output") : kExitOk;
}

// The explicit ranges keep the test to ASCII whatever the locale, where isalpha could accept more.
// Digits and underscores are refused, so "Name1" fails.
bool isVariableName(std::string_view name) {
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

int runTranslate(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {"--context", "--var"});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() < 2) return usageError("translate: expected FILE... and a KEY");
  size_t fromInput = 0;
  // KEY is counted along with the FILEs: the first operand that reads standard input uses it up,
  // so "translate - -" is refused.
  for (std::string_view operand : parsed.operands) fromInput += operand == "-";
  if (fromInput > 1) return usageError("translate: standard input can give only one operand");
  TableHolder holder;
  if (!holder.table) return fail("out of memory");
  // Variables first: they are expanded as the translations are loaded.
  for (const auto& [option, value] : parsed.options) {
    if (option != "--var") continue;
    // Splits at the first equals sign, so the value may hold more of them: "A=b=c" defines A as
    // "b=c".
    size_t equals = value.find('=');
    if (equals == std::string_view::npos) return usageError("--var expects NAME=VALUE");
    std::string name(value.substr(0, equals));
    if (!isVariableName(name)) return usageError("--var NAME must be ASCII letters: '" + name + "'");
    String text;
    int status = kExitOk;
    if (!loadText(value.substr(equals + 1), text, status)) return status;
    CString nameValue(name.c_str());
    if (holder.table->setVariable(&nameValue, &text) != kResultOk) return fail("out of memory");
  }
  // Stops before the last operand, which is KEY: for "a.mo b.mo Hello" the loop loads operands 0
  // and 1. A catalog that fails ends the command, so no lookup is made in a partly loaded set.
  for (size_t i = 0; i + 1 < parsed.operands.size(); ++i)
    if (!loadCatalog(holder.table, parsed.operands[i], nullptr)) return kExitFailure;
  String key, out;
  int status = kExitOk;
  if (!loadText(parsed.operands.back(), key, status)) return status;
  std::string context(parsed.value("--context", ""));
  // CString is built here from a C string, so a NUL would cut the context short and a different
  // one would be looked up.
  if (context.find('\0') != std::string::npos) return usageError("--context holds a NUL byte");
  CString contextValue(context.c_str());
  if (holder.table->translate(&out, &contextValue, &key) != kResultOk) return fail("out of memory");
  std::string utf8;
  if (!toUtf8(out, utf8)) return fail("out of memory");
  return writeOut(utf8 + "\n") ? kExitOk : fail("cannot write standard output");
}

// The subcommand is taken off first, so that its handler parses just its own options and operands.
int runMo(const std::vector<std::string_view>& args) {
  if (args.empty()) return usageError("expected a subcommand");
  std::vector<std::string_view> rest(args.begin() + 1, args.end());
  if (args[0] == "dump") return runDump(rest);
  if (args[0] == "translate") return runTranslate(rest);
  return usageError("unknown subcommand '" + std::string(args[0]) + "'");
}

}  // namespace

extern const Command kMoCommand = {"mo", "dump FILE | translate [OPTIONS] FILE... KEY",
                                   "list or look up the translations of GNU MO catalogs",
                                   "Subcommands (FILE \"-\" is standard input; KEY is a TEXT operand):\n"
                                   "  dump FILE\n"
                                   "      print each entry the catalog adds as context, key and translation,\n"
                                   "      tab separated, one a line; \\, tab, CR and LF are escaped. Keys are\n"
                                   "      the XML-escaped source texts; the header entry is not listed\n"
                                   "  translate FILE... [--context C] [--var NAME=VALUE]... KEY\n"
                                   "      load the catalogs in order (a later entry replaces an earlier one)\n"
                                   "      and print the translation of the text KEY in context C; a text the\n"
                                   "      catalogs lack is printed as it is. Each --var defines $NAME (ASCII\n"
                                   "      letters) for the translations; $$ is one $\n"
                                   "Contexts are read in both forms: msgctxt, and a source \"[C]KEY\".\n"
                                   "Exit status: 1 when a FILE cannot be read or is not a catalog.\n",
                                   runMo};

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
