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
#include "escaping/xml_escaper.h"
#include "support/held.h"
#include "support/memory_stream.h"
#include "support/string_values.h"
#include "support/utf8.h"
#include "translation/mo_builder.h"
#include "translation/msgfmt_catalog.h"

namespace ryx {
namespace {

using testing_support::buildMo;
using testing_support::held;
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

TEST(TranslationTableTest, ACatalogInsideAContainerCountsFromItsOwnStart) {
  // Offsets count from where the stream stands: 100 bytes of something
  // else, then the catalog as msgfmt wrote it.
  const std::string catalog = msgfmtCatalog("app", "little");
  for (size_t before : {size_t{0}, size_t{100}}) {
    SCOPED_TRACE(before);
    RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(std::string(before, 'x') + catalog));
    ASSERT_EQ(stream->seek(static_cast<int64_t>(before), 0), static_cast<int64_t>(before));
    RefPtr<TranslationTable> table = createTable();
    ASSERT_EQ(table->load(stream.get(), nullptr), kResultOk);
    EXPECT_EQ(lookUp(table.get(), "Menu", "Open"), u"Ouvrir");
    EXPECT_EQ(lookUp(table.get(), "", "caf&#233;"), u"le caf\u00e9");
  }
  // Standing at 0 before a container's bytes, the header is not there.
  RefPtr<TranslationTable> table = createTable();
  EXPECT_EQ(loadBytes(table.get(), std::string(100, 'x') + catalog), kResultFailed);
  EXPECT_EQ(table->messageCount(), 0);
}

// A catalog whose descriptors all point at the same strings: `count`
// entries of one key (in `contexts` contexts, "[cN]key") and one shared
// translation of `translationBytes` bytes.
std::string sharingCatalog(uint32_t count, uint32_t contexts, size_t translationBytes) {
  std::string strings;
  std::vector<uint32_t> sourceOffsets;
  uint32_t base = 28 + 16 * count;
  for (uint32_t c = 0; c < contexts; ++c) {
    sourceOffsets.push_back(base + static_cast<uint32_t>(strings.size()));
    strings += "[c";
    strings += std::to_string(c);
    strings += "]key";
    strings.push_back('\0');
  }
  uint32_t translation = base + static_cast<uint32_t>(strings.size());
  strings += std::string(translationBytes, 't');
  strings.push_back('\0');
  std::string out(28, '\0');
  putWord(out, 0, 0x950412DE);
  putWord(out, 8, count);
  putWord(out, 12, 28);
  putWord(out, 16, 28 + 8 * count);
  out.resize(base);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = sourceOffsets[i % contexts];
    putWord(out, 28 + 8 * i, static_cast<uint32_t>(std::to_string(i % contexts).size() + 6));
    putWord(out, 32 + 8 * i, offset);
    putWord(out, 28 + 8 * count + 8 * i, static_cast<uint32_t>(translationBytes));
    putWord(out, 32 + 8 * count + 8 * i, translation);
  }
  return out + strings;
}

