// ryxtext.dll driven as a module of another toolchain drives it: loaded
// with LoadLibraryW, every function reached by GetProcAddress
// (abi_exports.cc), the objects of every subsystem used through their
// interface tables alone (one table pointer, slots in order, the x64
// calling convention). Then the DLL is freed and loaded again.
#include <gtest/gtest.h>
#include <ryxtext/ryxtext.h>
#include <ryxtext/streams.h>

#include <string>

#include "abi_module.h"

namespace {

String text(const char16_t* units) {
  String value;
  value.assign(units);
  return value;
}

std::u16string units(const String& value) { return value.text() ? std::u16string(value.text()) : std::u16string(); }

// The bytes a stream holds from its start.
std::string drain(IStream* stream) {
  std::string bytes;
  char block[512];
  for (int32_t got; (got = stream->read(block, sizeof block)) > 0;) bytes.append(block, static_cast<size_t>(got));
  return bytes;
}

class AbiTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(dll::load()) << "ryxtext.dll not found beside the program"; }
};

TEST_F(AbiTest, EveryExportIsThereByItsName) {
  static const char* const names[] = {"GetEmptyString",
                                      "GetConstantString",
                                      "GetConstantCString",
                                      "CreateMutableCString",
                                      "HashCString",
                                      "ParseVariantString",
                                      "CreateStringDictionary",
                                      "CreateCStringDictionary",
                                      "core_malloc",
                                      "core_malloc_debug",
                                      "core_realloc",
                                      "core_realloc_debug",
                                      "core_free",
                                      "core_check_ptr",
                                      "core_check_heap",
                                      "GetUnicodeUtilities",
                                      "CreateTransformStream",
                                      "CreateTextStreamer",
                                      "CreateXmlParser",
                                      "CreateXmlWriter",
                                      "CreateTextWriter",
                                      "CreateDataTransformer",
                                      "Crc32",
                                      "CreateRegularExpression",
                                      "JsonParse",
                                      "JsonStringify",
                                      "UBJsonParse",
                                      "UBJsonWrite",
                                      "CreateTranslationTable"};
  for (const char* name : names) EXPECT_NE(dll::symbol(name), nullptr) << name;
  EXPECT_EQ(dll::symbol("_Z14GetEmptyStringv"), nullptr);
}

TEST_F(AbiTest, StringsCompareSearchAndConvertThroughTheSystem) {
  String cafe = text(u"Caf\u00e9"), lower = text(u"caf\u00e9"), plain = text(u"cafe");
  EXPECT_EQ(cafe->compare(lower.get(), 0), 1) << "case counts without a flag";
  EXPECT_EQ(cafe->compare(lower.get(), kIgnoreCase), 0);
  EXPECT_EQ(lower->compare(plain.get(), kIgnoreDiacritics), 0);
  EXPECT_EQ(text(u"a")->compare(text(u"b").get(), 0), -1);
  String haystack = text(u"one CAF\u00c9, two caf\u00e9");
  EXPECT_EQ(haystack->indexOf(lower.get(), kIgnoreCase), 4);
  EXPECT_EQ(haystack->indexOf(lower.get(), kIgnoreCase | kReverseSearch), 14);

  char out[16];
  memset(out, 'x', sizeof out);
  String kana = text(u"\u3042a");
  ASSERT_EQ(kana->toCString(kEncodingShiftJis, out, sizeof out), kResultOk);
  EXPECT_EQ(std::string(out),
            "\x82\xA0"
            "a")
      << "code page 932";
  String back;
  ASSERT_EQ(back.appendCString(kEncodingShiftJis, out), kResultOk);
  EXPECT_EQ(units(back), u"\u3042a");

  PlatformString system = cafe->toPlatformString();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(std::u16string(system), u"Caf\u00e9");
  EXPECT_EQ(dll::systemStringLength(system), 4u) << "an automation string, with its length before the text";
  cafe->freePlatformString(system);

  const String* constant = GetConstantString("abi");
  ASSERT_NE(constant, nullptr);
  EXPECT_EQ(GetConstantString("abi"), constant);
  EXPECT_EQ(units(*constant), u"abi");
  EXPECT_EQ(HashCString("abi"), HashCString("abi"));
  EXPECT_NE(HashCString("abi"), HashCString("ibA"));
}

