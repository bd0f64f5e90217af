// The object rules, checked by the compiler: a reference-counted class can
// be neither destroyed nor copied from outside, so its only end is the
// release of its last reference (kSealedObject, core/object.h). Every object
// class declared in a header is listed here (compiling this file is that
// test); one defined in a .cc file asserts the rule beside its definition.
// A test reads src/ so that a class missing from the lists, or a .cc class
// without its assertion, fails it.
#include <ctype.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "codecs/text_decoder.h"
#include "codecs/text_encoder.h"
#include "collections/string_dictionary.h"
#include "json/binary_writer.h"
#include "json/counted_string.h"
#include "json/json_writer.h"
#include "json/writer_handler.h"
#include "streamer/text_streamer.h"
#if !defined(RYXTEXT_WITHOUT_REGEX)
#include "regex/regular_expression.h"
#endif
#include "escaping/xml_escaper.h"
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
#if !defined(RYXTEXT_WITHOUT_XML_PARSER)
#include "xml/xml_parser.h"
#endif

namespace ryx {
namespace {

template <class... T>
constexpr bool kAllSealed = (kSealedObject<T> && ...);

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
static_assert(kAllSealed<XmlParser, XmlAttributes>);
#endif
static_assert(kAllSealed<PlainTextWriterBase<ITextWriter, TextOutput>, MarkupWriter<IRtfWriter, MarkupOutput>,
                         TagWriter<IHtmlWriter, DocumentOutput>, XmlWriterBase<IXmlWriter, XmlOutput>>);
static_assert(kAllSealed<TextEscaper, XmlEscaper, PlainTextWriter, XmlWriter, HtmlWriter, DocBookWriter, RtfWriter>);
static_assert(kAllSealed<DocumentFormatter, HtmlFormatter, DocBookFormatter, RtfFormatter, RtfEscaper, TextTable,
                         TextTableRow, TextTableCell>);
static_assert(kAllSealed<TranslationTable>);
static_assert(kAllSealed<WriterHandler, WriterHandlerOf<text::json::Writer>, WriterHandlerOf<text::json::BinaryWriter>,
                         CountedString>);

// The identifiers and the other characters of `text`, one token each
// (spaces dropped).
std::vector<std::string> tokensOf(const std::string& text) {
  std::vector<std::string> tokens;
  for (size_t at = 0; at < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (isspace(c)) {
      ++at;
    } else if (isalnum(c) || c == '_') {
      size_t end = at;
      while (end < text.size() && (isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
      tokens.push_back(text.substr(at, end - at));
      at = end;
    } else {
      tokens.push_back(std::string(1, text[at++]));
    }
  }
  return tokens;
}

std::string contentOf(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The classes that src/'s headers and sources derive from Object, directly
// or through one another (a declaration "class Name [final] : public
// Base..."), each with the file that declares it.
std::map<std::string, std::string> objectClassesOfTheSources() {
  std::map<std::string, std::pair<std::string, std::string>> bases;  // class: base, file
  for (const auto& entry : std::filesystem::recursive_directory_iterator(RYXTEXT_SOURCE_DIR "/src")) {
    if (entry.path().extension() != ".h" && entry.path().extension() != ".cc") continue;
    std::vector<std::string> t = tokensOf(contentOf(entry.path()));
    for (size_t i = 0; i + 4 < t.size(); ++i) {
      if (t[i] != "class" && t[i] != "struct") continue;
      size_t colon = i + 2 + (t[i + 2] == "final" ? 1 : 0);
      if (colon + 2 >= t.size() || t[colon] != ":" || t[colon + 1] != "public") continue;
      bases[t[i + 1]] = {t[colon + 2], entry.path().lexically_relative(RYXTEXT_SOURCE_DIR).string()};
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

TEST(ObjectRulesTest, EveryObjectClassIsListedOrAssertsTheRule) {
  // The names inside this file's kAllSealed<...> lists.
  std::string content = contentOf(RYXTEXT_SOURCE_DIR "/tests/core/object_rules_test.cc");
  std::set<std::string> listed;
  const std::string opening = "kAllSealed<";
  for (size_t at = content.find(opening); at != std::string::npos; at = content.find(opening, at)) {
    at += opening.size();
    size_t end = content.find(">);", at);
    ASSERT_NE(end, std::string::npos) << "a list without its end";
    for (const std::string& token : tokensOf(content.substr(at, end - at))) listed.insert(token);
  }
  ASSERT_FALSE(listed.empty()) << "the lists were not found";
  std::map<std::string, std::string> objects = objectClassesOfTheSources();
  EXPECT_GE(objects.size(), 40u) << "the headers were not read";
  // ObjectImpl, the root every class derives from, declares no destructor
  // and so is not sealed alone; each class derived from it is.
  objects.erase("ObjectImpl");
  int sources = 0;
  for (const auto& [name, file] : objects) {
    if (file.size() > 3 && file.compare(file.size() - 3, 3, ".cc") == 0) {
      // static_assert(kSealedObject<Name>) in its own file.
      std::vector<std::string> t = tokensOf(contentOf(std::filesystem::path(RYXTEXT_SOURCE_DIR) / file));
      bool asserted = false;
      for (size_t i = 0; i + 6 < t.size() && !asserted; ++i) {
        asserted = t[i] == "static_assert" && t[i + 1] == "(" && t[i + 2] == "kSealedObject" && t[i + 3] == "<" &&
                   t[i + 4] == name && t[i + 5] == ">" && t[i + 6] == ")";
      }
      EXPECT_TRUE(asserted) << name << " (" << file << ") does not assert static_assert(kSealedObject<" << name
                            << ">) beside its definition";
      ++sources;
    } else {
      EXPECT_EQ(listed.count(name), 1u) << name << " (" << file
                                        << ") is missing from the lists of object_rules_test.cc";
    }
  }
  EXPECT_GE(sources, 1) << "the sources were not read";
}

}  // namespace
}  // namespace ryx