TEST(TranslationTableTest, WhatALoadBuildsIsBoundedByTheCatalogsSize) {
  static const struct {
    const char* name;
    uint32_t count, contexts;
    size_t translationBytes;
    tresult result;
  } cases[] = {
      // 2000 descriptors of one 1 MiB string: 2 GB of text from a 1 MB file.
      {"one 1 MiB string 2000 times", 2000, 1, size_t{1} << 20, kResultFailed},
      // Strings shared up to twice the catalog's size are fine.
      {"short strings shared", 20000, 1, 11, kResultOk},
      {"one key in 20 000 contexts", 20000, 20000, 3, kResultOk},
      {"20 000 descriptors of 100 bytes", 20000, 1, 100, kResultFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string catalog = sharingCatalog(c.count, c.contexts, c.translationBytes);
    RefPtr<TranslationTable> table = createTable();
    ASSERT_EQ(loadBytes(table.get(), catalog), c.result);
    if (c.result != kResultOk) {
      EXPECT_EQ(table->messageCount(), 0);
      continue;
    }
    EXPECT_EQ(table->messageCount(), 1);
    std::u16string expected(c.translationBytes, u't');
    for (uint32_t context : {0u, c.contexts / 2, c.contexts - 1}) {
      std::string name = "c";
      name += std::to_string(context);
      EXPECT_EQ(lookUp(table.get(), name.c_str(), "key"), expected);
    }
  }
}

TEST(TranslationTableTest, OrdinaryGettextCatalogsAreFoundByTheirText) {
  // msgfmt of a UTF-8 .po: keys that cannot be escaped already are stored
  // escaped, so translate() of the text and translateCString() of the
  // escaped form find them; keys in the escaped form stay as they are.
  static const struct {
    const char* context;
    const char16_t* text;
    const char* escaped;  // the key translateCString finds
    const char16_t* expected;
  } cases[] = {
      {"", u"Gr\u00fc\u00dfe", "Gr&#252;&#223;e", u"Greetings"},
      {"", u"Save \"%s\"", "Save &quot;%s&quot;", u"\u201e%s\u201c speichern"},
      {"", u"a<b & c", "a&lt;b &amp; c", u"a kleiner b und c"},
      {"", u"Name:\tValue", "Name:&#9;Value", u"Name:\tWert"},
      {"", u"Tom & Jerry", "Tom &amp; Jerry", u"Tom und Jerry"},  // stored as the catalog has it
      {"", u"Don't save", "Don&apos;t save", u"Nicht speichern"},
      {"", u"R&D", "R&amp;D", u"F&E"},
      {"Men\u00fc", u"\u00d6ffnen", "&#214;ffnen", u"Open (menu)"},  // contexts stay as bytes
      {"", u"%d Datei", "%d Datei", u"%d file"},
      {"", u"Gr\u00f6\u00dfe", "Gr&#246;&#223;e", u"size"},
  };
  for (const char* endianness : {"little", "big"}) {
    SCOPED_TRACE(endianness);
    RefPtr<TranslationTable> table = createTable();
    ASSERT_EQ(loadBytes(table.get(), msgfmtCatalog("gettext", endianness)), kResultOk);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.escaped);
      std::string context = c.context[0] ? "Men\xc3\xbc" : "";
      String text = stringValue(c.text);
      String out = stringValue(u"poison");
      CString contextValue(context.c_str());
      EXPECT_EQ(table->translate(&out, &contextValue, &text), kResultOk);
      EXPECT_EQ(textOf(out), c.expected);
      tresult result;
      EXPECT_EQ(lookUp(table.get(), context.c_str(), c.escaped, &result), c.expected);
      EXPECT_EQ(result, kResultOk);
    }
    // The raw UTF-8 key is not a key of the table: keys are escaped texts.
    tresult result;
    EXPECT_EQ(lookUp(table.get(), "", "a<b & c", &result), u"a<b & c");
    EXPECT_EQ(result, kResultFalse);
  }
}

