// The translation table: catalogs from msgfmt in both byte orders (bracket
// and msgctxt contexts, plural entries, the header entry), the choice among
// contexts, variables, escaped keys, and catalogs that are damaged or lie
// about their sizes.
#include "translation/translation_table.h"

#include <gtest/gtest.h>
#include <ryxtext/caller_object.h>

#include <string>
#include <vector>

#include "core/ref_ptr.h"
#include "support/memory_stream.h"
#include "support/string_values.h"
#include "translation/mo_builder.h"
#include "translation/msgfmt_catalog.h"

namespace ryx {
namespace {

using testing_support::buildMo;
using testing_support::MemoryStream;
using testing_support::msgfmtCatalog;
using testing_support::putWord;
using testing_support::stringValue;
using testing_support::textOf;

RefPtr<TranslationTable> createTable() {
  ITranslationTable* table = CreateTranslationTable();
  EXPECT_NE(table, nullptr);
  return RefPtr<TranslationTable>::adopt(static_cast<TranslationTable*>(table));
}

tresult loadBytes(ITranslationTable* table, const std::string& bytes, int32_t maxChunk = 0) {
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(bytes));
  stream->setMaxChunk(maxChunk);
  return table->load(stream.get(), nullptr);
}

// translateCString with the output poisoned first, so the call must write it.
std::u16string lookUp(ITranslationTable* table, const char* context, const char* key, tresult* result = nullptr) {
  String out = stringValue(u"poison");
  CString contextValue(context), keyValue(key);
  tresult status = table->translateCString(&out, &contextValue, &keyValue);
  if (result) *result = status;
  return textOf(out);
}

struct LookUp {
  const char* context;
  const char* key;
  const char16_t* expected;
  tresult result;
};

void expectLookUps(ITranslationTable* table, const LookUp* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const LookUp& c = cases[i];
    SCOPED_TRACE(testing::Message() << "context \"" << c.context << "\" key \"" << c.key << "\"");
    tresult result;
    EXPECT_EQ(lookUp(table, c.context, c.key, &result), c.expected);
    EXPECT_EQ(result, c.result);
  }
}

TEST(TranslationTableTest, LoadsMsgfmtCatalogsOfEitherByteOrder) {
  static const LookUp cases[] = {
      {"", "Hello", u"Bonjour", kResultOk},
      {"Menu", "Hello", u"Bonjour", kResultOk},  // one item: any context
      {"Menu", "Open", u"Ouvrir", kResultOk},    // bracket context, one item
      {"", "Open", u"Ouvrir", kResultOk},
      {"Dialog", "Close", u"Fermer la fen\u00eatre", kResultOk},
      {"Menu", "Close", u"Fermer", kResultOk},
      {"Other", "Close", u"Fermer la fen\u00eatre", kResultOk},  // unknown context: the first item
      {"", "Close", u"Fermer la fen\u00eatre", kResultOk},
      {"Toolbar", "Save", u"Enregistrer", kResultOk},  // msgctxt contexts
      {"Menu", "Save", u"Enregistrer sous", kResultOk},
      {"", "file", u"fichier", kResultOk},  // plural: the singular key, the first form
      {"", "files", u"files", kResultFalse},
      {"", "Quit", u"Quitter X", kResultOk},  // $APP was defined before the load
      {"", "Price", u"$5 or $1, $UNDEF", kResultOk},
      {"", "Bold", u"<b>gras</b> & \u00e9t\u00e9", kResultOk},  // references read back
      {"", "Untranslated", u"Untranslated", kResultFalse},      // msgfmt leaves it out
      {"", "", u"", kResultOk},
      {"", "[Menu]Open", u"[Menu]Open", kResultFalse},
      {"", "Menu\x04Save", u"Menu\x04Save", kResultFalse},
  };
  for (const char* endianness : {"little", "big"}) {
    SCOPED_TRACE(endianness);
    std::string catalog = msgfmtCatalog("app", endianness);
    ASSERT_GE(catalog.size(), 4u);
    EXPECT_EQ(catalog.substr(0, 4), std::string(endianness[0] == 'b' ? "\x95\x04\x12\xde" : "\xde\x12\x04\x95", 4));
    RefPtr<TranslationTable> table = createTable();
    CString app("APP");
    String x = stringValue(u"X");
    ASSERT_EQ(table->setVariable(&app, &x), kResultOk);
    ASSERT_EQ(loadBytes(table.get(), catalog), kResultOk);
    expectLookUps(table.get(), cases, sizeof cases / sizeof cases[0]);
    // Short reads give the same table.
    RefPtr<TranslationTable> again = createTable();
    ASSERT_EQ(again->setVariable(&app, &x), kResultOk);
    ASSERT_EQ(loadBytes(again.get(), catalog, 1), kResultOk);
    expectLookUps(again.get(), cases, sizeof cases / sizeof cases[0]);
  }
}

