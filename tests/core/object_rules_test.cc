// The object rules, checked by the compiler: a reference-counted class can
// be neither destroyed nor copied from outside, so its only end is the
// release of its last reference. Every object class declared in a header is
// listed here; a new one is added with its header. (Compiling this file is
// the test.)
#include <type_traits>

#include "codecs/text_decoder.h"
#include "codecs/text_encoder.h"
#include "collections/string_dictionary.h"
#include "encoding/text_streamer.h"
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
#include "translation/translation_table.h"
#include "writers/docbook_formatter.h"
#include "writers/html_formatter.h"
#include "writers/rtf_escaper.h"
#include "writers/rtf_formatter.h"
#include "writers/text_table.h"
#include "xml/writer_family.h"
#include "xml/xml_escaper.h"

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
static_assert(kAllSealed<BaseNEncoder, BaseNDecoder, ZlibDeflater, ZlibInflater, ReadingTransformStream,
                         WritingTransformStream, TextStreamer>);
// regex, xml, writers, translation, json
#if !defined(RYXTEXT_WITHOUT_REGEX)
static_assert(kAllSealed<RegularExpression>);
#endif
static_assert(kAllSealed<TextEscaper, XmlEscaper, PlainTextWriter, XmlWriter>);
static_assert(kAllSealed<DocumentFormatter, HtmlFormatter, DocBookFormatter, RtfFormatter, RtfEscaper, TextTable,
                         TextTableRow, TextTableCell>);
static_assert(kAllSealed<TranslationTable>);
static_assert(kAllSealed<WriterHandler>);

}  // namespace
}  // namespace ryx