// The texts and keys of a catalog read from UTF-8 as the strings' own
// conversion (appendCString) reads them, ill-formed sequences included:
// the edges of the well-formed ranges and random bytes, as translations
// and as keys (which are then stored escaped).
TEST(TranslationTableTest, CatalogTextsDecodeAsTheStringsConversionDoes) {
  std::vector<std::string> texts = {
      "\xc2\x80\xdf\xbf",           // two-byte ends
      "\xc0\x80 \xc1\xbf",          // overlong two-byte forms
      "\xe0\x80\x80 \xe0\x9f\xbf",  // overlong three-byte forms
      "\xe0\xa0\x80\xef\xbf\xbf",   // three-byte ends
      "\xed\x9f\xbf\xed\xa0\x80",   // below the surrogates, a surrogate
      "\xee\x80\x80\xed\xbf\xbf",
      "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",   // four-byte ends
      "\xf0\x8f\xbf\xbf \xf4\x90\x80\x80",  // overlong, above U+10FFFF
      "\xf5\x80 \xf8\x88\x80\x80\x80 \xfe\xff",
      "\xe2\x82 \xf0\x9f\x98 \xe2",  // truncated sequences
      "\x80\xbf a \x80",             // stray continuation bytes
      "a\xe2\x82\xac"
      "b\xf0\x9f\x98\x80"
      "c",  // well-formed
  };
  uint64_t state = 99;
  auto next = [&](uint64_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  };
  for (int i = 0; i < 300; ++i) {
    std::string text;
    for (uint64_t n = 1 + next(24); n > 0; --n) {
      // High bytes mostly, and no NUL, "&", "[" or context separator.
      unsigned char byte = static_cast<unsigned char>(next(4) ? 0x80 + next(0x80) : 0x20 + next(0x5F));
      if (byte == '&' || byte == '[') byte = 'x';
      text.push_back(static_cast<char>(byte));
    }
    texts.push_back(text);
  }
  auto platform = [](const std::string& bytes) {
    String text;
    EXPECT_EQ(text.appendCString(kEncodingUtf8, bytes.data(), static_cast<int32_t>(bytes.size())), kResultOk);
    return text;
  };
  std::vector<std::pair<std::string, std::string>> entries;
  for (size_t i = 0; i < texts.size(); ++i) {
    entries.push_back({"text " + std::to_string(i), texts[i]});
    entries.push_back({std::to_string(i) + " \xff" + texts[i], "key " + std::to_string(i)});
  }
  RefPtr<TranslationTable> table = createTable();
  ASSERT_EQ(loadBytes(table.get(), buildMo(entries)), kResultOk);
  RefPtr<XmlEscaper> escaper = RefPtr<XmlEscaper>::adopt(XmlEscaper::create());
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "text " << i);
    EXPECT_EQ(lookUp(table.get(), "", ("text " + std::to_string(i)).c_str()), textOf(platform(texts[i])));
    CString key;
    ASSERT_EQ(escaper->escapeToCString(key, platform(std::to_string(i) + " \xff" + texts[i])), kResultOk);
    tresult result;
    std::string expected = "key " + std::to_string(i);
    EXPECT_EQ(lookUp(table.get(), "", key.text(), &result), std::u16string(expected.begin(), expected.end()));
    EXPECT_EQ(result, kResultOk);
  }
}

// Escaped keys against the rule, one line per key: which are stored as
// they are and which escaped.
TEST(TranslationTableTest, OnlyKeysThatCannotBeEscapedAreEscaped) {
  static const struct {
    const char* source;
    const char* stored;
  } cases[] = {
      {"plain", "plain"},
      {"&lt;&#60;&#x3C;&a.b-c:d_e;", "&lt;&#60;&#x3C;&a.b-c:d_e;"},  // every form of reference
      {"&", "&amp;"},
      {"a & b", "a &amp; b"},
      {"&lt", "&amp;lt"},           // no ";"
      {"&#;", "&amp;#;"},           // no digits
      {"&#x;", "&amp;#x;"},         // no hex digits
      {"&#X41;", "&amp;#X41;"},     // XML writes "x" only
      {"&1a;", "&amp;1a;"},         // a name starts with a letter
      {"&#12a;", "&amp;#12a;"},     // digits up to ";"
      {"&amp;<", "&amp;amp;&lt;"},  // one character outside the form escapes the whole key
      {"a>b", "a&gt;b"},
      {"it's", "it&apos;s"},
      {"del\x7f", "del&#127;"},
      {"\xe9t\xe9", "&#65533;t&#65533;"},  // not UTF-8: replacement characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    RefPtr<TranslationTable> table = createTable();
    ASSERT_EQ(loadBytes(table.get(), buildMo({{c.source, "found"}})), kResultOk);
    tresult result;
    EXPECT_EQ(lookUp(table.get(), "", c.stored, &result), u"found");
    EXPECT_EQ(result, kResultOk);
  }
}

