// The library's exported functions as the headers declare them, each
// forwarding to the address GetProcAddress gives for its name at the time
// of the call (the DLL may have been unloaded and loaded again). So the
// headers' inline code (String, CString) and the tests call the DLL
// without its import library. The variadic core_ functions are called
// through their addresses by the tests themselves.
#include <ryxtext/ryxtext.h>

#include "abi_module.h"

namespace {

template <typename Function>
Function* resolve(const char* name) {
  return reinterpret_cast<Function*>(dll::symbol(name));
}

}  // namespace

#define RYXTEXT_FORWARD(result, name, parameters, arguments) \
  RYXTEXT_API result name parameters { return resolve<result parameters>(#name) arguments; }

RYXTEXT_FORWARD(IString*, GetEmptyString, (), ())
RYXTEXT_FORWARD(const String*, GetConstantString, (const char* text), (text))
RYXTEXT_FORWARD(IMutableCString*, CreateMutableCString, (const char* text), (text))
RYXTEXT_FORWARD(const CString*, GetConstantCString, (const char* text), (text))
RYXTEXT_FORWARD(int32_t, HashCString, (const char* text), (text))
RYXTEXT_FORWARD(IUnicodeUtilities*, GetUnicodeUtilities, (), ())
RYXTEXT_FORWARD(tresult, ParseVariantString, (Variant & result, const String& text), (result, text))
RYXTEXT_FORWARD(IStringDictionary*, CreateStringDictionary, (), ())
RYXTEXT_FORWARD(ICStringDictionary*, CreateCStringDictionary, (), ())
RYXTEXT_FORWARD(ITranslationTable*, CreateTranslationTable, (), ())
RYXTEXT_FORWARD(IRegularExpression*, CreateRegularExpression, (), ())
RYXTEXT_FORWARD(ITextStreamer*, CreateTextStreamer,
                (IStream * stream, TextEncoding encoding, LineFormat lineFormat, int32_t flags),
                (stream, encoding, lineFormat, flags))
RYXTEXT_FORWARD(IDataTransformer*, CreateDataTransformer, (const UID* classId, int32_t mode), (classId, mode))
RYXTEXT_FORWARD(IStream*, CreateTransformStream, (IStream * stream, IDataTransformer* transformer, bool direction),
                (stream, transformer, direction))
RYXTEXT_FORWARD(uint32_t, Crc32, (const uint8_t* data, uint32_t length, uint32_t crc), (data, length, crc))
RYXTEXT_FORWARD(IXmlParser*, CreateXmlParser, (bool namespaces), (namespaces))
RYXTEXT_FORWARD(IXmlWriter*, CreateXmlWriter, (), ())
RYXTEXT_FORWARD(ITextWriter*, CreateTextWriter, (const UID* iid), (iid))
RYXTEXT_FORWARD(tresult, JsonParse, (IStream * stream, IAttributeHandler* handler), (stream, handler))
RYXTEXT_FORWARD(IAttributeHandler*, JsonStringify, (IStream * stream, int32_t flags), (stream, flags))
RYXTEXT_FORWARD(tresult, UBJsonParse, (IStream * stream, IAttributeHandler* handler), (stream, handler))
RYXTEXT_FORWARD(IAttributeHandler*, UBJsonWrite, (IStream * stream, int32_t flags), (stream, flags))
RYXTEXT_FORWARD(void*, core_malloc, (uint32_t size), (size))
RYXTEXT_FORWARD(void*, core_realloc, (void* block, uint32_t size), (block, size))
RYXTEXT_FORWARD(void, core_free, (void* block), (block))
