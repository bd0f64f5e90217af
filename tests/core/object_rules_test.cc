// The object rules, checked by the compiler: a reference-counted class can
// be neither destroyed nor copied from outside, so its only end is the
// release of its last reference. Every object class declared in a header is
// listed here (compiling this file is that test), and a test reads the
// headers under src/ so that a class missing from the lists fails it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>

#include "codecs/text_decoder.h"
#include "codecs/text_encoder.h"
#include "collections/string_dictionary.h"
#include "encoding/text_streamer.h"
#include "json/binary_writer.h"
#include "json/counted_string.h"
#include "json/json_writer.h"
#include "json/writer_handler.h"
#if !defined(RYXTEXT_WITHOUT_REGEX)
#include "regex/regular_expression.h"
#endif
#include "strings/constant_string.h"
#include "strings/mutable_cstring.h"
#include "strings/string_tokenizer.h"
#include "strings/unicode_string.h"
#include "strings/unicode_utilities.h"
#include "transform/base_n_decoder.h"
#include "transform/base_n_encoder.h"
#include "transform/transform_stream.h"
#include "transform/zlib_deflater.h"
#include "transform/zlib_inflater.h"
#include "transform/zlib_transformer.h"
#include "translation/translation_table.h"
#include "writers/docbook_formatter.h"
#include "writers/docbook_writer.h"
#include "writers/html_formatter.h"
#include "writers/html_writer.h"
#include "writers/rtf_escaper.h"
#include "writers/rtf_formatter.h"
#include "writers/rtf_writer.h"
#include "writers/text_table.h"
#include "xml/writer_family.h"
#include "xml/xml_escaper.h"
#if !defined(RYXTEXT_WITHOUT_XML_PARSER)
#include "xml/xml_parser.h"
#endif

namespace ryx {
namespace {

template <class T>
constexpr bool kSealed = !std::is_destructible_v<T> && !std::is_copy_constructible_v<T> &&
                         !std::is_copy_assignable_v<T> && !std::is_move_constructible_v<T>;

template <class... T>
constexpr bool kAllSealed = (kSealed<T> && ...);

// core, strings, collections
static_assert(
    kAllSealed<Object, PlatformUnicodeString, UnicodeString, UnicodeStringBase, MutableCString, UnicodeUtilities,
               WindowsUnicodeUtilities, ConstantTable, StringTokenizer, StringDictionary, CStringDictionary>);
// codecs
static_assert(kAllSealed<DataTransformer<>, TextDecoder, ByteDecoder, Utf8Decoder, Utf16Decoder, TextEncoder,
                         AsciiEncoder, Latin1Encoder, Utf8Encoder, Utf16Encoder>);
// transform, encoding
static_assert(kAllSealed<BaseNEncoder, BaseNDecoder, ZlibTransformer<>, ZlibDeflater, ZlibInflater,
                         ReadingTransformStream, WritingTransformStream, TextStreamer>);
// regex, xml, writers, translation, json
#if !defined(RYXTEXT_WITHOUT_REGEX)
static_assert(kAllSealed<RegularExpression>);
#endif
#if !defined(RYXTEXT_WITHOUT_XML_PARSER)
static_assert(kAllSealed<XmlParser>);
#endif
static_assert(kAllSealed<PlainTextWriterBase<ITextWriter, TextOutput>, MarkupWriter<IRtfWriter, MarkupOutput>,
                         TagWriter<IHtmlWriter, DocumentOutput>, XmlWriterBase<IXmlWriter, XmlOutput>>);
static_assert(kAllSealed<TextEscaper, XmlEscaper, PlainTextWriter, XmlWriter, HtmlWriter, DocBookWriter, RtfWriter>);
static_assert(kAllSealed<DocumentFormatter, HtmlFormatter, DocBookFormatter, RtfFormatter, RtfEscaper, TextTable,
                         TextTableRow, TextTableCell>);
static_assert(kAllSealed<TranslationTable>);
static_assert(kAllSealed<WriterHandler, WriterHandlerOf<text::json::Writer>, WriterHandlerOf<text::json::BinaryWriter>,
                         CountedString>);

// The classes that src/'s headers derive from Object, directly or through
// one another (a declaration "class Name [final] : public Base..."), each
// with the header that declares it.
std::map<std::string, std::string> objectClassesOfTheHeaders() {
  static const std::regex declaration(R"((?:class|struct)\s+(\w+)(?:\s+final)?\s*:\s*public\s+(\w+))");
  std::map<std::string, std::pair<std::string, std::string>> bases;  // class: base, header
  for (const auto& entry : std::filesystem::recursive_directory_iterator(RYXTEXT_SOURCE_DIR "/src")) {
    if (entry.path().extension() != ".h") continue;
    std::ifstream file(entry.path());
    std::stringstream text;
    text << file.rdbuf();
    std::string content = text.str();
    for (std::sregex_iterator it(content.begin(), content.end(), declaration), end; it != end; ++it) {
      bases[(*it)[1]] = {(*it)[2], entry.path().lexically_relative(RYXTEXT_SOURCE_DIR).string()};
    }
  }
  std::map<std::string, std::string> objects;
  for (const auto& [name, base] : bases) {
    std::set<std::string> seen;  // a cycle of names ends the walk
    for (std::string at = name; seen.insert(at).second;) {
      if (at == "ObjectImpl" || at == "Object") {
        objects[name] = base.second;
        break;
      }
      auto next = bases.find(at);
      if (next == bases.end()) break;
      at = next->second.first;
    }
  }
  return objects;
}

TEST(ObjectRulesTest, EveryObjectClassOfTheHeadersIsListed) {
  std::ifstream file(RYXTEXT_SOURCE_DIR "/tests/core/object_rules_test.cc");
  std::stringstream text;
  text << file.rdbuf();
  std::string lists;  // the text of this file's static_asserts
  static const std::regex assertion(R"(static_assert\(\s*kAllSealed<([^;]*)>\);)");
  std::string content = text.str();
  for (std::sregex_iterator it(content.begin(), content.end(), assertion), end; it != end; ++it) {
    lists += (*it)[1].str() + ",";
  }
  ASSERT_FALSE(lists.empty()) << "the lists were not found";
  std::map<std::string, std::string> objects = objectClassesOfTheHeaders();
  EXPECT_GE(objects.size(), 40u) << "the headers were not read";
  // ObjectImpl, the root every class derives from, declares no destructor
  // and so is not sealed alone; each class derived from it is.
  objects.erase("ObjectImpl");
  for (const auto& [name, header] : objects) {
    EXPECT_TRUE(std::regex_search(lists, std::regex("\\b" + name + "\\b")))
        << name << " (" << header << ") is missing from the lists of object_rules_test.cc";
  }
}

}  // namespace
}  // namespace ryx