TEST(TranslationTableTest, TranslateLooksUpTheEscapedText) {
  RefPtr<TranslationTable> table = createTable();
  ASSERT_EQ(loadBytes(table.get(), msgfmtCatalog("app", "little")), kResultOk);
  static const struct {
    const char16_t* text;
    const char16_t* expected;
  } cases[] = {
      {u"a < b", u"a est plus petit que b"},  // the key holds &lt;
      {u"caf\u00e9", u"le caf\u00e9"},        // the key holds &#233;
      {u"Hello", u"Bonjour"},
      {u"Not there $X", u"Not there $X"},  // not found: the text itself
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    String text = stringValue(c.text);
    String out = stringValue(u"poison");
    CString context("");
    EXPECT_EQ(table->translate(&out, &context, &text), kResultOk);
    EXPECT_EQ(textOf(out), c.expected);
  }
  String out;
  EXPECT_EQ(table->translate(nullptr, nullptr, &out), kInvalidArgument);
  EXPECT_EQ(table->translateCString(nullptr, nullptr, nullptr), kInvalidArgument);
  out = stringValue(u"poison");
  EXPECT_EQ(table->translate(&out, nullptr, nullptr), kResultOk);
  EXPECT_EQ(textOf(out), u"");
}

TEST(TranslationTableTest, AddTranslationAndTheChoiceOfContexts) {
  RefPtr<TranslationTable> table = createTable();
  auto add = [&](const char* context, const char* key, const char16_t* text) {
    CString contextValue(context), keyValue(key);
    String textValue = stringValue(text);
    EXPECT_EQ(table->addTranslation(&contextValue, &keyValue, &textValue), kResultOk);
  };
  add("Menu", "Open", u"Ouvrir");
  // One item: every context finds it.
  EXPECT_EQ(lookUp(table.get(), "Dialog", "Open"), u"Ouvrir");
  add("Dialog", "Open", u"Ouvrir\u2026");
  add("", "Open", u"ouvrir");
  add("Menu", "Open", u"Ouvrir le fichier");  // same context: replaced in place
  static const LookUp cases[] = {
      {"Menu", "Open", u"Ouvrir le fichier", kResultOk},
      {"Dialog", "Open", u"Ouvrir\u2026", kResultOk},
      {"Other", "Open", u"Ouvrir le fichier", kResultOk},  // the first item
      {"", "Open", u"Ouvrir le fichier", kResultOk},       // an empty context: the first item too
      {"", "open", u"open", kResultFalse},                 // keys are compared byte for byte
  };
  expectLookUps(table.get(), cases, sizeof cases / sizeof cases[0]);
  EXPECT_EQ(table->messageCount(), 1);
  // Null pointers are empty texts.
  String text = stringValue(u"nothing");
  EXPECT_EQ(table->addTranslation(nullptr, nullptr, &text), kResultOk);
  EXPECT_EQ(table->addTranslation(nullptr, nullptr, nullptr), kResultOk);
  EXPECT_EQ(lookUp(table.get(), "", ""), u"");  // an empty key is never looked up
}

