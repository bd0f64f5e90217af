// Plural forms: the Plural-Forms rule read and evaluated (well-formed,
// malformed and hostile rules), and the table's plural look-ups checked
// against Python's gettext.GNUTranslations on catalogs that msgfmt makes
// for the rules of a dozen languages, in both byte orders.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ref_ptr.h"
#include "support/memory_stream.h"
#include "support/string_values.h"
#include "support/utf8.h"
#include "translation/mo_builder.h"
#include "translation/plural_rule.h"
#include "translation/translation_table.h"

namespace ryx {
namespace {

using namespace std::string_literals;
using testing_support::buildMo;
using testing_support::MemoryStream;
using testing_support::stringValue;
using testing_support::textOf;
using testing_support::utf8Of;

std::vector<uint64_t> formsFor(const char* header, std::initializer_list<uint64_t> counts) {
  PluralRule rule;
  rule.parseHeader(header, strlen(header));
  std::vector<uint64_t> forms;
  for (uint64_t count : counts) forms.push_back(rule.formFor(count));
  return forms;
}

TEST(PluralRuleTest, EvaluatesGettextsSubsetOfC) {
  static const struct {
    const char* header;
    bool parsed;
    std::vector<uint64_t> forms;  // for the counts 0, 1, 2, 3, 5, 11, 21, 101
  } cases[] = {
      {"Plural-Forms: nplurals=2; plural=(n != 1);\n", true, {1, 0, 1, 1, 1, 1, 1, 1}},
      {"Plural-Forms: nplurals=2; plural=n>1;", true, {0, 0, 1, 1, 1, 1, 1, 1}},
      {"Plural-Forms: nplurals=1; plural=0;", true, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"nplurals=3; plural=n%10==1 && n%100!=11 ? 0 : n != 0 ? 1 : 2;", true, {2, 0, 1, 1, 1, 1, 0, 0}},
      // Precedence: * before +, + before <, < before ==, == before &&, && before ||.
      {"nplurals=9; plural=1 + 2 * 3 == 7;", true, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"nplurals=99; plural=n - 2 - 1 < 2;", true, {0, 0, 0, 1, 0, 0, 0, 0}},  // below 0 wraps: huge
      {"nplurals=99; plural=(n+1)*2 % 7;", true, {2, 4, 6, 1, 5, 3, 2, 1}},
      {"nplurals=9; plural=n==1 || n==2 && n==3;", true, {0, 1, 0, 0, 0, 0, 0, 0}},
      {"nplurals=9; plural=!n + !!n * 2;", true, {1, 2, 2, 2, 2, 2, 2, 2}},
      {"nplurals=9; plural=n==0 ? 3 : n==1 ? 4 : n<5 ? 5 : 6;", true, {3, 4, 5, 5, 6, 6, 6, 6}},
      {"nplurals=9; plural=n>2 ? n>10 ? 1 : 2 : 3;", true, {3, 3, 3, 2, 2, 1, 1, 1}},
      {"nplurals=9;plural=\tn / 10 ;", true, {0, 0, 0, 0, 0, 1, 2, 0}},  // 101 / 10 = 10: beyond nplurals
      {"nplurals=2; plural=4294967295 == n;", true, {0, 0, 0, 0, 0, 0, 0, 0}},
      // Refused: the default, n != 1.
      {"Language: fr\n", false, {1, 0, 1, 1, 1, 1, 1, 1}},
      {"nplurals=2;", false, {1, 0, 1, 1, 1, 1, 1, 1}},
      {"plural=(n > 1); nplurals=2;", false, {1, 0, 1, 1, 1, 1, 1, 1}},  // the rule comes after nplurals
      {"nplurals=x; plural=n>1;", false, {1, 0, 1, 1, 1, 1, 1, 1}},
      {"nplurals=0; plural=0;", false, {1, 0, 1, 1, 1, 1, 1, 1}},
      {"nplurals=2; plural=n >;", false, {1, 0, 1, 1, 1, 1, 1, 1}},
      {"nplurals=2; plural=n > 1 1;", false, {1, 0, 1, 1, 1, 1, 1, 1}},
      {"nplurals=2; plural=(n > 1;", false, {1, 0, 1, 1, 1, 1, 1, 1}},
      {"nplurals=2; plural=n = 1;", false, {1, 0, 1, 1, 1, 1, 1, 1}},
      {"nplurals=2; plural=n | 1;", false, {1, 0, 1, 1, 1, 1, 1, 1}},
      {"nplurals=2; plural=-n;", false, {1, 0, 1, 1, 1, 1, 1, 1}},  // no unary minus
      {"nplurals=2; plural=x;", false, {1, 0, 1, 1, 1, 1, 1, 1}},
      {"nplurals=2; plural=n > 4294967296;", false, {1, 0, 1, 1, 1, 1, 1, 1}},  // a constant beyond 32 bits
      {"nplurals=2; plural=;", false, {1, 0, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    PluralRule rule;
    EXPECT_EQ(rule.parseHeader(c.header, strlen(c.header)), c.parsed);
    EXPECT_EQ(formsFor(c.header, {0, 1, 2, 3, 5, 11, 21, 101}), c.forms);
  }
}

TEST(PluralRuleTest, HostileRulesFallBackWithoutCrashing) {
  auto repeat = [](const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  const std::string deepParentheses = "nplurals=2; plural=" + repeat("(", 100000) + "n" + repeat(")", 100000) + ";";
  const std::string deepNot = "nplurals=2; plural=" + repeat("!", 100000) + "n;";
  const std::string longSum = "nplurals=2; plural=" + repeat("n+", 100000) + "n;";
  const std::string deepChoice = "nplurals=2; plural=" + repeat("n ? ", 100000) + "1" + repeat(" : 0", 100000) + ";";
  for (const std::string* header : {&deepParentheses, &deepNot, &longSum, &deepChoice}) {
    SCOPED_TRACE(header->substr(0, 40));
    PluralRule rule;
    EXPECT_FALSE(rule.parseHeader(header->data(), header->size()));
    EXPECT_EQ(rule.formFor(1), 0u);
    EXPECT_EQ(rule.formFor(7), 1u);
  }
  // Nesting within the bounds is evaluated.
  const std::string nested = "nplurals=2; plural=" + repeat("(", 30) + "n > 1" + repeat(")", 30) + ";";
  EXPECT_EQ(formsFor(nested.c_str(), {1, 2}), (std::vector<uint64_t>{0, 1}));
  // Division by zero: the default's form for that count only.
  const char* divides = "nplurals=3; plural=2 / (n % 3);";
  EXPECT_EQ(formsFor(divides, {0, 1, 2, 3, 4, 5}), (std::vector<uint64_t>{1, 2, 1, 1, 2, 1}));
  EXPECT_EQ(formsFor("nplurals=1; plural=n/0;", {0, 1, 2}), (std::vector<uint64_t>{0, 0, 0}));
  // Short-circuits spare the division.
  EXPECT_EQ(formsFor("nplurals=3; plural=n == 0 || 2 / n;", {0, 1, 2, 3}), (std::vector<uint64_t>{1, 1, 1, 0}));
  EXPECT_EQ(formsFor("nplurals=3; plural=n != 0 && 4 / n;", {0, 1, 5}), (std::vector<uint64_t>{0, 1, 0}));
  // NULs inside the header end the expression as its end would.
  const char withNul[] = "nplurals=2; plural=n > 5\0 garbage";
  PluralRule rule;
  EXPECT_TRUE(rule.parseHeader(withNul, sizeof withNul - 1));
  EXPECT_EQ(rule.formFor(6), 1u);
}

RefPtr<TranslationTable> createTable() {
  return RefPtr<TranslationTable>::adopt(static_cast<TranslationTable*>(CreateTranslationTable()));
}

tresult loadBytes(ITranslationTable* table, const std::string& bytes) {
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(bytes));
  return table->load(stream.get(), nullptr);
}

RefPtr<IPluralTranslationTable> pluralsOf(ITranslationTable* table) {
  void* out = nullptr;
  EXPECT_EQ(table->queryInterface(IPluralTranslationTable::iid, &out), kResultOk);
  return RefPtr<IPluralTranslationTable>::adopt(static_cast<IPluralTranslationTable*>(out));
}

std::u16string plural(IPluralTranslationTable* plurals, const char* context, const char* singular,
                      const char* pluralKey, uint64_t count, tresult* result = nullptr) {
  String out = stringValue(u"poison");
  CString contextValue(context), singularValue(singular), pluralValue(pluralKey);
  tresult status = plurals->translatePluralCString(&out, &contextValue, &singularValue, &pluralValue, count);
  if (result) *result = status;
  return textOf(out);
}

TEST(PluralTranslationTest, FormsFallbacksContextsAndVariables) {
  RefPtr<TranslationTable> table = createTable();
  CString app("APP");
  String x = stringValue(u"X");
  ASSERT_EQ(table->setVariable(&app, &x), kResultOk);
  // Polish: 1 plik, 2 pliki, 5 plików; the third form left empty for
  // "window".
  const std::string catalog = buildMo({
      {"", "Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\n"},
      {"file\0files"s, "plik $APP\0pliki $APP\0plik\xc3\xb3w $APP"s},
      {"Menu\x04"
       "file\0files"s,
       "M1\0M2\0M3"s},
      {"window\0windows"s, "okno\0okna\0"s},
      {"single", "jeden"},
  });
  ASSERT_EQ(loadBytes(table.get(), catalog), kResultOk);
  RefPtr<IPluralTranslationTable> plurals = pluralsOf(table.get());
  static const struct {
    const char* context;
    const char* singular;
    uint64_t count;
    const char16_t* expected;
    tresult result;
  } cases[] = {
      {"", "file", 1, u"plik X", kResultOk},  // variables expanded at load
      {"", "file", 2, u"pliki X", kResultOk},
      {"", "file", 5, u"plik\u00f3w X", kResultOk},
      {"", "file", 22, u"pliki X", kResultOk},
      {"", "file", 112, u"plik\u00f3w X", kResultOk},
      {"", "file", 0, u"plik\u00f3w X", kResultOk},
      {"Menu", "file", 3, u"M2", kResultOk},
      {"Other", "file", 3, u"pliki X", kResultOk},  // the first item, as translate chooses
      {"", "window", 2, u"okna", kResultOk},
      {"", "window", 5, u"windows X", kResultFalse},  // an empty form: the fallback, expanded
      {"", "single", 1, u"jeden", kResultOk},         // a single form is form 0
      {"", "single", 2, u"windows X", kResultFalse},
      {"", "missing", 1, u"missing", kResultFalse},
      {"", "missing", 7, u"windows X", kResultFalse},
      {"", "", 1, u"", kResultFalse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.context << "|" << c.singular << "|" << c.count);
    tresult result;
    EXPECT_EQ(plural(plurals.get(), c.context, c.singular, "windows $APP", c.count, &result), c.expected);
    EXPECT_EQ(result, c.result);
  }
  // A form handed out is shared with the table: changing the caller's copy
  // leaves the table's alone.
  {
    String form;
    CString none, singular("file"), pluralText("files");
    ASSERT_EQ(plurals->translatePluralCString(&form, &none, &singular, &pluralText, 3), kResultOk);
    ASSERT_EQ(form.append(u"!"), kResultOk);
    EXPECT_EQ(textOf(form), u"pliki X!");
    EXPECT_EQ(plural(plurals.get(), "", "file", "files", 3), u"pliki X");
  }
  // The String form escapes the singular as translate does; its fallback
  // texts are the caller's.
  String out = stringValue(u"poison");
  String singular = stringValue(u"file"), pluralText = stringValue(u"files \u00e9");
  CString none;
  EXPECT_EQ(plurals->translatePlural(&out, &none, &singular, &pluralText, 4), kResultOk);
  EXPECT_EQ(textOf(out), u"pliki X");
  String missing = stringValue(u"a < b");
  EXPECT_EQ(plurals->translatePlural(&out, &none, &missing, &pluralText, 4), kResultFalse);
  EXPECT_EQ(textOf(out), u"files \u00e9");
  EXPECT_EQ(plurals->translatePlural(&out, &none, &missing, nullptr, 1), kResultFalse);
  EXPECT_EQ(textOf(out), u"a < b");
  EXPECT_EQ(plurals->translatePlural(nullptr, &none, &missing, nullptr, 1), kInvalidArgument);
  // getForm: the item of exactly that context, form by form.
  static const struct {
    const char* context;
    const char* key;
    int32_t index;
    const char16_t* expected;
  } forms[] = {
      {"", "file", 0, u"plik X"}, {"", "file", 2, u"plik\u00f3w X"}, {"Menu", "file", 1, u"M2"},
      {"", "file", 3, nullptr},   {"Other", "file", 0, nullptr},     {"", "window", 2, u""},
      {"", "window", 3, nullptr}, {"", "single", 0, u"jeden"},       {"", "single", 1, nullptr},
      {"", "file", -1, nullptr},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(testing::Message() << f.context << "|" << f.key << "|" << f.index);
    String form = stringValue(u"poison");
    CString context(f.context), key(f.key);
    EXPECT_EQ(plurals->getForm(&form, &context, &key, f.index), f.expected ? kResultOk : kResultFalse);
    EXPECT_EQ(textOf(form), f.expected ? f.expected : u"poison");
  }
  // An entry added by addTranslation has one form and the default rule.
  CString key("added");
  String text = stringValue(u"ajout\u00e9");
  ASSERT_EQ(table->addTranslation(nullptr, &key, &text), kResultOk);
  EXPECT_EQ(plural(plurals.get(), "", "added", "addeds", 1), u"ajout\u00e9");
  EXPECT_EQ(plural(plurals.get(), "", "added", "addeds", 2), u"addeds");
  // A later catalog without a rule replaces the entry and brings the default.
  ASSERT_EQ(loadBytes(table.get(), buildMo({{"file\0files"s, "one\0many\0more"s}})), kResultOk);
  EXPECT_EQ(plural(plurals.get(), "", "file", "files", 5), u"many");
  EXPECT_EQ(plural(plurals.get(), "", "file", "files", 1), u"one");
  EXPECT_EQ(plural(plurals.get(), "Menu", "file", "files", 5), u"M3");  // still the Polish catalog's
}

// ---- against Python's gettext ----

struct Language {
  const char* code;
  const char* pluralForms;
  int forms;
};

const Language kLanguages[] = {
    {"ja", "nplurals=1; plural=0;", 1},
    {"en", "nplurals=2; plural=(n != 1);", 2},
    {"pl", "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);", 3},
    {"ru", "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);", 3},
    {"cs", "nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;", 3},
    {"lt", "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && (n%100<10 || n%100>=20) ? 1 : 2);", 3},
    {"ro", "nplurals=3; plural=(n==1 ? 0 : (n==0 || (n%100 > 0 && n%100 < 20)) ? 1 : 2);", 3},
    {"lv", "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n != 0 ? 1 : 2);", 3},
    {"sl", "nplurals=4; plural=(n%100==1 ? 0 : n%100==2 ? 1 : n%100==3 || n%100==4 ? 2 : 3);", 4},
    {"ga", "nplurals=5; plural=(n==1 ? 0 : n==2 ? 1 : (n>2 && n<7) ? 2 :(n>6 && n<11) ? 3 : 4);", 5},
    {"ar", "nplurals=6; plural=(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5);", 6},
};

// Each catalog's plural entries: a plain one, one with a context and one
// whose key is UTF-8 beyond ASCII.
struct PluralEntry {
  const char* context;  // null: none
  const char* singular;
  const char* plural;
  const char* form;  // form i is "<form> <i>"
};
const PluralEntry kEntries[] = {
    {nullptr, "%d file", "%d files", "plik"},
    {"Menu", "%d window", "%d windows", "okno"},
    {nullptr,
     "Gr\xc3\xb6\xc3\x9f"
     "e %d",
     "Gr\xc3\xb6\xc3\x9f"
     "en %d",
     "\xd1\x80\xd0\xb0\xd0\xb7\xd0\xbc\xd0\xb5\xd1\x80"},
};

std::vector<uint64_t> counts() {
  std::vector<uint64_t> all;
  for (uint64_t n = 0; n <= 200; ++n) all.push_back(n);
  for (uint64_t n : {1000ull, 1001ull, 1002ull, 1011ull, 1021ull, 1111ull, 12345ull, 1000000ull, 4294967295ull,
                     4294967296ull, 4294967297ull, 1000000000000ull, 18446744073709551615ull})
    all.push_back(n);
  return all;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

class PythonGettextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/ryxtext-plural-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0); }

  // Writes the .po of `language` and returns its path.
  std::string writePo(const Language& language) {
    std::string po = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Language: " +
                     std::string(language.code) + "\\n\"\n\"Plural-Forms: " + language.pluralForms + "\\n\"\n\n";
    for (const PluralEntry& entry : kEntries) {
      po += "#, c-format\n";
      if (entry.context) po += "msgctxt " + quoted(entry.context) + "\n";
      po += "msgid " + quoted(entry.singular) + "\nmsgid_plural " + quoted(entry.plural) + "\n";
      for (int i = 0; i < language.forms; ++i)
        po += "msgstr[" + std::to_string(i) + "] " + quoted(std::string(entry.form) + " " + std::to_string(i)) + "\n";
      po += "\n";
    }
    std::string path = dir_ + "/" + language.code + ".po";
    std::ofstream(path) << po;
    return path;
  }

  // The lines Python prints: for each entry and count, ngettext's (or
  // npgettext's) result.
  std::vector<std::string> pythonResults(const std::string& mo) {
    std::string script = dir_ + "/plurals.py";
    std::ofstream out(script);
    out << "import gettext, sys\n"
           "t = gettext.GNUTranslations(open(sys.argv[1], 'rb'))\n"
           "counts = [int(c) for c in sys.argv[2].split(',')]\n"
           "entries = [";
    for (const PluralEntry& entry : kEntries)
      out << "(" << (entry.context ? "'" + std::string(entry.context) + "'" : "None") << ", b'"
          << bytesLiteral(entry.singular) << "'.decode(), b'" << bytesLiteral(entry.plural) << "'.decode()), ";
    out << "]\n"
           "for context, singular, plural in entries:\n"
           "    for n in counts:\n"
           "        r = t.npgettext(context, singular, plural, n) if context else t.ngettext(singular, plural, n)\n"
           "        sys.stdout.buffer.write(r.encode() + b'\\n')\n";
    out.close();
    std::string list;
    for (uint64_t n : counts()) list += (list.empty() ? "" : ",") + std::to_string(n);
    std::string command = "/usr/bin/python3 '" + script + "' '" + mo + "' " + list;
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<std::string> lines;
    if (!pipe) return lines;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) {
      std::string line = buffer;
      if (!line.empty() && line.back() == '\n') line.pop_back();
      lines.push_back(line);
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return lines;
  }

  static std::string bytesLiteral(const char* text) {
    std::string out;
    char hex[5];
    for (const char* p = text; *p; ++p) {
      snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(*p));
      out += hex;
    }
    return out;
  }

