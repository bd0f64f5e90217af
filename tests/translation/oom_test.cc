// Out-of-memory loops over the translation table: creation, setVariable,
// addTranslation and load with each heap allocation refused in turn. A
// refusal is reported as kOutOfMemory (null for creation); what is stored
// is whole, nothing is left behind.
#include <gtest/gtest.h>

#include <string>

#include "core/heap_faults.h"
#include "core/ref_ptr.h"
#include "support/heap_faults.h"
#include "support/memory_stream.h"
#include "support/string_values.h"
#include "translation/mo_builder.h"
#include "translation/msgfmt_catalog.h"
#include "translation/translation_table.h"

namespace ryx {
namespace {

using testing_support::admitTheRest;
using testing_support::expectNullOrWhole;
using testing_support::forEachAllocationFailure;
using testing_support::MemoryStream;
using testing_support::stringValue;
using testing_support::textOf;

std::u16string lookUp(ITranslationTable* table, const char* context, const char* key) {
  String out;
  CString contextValue(context), keyValue(key);
  EXPECT_NE(table->translateCString(&out, &contextValue, &keyValue), kOutOfMemory);
  return textOf(out);
}

TEST(TranslationTableOomTest, CreateIsNullOrWhole) {
  expectNullOrWhole(CreateTranslationTable, [](ITranslationTable*) {});
}

// Runs forEachAllocationFailure with the refusals counted from the start of
// `operation`: `setup` makes what it needs first with nothing refused.
// `operation(refused)` is told afterwards whether a block was refused.
template <class Setup, class Operation>
void refuseEachIn(Setup setup, Operation operation) {
  int64_t nth = 0;
  forEachAllocationFailure([&] {
    heap::faults::failAt(0);
    auto fixture = setup();
    heap::faults::failAt(++nth);
    operation(fixture);
  });
}

// refuseEachIn over loading `catalog` into a new table: `check(table,
// result, refused)` then looks at what the load stored, with nothing
// refused any more.
template <class Check>
void refuseEachLoad(const std::string& catalog, Check check) {
  struct Fixture {
    RefPtr<ITranslationTable> table;
    RefPtr<MemoryStream> stream;
  };
  refuseEachIn(
      [&] {
        return Fixture{RefPtr<ITranslationTable>::adopt(CreateTranslationTable()),
                       RefPtr<MemoryStream>::adopt(MemoryStream::create(catalog))};
      },
      [&](Fixture& fixture) {
        tresult result = fixture.table->load(fixture.stream.get(), nullptr);
        bool refused = heap::faults::failed();
        admitTheRest();
        check(fixture.table.get(), result, refused);
        fixture = Fixture{};
      });
}

TEST(TranslationTableOomTest, SetVariableStoresAllOrNothing) {
  CString name("APP");
  String value = stringValue(u"X");
  refuseEachIn([] { return RefPtr<ITranslationTable>::adopt(CreateTranslationTable()); },
               [&](RefPtr<ITranslationTable>& table) {
                 tresult result = table->setVariable(&name, &value);
                 bool refused = heap::faults::failed();
                 admitTheRest();
                 EXPECT_EQ(result, refused ? kOutOfMemory : kResultOk);
                 CString key("k");
                 String text = stringValue(u"$APP");
                 ASSERT_EQ(table->addTranslation(nullptr, &key, &text), kResultOk);
                 EXPECT_EQ(lookUp(table.get(), "", "k"), refused ? u"$APP" : u"X");
                 table.reset();
               });
}

TEST(TranslationTableOomTest, AddTranslationStoresAllOrNothing) {
  CString key("key"), menu("Menu"), dialog("Dialog");
  String first = stringValue(u"first $APP"), second = stringValue(u"second");
  // A new key, a new context of it, then a replacement: each takes other
  // blocks.
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    refuseEachIn(
        [&] {
          auto table = RefPtr<ITranslationTable>::adopt(CreateTranslationTable());
          CString app("APP");
          String x = stringValue(u"X");
          EXPECT_EQ(table->setVariable(&app, &x), kResultOk);
          if (step >= 1) {
            EXPECT_EQ(table->addTranslation(&menu, &key, &first), kResultOk);
          }
          if (step >= 2) {
            EXPECT_EQ(table->addTranslation(&dialog, &key, &second), kResultOk);
          }
          return table;
        },
        [&](RefPtr<ITranslationTable>& table) {
          tresult result = step == 0   ? table->addTranslation(&menu, &key, &first)
                           : step == 1 ? table->addTranslation(&dialog, &key, &second)
                                       : table->addTranslation(&menu, &key, &second);
          bool refused = heap::faults::failed();
          admitTheRest();
          EXPECT_EQ(result, refused ? kOutOfMemory : kResultOk);
          // Refused: the table is as before the call.
          static const char16_t* const kMenu[2][3] = {{u"first X", u"first X", u"second"},
                                                      {u"key", u"first X", u"first X"}};
          static const char16_t* const kDialog[2][3] = {{u"first X", u"second", u"second"},
                                                        {u"key", u"first X", u"second"}};
          EXPECT_EQ(lookUp(table.get(), "Menu", "key"), kMenu[refused][step]);
          EXPECT_EQ(lookUp(table.get(), "Dialog", "key"), kDialog[refused][step]);
          table.reset();
        });
  }
}

TEST(TranslationTableOomTest, TheFifthContextOfAKeyIsIndexedWholeOrNotAtAll) {
  // A key's first contexts are scanned; the fifth makes an index of all.
  CString key("key");
  String text = stringValue(u"fifth");
  refuseEachIn(
      [&] {
        auto table = RefPtr<ITranslationTable>::adopt(CreateTranslationTable());
        for (const char* context : {"a", "b", "c", "d"}) {
          CString contextValue(context);
          String value = stringValue(u"before");
          EXPECT_EQ(table->addTranslation(&contextValue, &key, &value), kResultOk);
        }
        return table;
      },
      [&](RefPtr<ITranslationTable>& table) {
        CString fifth("e");
        tresult result = table->addTranslation(&fifth, &key, &text);
        bool refused = heap::faults::failed();
        admitTheRest();
        EXPECT_EQ(result, refused ? kOutOfMemory : kResultOk);
        EXPECT_EQ(lookUp(table.get(), "e", "key"), refused ? u"before" : u"fifth");
        EXPECT_EQ(lookUp(table.get(), "d", "key"), u"before");
        // And a sixth, once indexed, is found as well.
        CString sixth("f");
        String value = stringValue(u"sixth");
        EXPECT_EQ(table->addTranslation(&sixth, &key, &value), kResultOk);
        EXPECT_EQ(lookUp(table.get(), "f", "key"), u"sixth");
        EXPECT_EQ(lookUp(table.get(), "c", "key"), u"before");
        table.reset();
      });
}

TEST(TranslationTableOomTest, LoadReportsWhatItCouldNotStore) {
  std::string catalog = testing_support::msgfmtCatalog("app", "little");
  refuseEachLoad(catalog, [&](ITranslationTable* table, tresult result, bool refused) {
    EXPECT_EQ(result, refused ? kOutOfMemory : kResultOk);
    // What was stored is whole: a key found gives its full translation.
    std::u16string hello = lookUp(table, "", "Hello");
    EXPECT_TRUE(hello == u"Bonjour" || (refused && hello == u"Hello"));
    std::u16string bold = lookUp(table, "", "Bold");
    EXPECT_TRUE(bold == u"<b>gras</b> & \u00e9t\u00e9" || (refused && bold == u"Bold"));
  });
}

TEST(TranslationTableOomTest, PluralFormsAndEscapedKeysAreWholeOrAbsent) {
  std::string catalog = testing_support::msgfmtCatalog("gettext", "big");
  refuseEachLoad(catalog, [&](ITranslationTable* table, tresult result, bool refused) {
    // A refused block that only shrinks a string loses nothing: the
    // load may then succeed whole.
    EXPECT_TRUE(result == kResultOk || (refused && result == kOutOfMemory)) << result;
    bool whole = result == kResultOk;
    void* out = nullptr;
    ASSERT_EQ(table->queryInterface(IPluralTranslationTable::iid, &out), kResultOk);
    auto plurals = RefPtr<IPluralTranslationTable>::adopt(static_cast<IPluralTranslationTable*>(out));
    String form;
    CString context, singular("Gr&#246;&#223;e"), plural("many");
    tresult found = plurals->translatePluralCString(&form, &context, &singular, &plural, 2);
    EXPECT_TRUE((found == kResultOk && textOf(form) == u"sizes") ||
                (!whole && found == kResultFalse && textOf(form) == u"many"));
    std::u16string greeting = lookUp(table, "", "Gr&#252;&#223;e");
    EXPECT_TRUE(greeting == u"Greetings" || (!whole && greeting == u"Gr&#252;&#223;e"));
    std::u16string menu = lookUp(table, "Men\xc3\xbc", "&#214;ffnen");
    EXPECT_TRUE(menu == u"Open (menu)" || (!whole && menu == u"&#214;ffnen"));
  });
}

// Source strings and texts longer than the loader's inline room, so that
// its buffers move to the heap (or are refused there): a key that is
// escaped from UTF-8, with an ill-formed byte, and a long translation.
TEST(TranslationTableOomTest, LongTextsAreWholeOrAbsent) {
  std::string key = std::string(400, 'k') + "\xc3\xa9\xff";
  std::string translation = std::string(300, 't') + "\xe2\x82\xac";
  std::string catalog = testing_support::buildMo({{key, translation}, {"short", std::string(700, 's')}});
  std::string escapedKey = std::string(400, 'k') + "&#233;&#65533;";
  std::u16string expected = std::u16string(300, u't') + u"\u20ac";
  refuseEachLoad(catalog, [&](ITranslationTable* table, tresult result, bool refused) {
    EXPECT_TRUE(result == kResultOk || (refused && result == kOutOfMemory)) << result;
    std::u16string found = lookUp(table, "", escapedKey.c_str());
    EXPECT_TRUE(found == expected ||
                (result != kResultOk && found == std::u16string(escapedKey.begin(), escapedKey.end())));
    std::u16string other = lookUp(table, "", "short");
    EXPECT_TRUE(other == std::u16string(700, u's') || (result != kResultOk && other == u"short"));
  });
}

// A plural form becomes a string object on its first look-up; refused, the
// look-up gives the caller's fallback and the next one makes it.
TEST(TranslationTableOomTest, AFormsFirstLookUpFallsBackWhenRefused) {
  using namespace std::string_literals;
  std::string catalog = testing_support::buildMo({{"file\0files"s, "un\0deux\0trois"s}});
  refuseEachIn(
      [&] {
        auto table = RefPtr<ITranslationTable>::adopt(CreateTranslationTable());
        RefPtr<MemoryStream> stream = RefPtr<MemoryStream>::adopt(MemoryStream::create(catalog));
        EXPECT_EQ(table->load(stream.get(), nullptr), kResultOk);
        void* out = nullptr;
        EXPECT_EQ(table->queryInterface(IPluralTranslationTable::iid, &out), kResultOk);
        return RefPtr<IPluralTranslationTable>::adopt(static_cast<IPluralTranslationTable*>(out));
      },
      [&](RefPtr<IPluralTranslationTable>& plurals) {
        String form;
        CString context, singular("file"), plural("files");
        tresult result = plurals->translatePluralCString(&form, &context, &singular, &plural, 2);
        bool refused = heap::faults::failed();
        admitTheRest();
        EXPECT_TRUE((result == kResultOk && textOf(form) == u"deux") ||
                    (refused && result == kResultFalse && textOf(form) == u"files"));
        EXPECT_EQ(plurals->translatePluralCString(&form, &context, &singular, &plural, 2), kResultOk);
        EXPECT_EQ(textOf(form), u"deux");
        plurals = nullptr;
      });
}

}  // namespace
}  // namespace ryx