TEST_F(AbiTest, EightBitStringsUtilitiesAndVariants) {
  CString value("literal");
  value.append(":more");
  EXPECT_STREQ(value.text(), "literal:more");
  const CString* constant = GetConstantCString("abi");
  ASSERT_NE(constant, nullptr);
  EXPECT_EQ(GetConstantCString("abi"), constant);

  IUnicodeUtilities* utilities = GetUnicodeUtilities();
  ASSERT_NE(utilities, nullptr);
  EXPECT_EQ(GetUnicodeUtilities(), utilities);
  EXPECT_TRUE(utilities->isUppercase(0x00C9));
  EXPECT_TRUE(utilities->isAlpha(0x00E9));
  EXPECT_EQ(utilities->toUppercase(0x00E9), 0x00C9);
  EXPECT_EQ(utilities->toLowercase(u'A'), u'a');
  EXPECT_TRUE(utilities->isWhitespace(u'\t'));

  Variant parsed;
  ASSERT_EQ(ParseVariantString(parsed, text(u"42")), kResultOk);
  EXPECT_EQ(parsed.kind(), kVariantInt);
  EXPECT_EQ(parsed.intValue, 42);
}

TEST_F(AbiTest, DictionariesAndTranslation) {
  IStringDictionary* dictionary = CreateStringDictionary();
  ASSERT_NE(dictionary, nullptr);
  dictionary->setEntry(text(u"Key"), text(u"value"));
  dictionary->setCaseSensitive(false);
  EXPECT_EQ(units(dictionary->lookupValue(text(u"key"))), u"value");
  EXPECT_EQ(dictionary->countEntries(), 1);
  ICStringDictionary* bytes = CreateCStringDictionary();
  ASSERT_NE(bytes, nullptr);
  dictionary->convertTo(bytes, kEncodingUtf8);
  EXPECT_STREQ(bytes->getValueAt(0).text(), "value");
  bytes->release();
  dictionary->release();

  ITranslationTable* table = CreateTranslationTable();
  ASSERT_NE(table, nullptr);
  CString context("menu"), key("open");
  String translated = text(u"\u00d6ffnen");
  ASSERT_EQ(table->addTranslation(&context, &key, &translated), kResultOk);
  String out;
  ASSERT_EQ(table->translateCString(&out, &context, &key), kResultOk);
  EXPECT_EQ(units(out), u"\u00d6ffnen");
  table->release();
}

TEST_F(AbiTest, CompressionBaseNAndChecksum) {
  const std::string message = "ryxtext.dll under Wine, ryxtext.dll under Wine, ryxtext.dll under Wine";
  OwnedMemoryStream compressed;
  IDataTransformer* deflater = CreateDataTransformer(&kZlibTransformerClass, kTransformEncode);
  ASSERT_NE(deflater, nullptr);
  IStream* writer = CreateTransformStream(&compressed, deflater, kTransformStreamWrite);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->write(message.data(), static_cast<int32_t>(message.size())), static_cast<int32_t>(message.size()));
  writer->release();
  deflater->release();
  EXPECT_LT(compressed.size(), message.size());

  compressed.seek(0, kSeekFromStart);
  IDataTransformer* inflater = CreateDataTransformer(&kZlibTransformerClass, kTransformDecode);
  ASSERT_NE(inflater, nullptr);
  IStream* reader = CreateTransformStream(&compressed, inflater, kTransformStreamRead);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(drain(reader), message);
  reader->release();
  inflater->release();

  OwnedMemoryStream base64;
  IDataTransformer* encoder = CreateDataTransformer(&kBase64TransformerClass, kTransformEncode);
  ASSERT_NE(encoder, nullptr);
  IStream* encoding = CreateTransformStream(&base64, encoder, kTransformStreamWrite);
  ASSERT_NE(encoding, nullptr);
  encoding->write("ryx", 3);
  encoding->release();
  encoder->release();
  EXPECT_EQ(base64.text(), "cnl4");

  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>("123456789"), 9, 0), 0xCBF43926u);
}

TEST_F(AbiTest, TextStreamerWritesAndReadsUtf16) {
  OwnedMemoryStream bytes;
  ITextStreamer* streamer = CreateTextStreamer(&bytes, kEncodingUtf16LE, kLineFormatCRLF, 0);
  ASSERT_NE(streamer, nullptr);
  String line = text(u"\u00e9t\u00e9");
  EXPECT_TRUE(streamer->writeLine(&line, true));
  streamer->release();
  EXPECT_EQ(bytes.text(), std::string("\xFF\xFE\xE9\0t\0\xE9\0\r\0\n\0", 12));

  bytes.seek(0, kSeekFromStart);
  streamer = CreateTextStreamer(&bytes, kEncodingUnknown, kLineFormatCRLF, 0);
  ASSERT_NE(streamer, nullptr);
  String read;
  EXPECT_TRUE(streamer->readLine(&read));
  EXPECT_EQ(units(read), u"\u00e9t\u00e9");
  streamer->release();
}

