// ryxtext mo: the library's translation table over GNU gettext catalogs,
// with the plural forms the table answers through IPluralTranslationTable.
#include <ryxtext/caller_object.h>
#include <ryxtext/streams.h>
#include <ryxtext/translation.h>

#include <string>

#include "arguments.h"
#include "command.h"
#include "held.h"
#include "input_file.h"
#include "text_operand.h"

namespace tool {
namespace {

// Prints each entry a catalog adds: context, key and every form of its
// translation, tab separated, one line each.
class DumpListener final : public CallerObject<ITranslationListener> {
 public:
  explicit DumpListener(IPluralTranslationTable* plurals) : plurals_(plurals) {}
  tresult translationLoaded(const CString* context, const CString* key, const String* text) override {
    std::string line =
        escapedForLine(context->text() ? context->text() : "") + "\t" + escapedForLine(key->text() ? key->text() : "");
    if (!appendForm(line, *text)) return kResultFalse;
    // The further plural forms, as the table stored them: no variables
    // are defined here, so they are the catalog's texts.
    String form;
    for (int32_t index = 1; plurals_->getForm(&form, context, key, index) == kResultOk; ++index)
      if (!appendForm(line, form)) return kResultFalse;
    if (!writeOut(line + "\n")) failed = true;
    return kResultOk;
  }
  bool failed = false;

 private:
  bool appendForm(std::string& line, const String& text) {
    std::string utf8;
    if (!toUtf8(text, utf8)) {
      failed = true;
      return false;
    }
    line += '\t';
    line += escapedForLine(utf8);
    return true;
  }

  IPluralTranslationTable* plurals_;
};

// Loads the catalog FILE into `table`; false with a message when it cannot.
bool loadCatalog(ITranslationTable* table, std::string_view path, ITranslationListener* listener) {
  std::string bytes;
  if (!readWhole(path, bytes)) return false;
  std::string label = path == "-" ? "standard input" : std::string(path);
  // Read whole, as the seekable stream the table's load needs (standard
  // input and pipes cannot seek).
  MemoryViewStream stream(bytes);
  tresult result = table->load(&stream, listener);
  if (result == kResultOk) return true;
  fail(label + (result == kOutOfMemory ? ": out of memory" : ": not a GNU MO catalog, or a damaged one"));
  return false;
}

int runDump(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 1) return usageError("dump: expected one FILE at most");
  Held<ITranslationTable> table(CreateTranslationTable());
  if (!table) return fail("out of memory");
  Held<IPluralTranslationTable> plurals = queried<IPluralTranslationTable>(table.get());
  if (!plurals) return fail("out of memory");
  DumpListener listener(plurals.get());
  std::string_view path = parsed.operands.empty() ? std::string_view("-") : parsed.operands[0];
  if (!loadCatalog(table.get(), path, &listener)) return kExitFailure;
  return listener.failed ? fail("cannot write standard output") : kExitOk;
}

bool isVariableName(std::string_view name) {
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

// A count for -n: decimal digits, 0 to 2^64 - 1.
bool parseCount(std::string_view text, uint64_t& count) {
  if (text.empty() || text.size() > 20) return false;
  count = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    if (count > (UINT64_MAX - digit) / 10) return false;
    count = count * 10 + digit;
  }
  return true;
}

int runTranslate(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {}, {"--context", "--var", "-n", "--plural"});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() < 2) return usageError("translate: expected FILE... and a KEY");
  if (parsed.has("-n") != parsed.has("--plural")) return usageError("translate: -n and --plural go together");
  bool plural = parsed.has("-n");
  uint64_t count = 0;
  if (plural && !parseCount(parsed.value("-n", ""), count)) {
    std::string message = "-n expects a count from 0 to 18446744073709551615: '";
    message += parsed.value("-n", "");
    return usageError(message + "'");
  }
  size_t fromInput = 0;
  for (std::string_view operand : parsed.operands) fromInput += operand == "-";
  if (plural) fromInput += parsed.value("--plural", "") == "-";
  if (fromInput > 1) return usageError("translate: standard input can give only one operand");
  Held<ITranslationTable> table(CreateTranslationTable());
  if (!table) return fail("out of memory");
  // Variables first: they are expanded as the translations are loaded.
  for (const auto& [option, value] : parsed.options) {
    if (option != "--var") continue;
    size_t equals = value.find('=');
    if (equals == std::string_view::npos) return usageError("--var expects NAME=VALUE");
    std::string name(value.substr(0, equals));
    if (!isVariableName(name)) return usageError("--var NAME must be ASCII letters: '" + name + "'");
    String text;
    int status = kExitOk;
    if (!loadText(value.substr(equals + 1), text, status)) return status;
    CString nameValue(name.c_str());
    if (table->setVariable(&nameValue, &text) != kResultOk) return fail("out of memory");
  }
  for (size_t i = 0; i + 1 < parsed.operands.size(); ++i)
    if (!loadCatalog(table.get(), parsed.operands[i], nullptr)) return kExitFailure;
  String key, out;
  int status = kExitOk;
  if (!loadText(parsed.operands.back(), key, status)) return status;
  std::string context(parsed.value("--context", ""));
  if (context.find('\0') != std::string::npos) return usageError("--context holds a NUL byte");
  CString contextValue(context.c_str());
  if (plural) {
    String pluralText;
    if (!loadText(parsed.value("--plural", ""), pluralText, status)) return status;
    Held<IPluralTranslationTable> plurals = queried<IPluralTranslationTable>(table.get());
    if (!plurals) return fail("out of memory");
    if (plurals->translatePlural(&out, &contextValue, &key, &pluralText, count) == kOutOfMemory)
      return fail("out of memory");
  } else if (table->translate(&out, &contextValue, &key) != kResultOk) {
    return fail("out of memory");
  }
  std::string utf8;
  if (!toUtf8(out, utf8)) return fail("out of memory");
  return writeOut(utf8 + "\n") ? kExitOk : fail("cannot write standard output");
}