  std::string dir_;
};

TEST_F(PythonGettextTest, PluralLookUpsAgreeWithPythonsGettext) {
  const std::vector<uint64_t> all = counts();
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.code);
    std::string po = writePo(language);
    for (const char* endianness : {"little", "big"}) {
      SCOPED_TRACE(endianness);
      std::string mo = dir_ + "/" + language.code + "-" + endianness + ".mo";
      std::string command =
          std::string(RYXTEXT_MSGFMT) + " --endianness=" + endianness + " -o '" + mo + "' '" + po + "'";
      ASSERT_EQ(system(command.c_str()), 0) << command;
      std::vector<std::string> expected = pythonResults(mo);
      ASSERT_EQ(expected.size(), all.size() * (sizeof kEntries / sizeof kEntries[0]));
      std::ifstream in(mo, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      RefPtr<TranslationTable> table = createTable();
      ASSERT_EQ(loadBytes(table.get(), bytes.str()), kResultOk);
      RefPtr<IPluralTranslationTable> plurals = pluralsOf(table.get());
      size_t line = 0;
      int mismatches = 0;
      for (const PluralEntry& entry : kEntries) {
        String singular, pluralText;
        ASSERT_EQ(singular.appendCString(kEncodingUtf8, entry.singular), kResultOk);
        ASSERT_EQ(pluralText.appendCString(kEncodingUtf8, entry.plural), kResultOk);
        CString context(entry.context ? entry.context : "");
        for (uint64_t n : all) {
          String out = stringValue(u"poison");
          tresult result = plurals->translatePlural(&out, &context, &singular, &pluralText, n);
          std::string ours = utf8Of(textOf(out));
          if ((ours != expected[line] || result != kResultOk) && ++mismatches <= 5)
            ADD_FAILURE() << entry.singular << " n=" << n << ": ours \"" << ours << "\", Python's \"" << expected[line]
                          << "\"";
          ++line;
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

}  // namespace
}  // namespace ryx