TEST_F(AbiTest, XmlAndDocumentWriters) {
  OwnedMemoryStream xml;
  IXmlWriter* writer = CreateXmlWriter();
  ASSERT_NE(writer, nullptr);
  writer->setLineFormat(kLineFormatLF);
  ASSERT_EQ(writer->open(&xml, kEncodingUtf8), kResultOk);
  EXPECT_EQ(writer->writeElement(text(u"note"), text(u"fish & chips")), kResultOk);
  EXPECT_EQ(writer->close(), kResultOk);
  writer->release();
  EXPECT_NE(xml.text().find("<note>fish &amp; chips</note>"), std::string::npos) << xml.text();

  OwnedMemoryStream html;
  ITextWriter* created = CreateTextWriter(&IHtmlWriter::iid);
  ASSERT_NE(created, nullptr);
  IHtmlWriter* page = nullptr;
  ASSERT_EQ(created->queryInterface(IHtmlWriter::iid, reinterpret_cast<void**>(&page)), kResultOk);
  created->release();
  String tag = text(u"html");
  ASSERT_EQ(page->open(&html, kEncodingUtf8), kResultOk);
  EXPECT_EQ(page->startElement(tag, nullptr, false), kResultOk);
  EXPECT_EQ(page->writeHead(text(u"Caf\u00e9")), kResultOk);
  EXPECT_EQ(page->endElement(tag), kResultOk);
  EXPECT_EQ(page->close(), kResultOk);
  page->release();
  EXPECT_NE(html.text().find("<title>Caf"), std::string::npos) << html.text();
}

TEST_F(AbiTest, JsonToUbjsonAndBack) {
  const std::string document = R"({"name":"caf\u00e9","list":[1,2.5,true,null]})";
  OwnedMemoryStream json(document);
  OwnedMemoryStream binary;
  IAttributeHandler* toBinary = UBJsonWrite(&binary, 0);
  ASSERT_NE(toBinary, nullptr);
  EXPECT_EQ(JsonParse(&json, toBinary), kResultOk);
  toBinary->release();
  EXPECT_FALSE(binary.text().empty());

  binary.seek(0, kSeekFromStart);
  OwnedMemoryStream again;
  IAttributeHandler* toJson = JsonStringify(&again, kJsonCompact);
  ASSERT_NE(toJson, nullptr);
  EXPECT_EQ(UBJsonParse(&binary, toJson), kResultOk);
  toJson->release();
  EXPECT_NE(again.text().find("[1,2.5,true,null]"), std::string::npos) << again.text();
  EXPECT_NE(again.text().find("\"caf\xC3\xA9\""), std::string::npos) << again.text();
}

TEST_F(AbiTest, HeapIsSharedWithTheCaller) {
  auto* block = static_cast<char*>(core_malloc(100));
  ASSERT_NE(block, nullptr);
  memset(block, 'r', 100);
  block = static_cast<char*>(core_realloc(block, 100000));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[99], 'r');
  auto checkPointer = reinterpret_cast<int32_t (*)(...)>(dll::symbol("core_check_ptr"));
  ASSERT_NE(checkPointer, nullptr);
  checkPointer(block);
  core_free(block);
}

TEST_F(AbiTest, LeftOutSubsystemsAnswerNullOtherwiseWork) {
  if (IRegularExpression* regex = CreateRegularExpression()) {
    regex->setPatternCString("a+b", 0);
    EXPECT_TRUE(regex->isFullMatchCString("aab"));
    regex->release();
  }
  if (IXmlParser* parser = CreateXmlParser(false)) parser->release();
  SUCCEED() << "regular expressions and the XML parser are in the DLL only when built with PCRE and Expat";
}

// Last: the DLL is freed (its entry tears the shared objects down) and
// loaded again, and works as after the first load.
TEST_F(AbiTest, ZzFreedAndLoadedAgain) {
  ASSERT_TRUE(dll::unload());
  EXPECT_FALSE(dll::isMapped()) << "something pins ryxtext.dll";
  ASSERT_TRUE(dll::load());
  const String* constant = GetConstantString("again");
  ASSERT_NE(constant, nullptr);
  EXPECT_EQ(units(*constant), u"again");
  String value = text(u"fresh");
  EXPECT_EQ(value->compare(text(u"FRESH").get(), kIgnoreCase), 0);
}

}  // namespace