int runMo(const std::vector<std::string_view>& args) {
  if (args.empty()) return usageError("expected a subcommand");
  std::vector<std::string_view> rest(args.begin() + 1, args.end());
  if (args[0] == "dump") return runDump(rest);
  if (args[0] == "translate") return runTranslate(rest);
  return usageError("unknown subcommand '" + std::string(args[0]) + "'");
}

}  // namespace

extern const Command kMoCommand = {"mo", "dump [FILE] | translate [OPTIONS] FILE... KEY",
                                   "list or look up the translations of GNU MO catalogs",
                                   "Subcommands (FILE \"-\" is standard input; KEY and PLURAL are TEXT operands):\n"
                                   "  dump [FILE]\n"
                                   "      print each entry the catalog adds as context, key and translation,\n"
                                   "      tab separated, one a line, with every further plural form after the\n"
                                   "      first in a column of its own; \\, tab, CR and LF are escaped. Keys are\n"
                                   "      XML-escaped source texts; the header entry is not listed. Without\n"
                                   "      FILE, the catalog is read from standard input\n"
                                   "  translate [--context C] [--var NAME=VALUE]... [-n COUNT --plural PLURAL]\n"
                                   "            FILE... KEY\n"
                                   "      load the catalogs in order (a later entry replaces an earlier one)\n"
                                   "      and print the translation of the text KEY in context C; a text the\n"
                                   "      catalogs lack is printed as it is. With -n, print the plural form for\n"
                                   "      COUNT (0 to 18446744073709551615) by the catalog's Plural-Forms rule,\n"
                                   "      as gettext's ngettext does: when the catalogs lack it, KEY for a\n"
                                   "      COUNT of 1 and PLURAL for any other. Each --var defines $NAME (ASCII\n"
                                   "      letters) for the translations; $$ is one $\n"
                                   "Contexts are read in both forms: msgctxt, and a source \"[C]KEY\".\n"
                                   "Exit status: 1 when a FILE cannot be read or is not a catalog.\n",
                                   runMo};

}  // namespace tool