// The table's indexes against a linear search over the same additions, as
// the rules state them: one entry per key in order of first addition, its
// items in order, a replacement in place, the choice among contexts.
TEST(TranslationTableTest, AgreesWithALinearSearch) {
  struct Item {
    std::string context;
    std::u16string text;
  };
  struct Entry {
    std::string key;
    std::vector<Item> items;
  };
  std::vector<Entry> model;
  auto find = [&](const std::string& key) -> Entry* {
    for (Entry& entry : model)
      if (entry.key == key) return &entry;
    return nullptr;
  };
  RefPtr<TranslationTable> table = createTable();
  uint64_t state = 12345;
  auto next = [&](uint64_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  };
  // Keys that share their length and first and last two bytes (one
  // HashCString each) next to varied ones; up to nine contexts a key, so
  // that some keys have more items than a scan takes.
  auto numbered = [](const char* format, uint64_t i) {
    char buffer[32];
    snprintf(buffer, sizeof buffer, format, static_cast<unsigned long long>(i));
    return std::string(buffer);
  };
  auto keyOf = [&](uint64_t i) { return i % 3 == 0 ? numbered("ab%lluyz", 100000 + i) : numbered("key %llu", i); };
  for (int step = 0; step < 30000; ++step) {
    std::string key = keyOf(next(8000));
    std::string context = next(3) == 0 ? "" : numbered("ctx%llu", next(9));
    const char16_t text[] = {u't', static_cast<char16_t>(u'a' + step % 26), static_cast<char16_t>(0x4E00 + step), 0};
    CString contextValue(context.c_str()), keyValue(key.c_str());
    String textValue = stringValue(text);
    ASSERT_EQ(table->addTranslation(&contextValue, &keyValue, &textValue), kResultOk);
    Entry* entry = find(key);
    if (!entry) {
      model.push_back({key, {}});
      entry = &model.back();
    }
    bool replaced = false;
    for (Item& item : entry->items)
      if (item.context == context) item.text = text, replaced = true;
    if (!replaced) entry->items.push_back({context, text});
  }
  ASSERT_EQ(table->messageCount(), static_cast<int32_t>(model.size()));
  size_t several = 0;
  for (uint64_t i = 0; i < 8200; ++i) {  // the last 200 keys were never added
    std::string key = keyOf(i);
    const Entry* entry = find(key);
    several += entry && entry->items.size() > 4;
    for (int c = -1; c < 10; ++c) {
      std::string context = c < 0 ? "" : numbered("ctx%llu", static_cast<uint64_t>(c));
      std::u16string expected = std::u16string(key.begin(), key.end());
      tresult expectedResult = kResultFalse;
      if (entry) {
        expectedResult = kResultOk;
        expected = entry->items[0].text;
        if (!context.empty() && entry->items.size() > 1) {
          for (const Item& item : entry->items)
            if (item.context == context) {
              expected = item.text;
              break;
            }
        }
      }
      tresult result;
      ASSERT_EQ(lookUp(table.get(), context.c_str(), key.c_str(), &result), expected) << key << " in " << context;
      ASSERT_EQ(result, expectedResult);
    }
  }
  EXPECT_GT(several, 100u);  // the indexed path was taken
}

// Records each entry as "context|key|text" (the text as UTF-8).
class RecordingListener final : public CallerObject<ITranslationListener> {
 public:
  tresult translationLoaded(const CString* context, const CString* key, const String* text) override {
    entries.push_back(std::string(context->text() ? context->text() : "") + "|" + (key->text() ? key->text() : "") +
                      "|" + testing_support::utf8Of(textOf(*text)));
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
  auto listener = held(new RecordingListener);
  RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(msgfmtCatalog("app", "big")));
  ASSERT_EQ(table->load(stream.get(), listener.get()), kResultOk);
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
  listener.reset();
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