TEST(TranslationTableTest, VariablesAreExpandedWhenAdded) {
  RefPtr<TranslationTable> table = createTable();
  auto set = [&](const char* name, const char16_t* value) {
    CString nameValue(name);
    String valueValue = stringValue(value);
    EXPECT_EQ(table->setVariable(&nameValue, &valueValue), kResultOk);
  };
  set("APP", u"X");
  set("APP", u"Y");  // the first definition stays
  set("Name", u"$APP");
  set("", u"empty");
  static const struct {
    const char16_t* text;
    const char16_t* expected;
  } cases[] = {
      {u"Quit $APP", u"Quit X"},
      {u"$APP$APP", u"XX"},
      {u"$$APP", u"$APP"},  // "$$" gives one "$"
      {u"$$$APP", u"$X"},
      {u"$1", u"empty1"},        // the empty name before a digit
      {u"$UNDEF.", u"$UNDEF."},  // undefined: as written
      {u"$Name", u"$APP"},       // a value is not scanned again
      {u"$APPs", u"$APPs"},      // the run of letters is the name
      {u"cost: 5$", u"cost: 5empty"},
      {u"no dollar", u"no dollar"},
      {u"\u00e9$APP\u00e9", u"\u00e9X\u00e9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    CString key("k");
    String text = stringValue(c.text);
    ASSERT_EQ(table->addTranslation(nullptr, &key, &text), kResultOk);
    EXPECT_EQ(lookUp(table.get(), "", "k"), c.expected);
    String direct;
    ASSERT_EQ(table->expandVariables(text, direct), kResultOk);
    EXPECT_EQ(textOf(direct), c.expected);
  }
  // A key not found is expanded too.
  tresult result;
  EXPECT_EQ(lookUp(table.get(), "", "About $APP", &result), u"About X");
  EXPECT_EQ(result, kResultFalse);
}

TEST(TranslationTableTest, WithoutVariablesDollarsStayAsWritten) {
  RefPtr<TranslationTable> table = createTable();
  CString key("k");
  String text = stringValue(u"$$ and $APP");
  ASSERT_EQ(table->addTranslation(nullptr, &key, &text), kResultOk);
  EXPECT_EQ(lookUp(table.get(), "", "k"), u"$$ and $APP");
}

TEST(TranslationTableTest, BuiltCatalogs) {
  // msgfmt never writes an empty translation or a key whose bracket
  // context is all there is.
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"", "header"},
      {"Empty", ""},
      {"[Ctx]", "only a context"},
      {"[Menu]Open", "Ouvrir"},
      {"[Unclosed", "ouvert"},
      {"[Menu]Open", "Ouvrir encore"},  // a later entry replaces the earlier
      {"plain",
       "a\xff"
       "b"},  // invalid UTF-8 becomes U+FFFD
  };
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big" : "little");
    RefPtr<TranslationTable> table = createTable();
    ASSERT_EQ(loadBytes(table.get(), buildMo(entries, bigEndian)), kResultOk);
    static const LookUp cases[] = {
        {"", "Empty", u"Empty", kResultFalse},   {"Ctx", "", u"", kResultOk},
        {"", "[Unclosed", u"ouvert", kResultOk}, {"Menu", "Open", u"Ouvrir encore", kResultOk},
        {"", "plain", u"a\ufffdb", kResultOk},
    };
    expectLookUps(table.get(), cases, sizeof cases / sizeof cases[0]);
    EXPECT_EQ(table->messageCount(), 4);  // "", "[Unclosed", "Open", "plain"
  }
}

TEST(TranslationTableTest, DamagedCatalogsFailWithNothingAdded) {
  const std::string good = buildMo({{"one", "un"}, {"two", "deux"}});
  // Offsets in the built catalog: header words at 0..27, source descriptors
  // at 28 and 36, translation descriptors at 44 and 52.
  using Damage = void (*)(std::string&);
  static const struct {
    const char* name;
    Damage damage;
  } cases[] = {
      {"bad magic", [](std::string& c) { putWord(c, 0, 0x950412DF); }},
      {"no header", [](std::string& c) { c.resize(27); }},
      {"empty stream", [](std::string& c) { c.clear(); }},
      {"count beyond the stream", [](std::string& c) { putWord(c, 8, 0x7FFFFFFF); }},
      {"count whose 8 * N wraps in 32 bits", [](std::string& c) { putWord(c, 8, 0x20000001); }},
      {"source table beyond", [](std::string& c) { putWord(c, 12, 0xFFFFFFF0); }},
      {"translation table beyond", [](std::string& c) { putWord(c, 16, 1000); }},
      {"length beyond", [](std::string& c) { putWord(c, 28, 1000); }},
      {"length whose + 1 wraps", [](std::string& c) { putWord(c, 28, 0xFFFFFFFF); }},
      {"2 GiB string in a short file", [](std::string& c) { putWord(c, 44, 0x80000000); }},
      {"offset beyond", [](std::string& c) { putWord(c, 32, 0xFFFFFF00); }},
      {"offset just past the end", [](std::string& c) { putWord(c, 56, static_cast<uint32_t>(c.size())); }},
      {"the last NUL cut off", [](std::string& c) { c.pop_back(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string catalog = good;
    c.damage(catalog);
    RefPtr<TranslationTable> table = createTable();
    EXPECT_EQ(loadBytes(table.get(), catalog), kResultFailed);
    EXPECT_EQ(table->messageCount(), 0);
  }
  RefPtr<TranslationTable> table = createTable();
  EXPECT_EQ(loadBytes(table.get(), good), kResultOk);
  EXPECT_EQ(lookUp(table.get(), "", "two"), u"deux");
}

TEST(TranslationTableTest, ATruncatedBigCatalogFailsAtOnce) {
  // 49 bytes that declare a string of 2 GiB: refused without taking the
  // memory for it.
  std::string catalog = buildMo({{"k", "v"}});
  catalog.resize(49);
  putWord(catalog, 40, 0x7FFFFFF0);  // the translation's length
  RefPtr<TranslationTable> table = createTable();
  EXPECT_EQ(loadBytes(table.get(), catalog), kResultFailed);
}

TEST(TranslationTableTest, StreamsThatCannotSeekOrStop) {
  const std::string good = buildMo({{"one", "un"}, {"two", "deux"}});
  RefPtr<TranslationTable> table = createTable();
  EXPECT_EQ(table->load(nullptr, nullptr), kInvalidArgument);
  RefPtr<MemoryStream> unseekable = RefPtr<MemoryStream>::adopt(MemoryStream::create(good));
  unseekable->setSeekable(false);
  EXPECT_EQ(table->load(unseekable.get(), nullptr), kInvalidArgument);
  EXPECT_EQ(unseekable->tell(), 0);  // nothing was read
  // A stream that fails part way is a catalog cut short.
  for (int64_t after : {int64_t{0}, int64_t{10}, int64_t{30}, static_cast<int64_t>(good.size()) - 1}) {
    SCOPED_TRACE(after);
    RefPtr<MemoryStream> failing = RefPtr<MemoryStream>::adopt(MemoryStream::create(good));
    failing->setFailAfter(after);
    EXPECT_EQ(table->load(failing.get(), nullptr), kResultFailed);
  }
  EXPECT_EQ(table->messageCount(), 0);
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(good));
  EXPECT_EQ(table->load(stream.get(), nullptr), kResultOk);
  EXPECT_EQ(lookUp(table.get(), "", "one"), u"un");
  EXPECT_EQ(stream->references(), 1);  // not retained
}

// Records each entry as "context|key|text" (the text as UTF-8).
class RecordingListener final : public CallerObject<ITranslationListener> {
 public:
  tresult translationLoaded(const CString* context, const CString* key, const String* text) override {
    std::string line =
        std::string(context->text() ? context->text() : "") + "|" + (key->text() ? key->text() : "") + "|";
    for (char16_t unit : textOf(*text)) {
      if (unit < 0x80) {
        line += static_cast<char>(unit);
      } else {  // the catalog's texts stay below U+0800
        line += static_cast<char>(0xC0 | (unit >> 6));
        line += static_cast<char>(0x80 | (unit & 0x3F));
      }
    }
    entries.push_back(line);
    return kResultFalse;  // ignored
  }
  std::vector<std::string> entries;
  int32_t references() {
    retain();
    return static_cast<int32_t>(release());
  }
};

TEST(TranslationTableTest, TheListenerHearsEachEntryUnexpanded) {
  RefPtr<TranslationTable> table = createTable();
  CString app("APP");
  String x = stringValue(u"X");
  ASSERT_EQ(table->setVariable(&app, &x), kResultOk);
  RecordingListener* listener = new RecordingListener;
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(msgfmtCatalog("app", "big")));
  ASSERT_EQ(table->load(stream.get(), listener), kResultOk);
  // In the catalog's order: msgfmt sorts by source string (bytes; the header,
  // with the empty source, first and skipped).
  const std::vector<std::string> expected = {
      "|Bold|<b>gras</b> & \xc3\xa9t\xc3\xa9",
      "|Hello|Bonjour",
      "Menu|Save|Enregistrer sous",  // "Menu\x04Save"
      "|Price|$$5 or $1, $UNDEF",
      "|Quit|Quitter $APP",
      "Toolbar|Save|Enregistrer",
      "Dialog|Close|Fermer la fen\xc3\xaatre",  // "[Dialog]Close"
      "Menu|Close|Fermer",
      "Menu|Open|Ouvrir",
      "|a &lt; b|a est plus petit que b",
      "|caf&#233;|le caf\xc3\xa9",
      "|file|fichier",
  };
  EXPECT_EQ(listener->entries, expected);
  EXPECT_EQ(listener->references(), 1);  // not retained
  listener->release();
  EXPECT_EQ(lookUp(table.get(), "", "Quit"), u"Quitter X");
}

TEST(TranslationTableTest, AnswersItsInterfaces) {
  RefPtr<TranslationTable> table = createTable();
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(table->queryInterface(ITranslationTable::iid, &out), kResultOk);
  EXPECT_EQ(out, static_cast<ITranslationTable*>(table.get()));
  static_cast<ITranslationTable*>(out)->release();
  EXPECT_EQ(table->queryInterface(IString::iid, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace ryx
