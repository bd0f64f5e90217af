// ryxtext json: structured data (objects, arrays and scalar values) as a
// stream of callbacks, read from and written as JSON text and UBJSON.
//
// A reader (JsonParse, UBJsonParse) calls the caller's IAttributeHandler in
// document order, depth first; a writer (JsonStringify, UBJsonWrite) is an
// IAttributeHandler that writes what it is told. Passing the handler of one
// writer to the other reader converts between the formats. Nothing is held
// as a tree: input and output stream through the caller's IStream.
#ifndef RYXTEXT_JSON_H_
#define RYXTEXT_JSON_H_

#include <ryxtext/core.h>
#include <ryxtext/strings.h>

// The deepest nesting the readers accept: a root container is at depth 1,
// and a container opened at depth kJsonMaxDepth + 1 fails the parse with
// kResultFailed. The readers keep their containers on a heap stack, not on
// the call stack, so a parse needs a few tens of KiB of stack at any depth.
// The writers write whatever nesting they are asked to (they do not recurse
// either).
constexpr int32_t kJsonMaxDepth = 1024;

// Flags of JsonStringify: no line breaks and no indentation.
constexpr int32_t kJsonCompact = 1;
// Flags of UBJsonWrite: floating-point values as 64-bit "D" items instead
// of 32-bit "d" items. (A finite value that a 32-bit float cannot hold is
// always written as "D".)
constexpr int32_t kJsonDoublePrecision = 2;

// The receiving end of structured data. The readers call a caller's
// implementation; the writers' handlers implement it.
//
// Calls arrive in document order: startObject or startArray, the members
// (with their names) or the elements (with the empty name), then endObject
// or endArray with the name of the start call. The root container has the
// empty name; an object member may have the empty name too ({"":1}).
// Values arrive as Variants: kVariantInt (true and false arrive as 1 and 0),
// kVariantFloat, kVariantString (a string object the reader releases after
// the call: retain it to keep it; kVariantShared is not set) and
// kVariantEmpty for null. A string's text is UTF-8 decoded to UTF-16
// (malformed bytes become U+FFFD). Names and string objects are the
// reader's: keep one by copying the String (or retaining the object), and
// never change the object itself; a reader may hand the same object out
// again once nobody else holds it.
//
// What the operations return: the library's writers return false when the
// item cannot be written (the stream refused a write, now or before; memory
// refused for a deeper level or a text's UTF-8 form; a UBJSON text of
// 2^31 - 1 bytes or more), true otherwise. The readers ignore what a
// caller's handler returns, and never call its queryInterface (they know
// the library's own writers without asking).
// Thread safety: the library's handlers are used by one thread at a time;
// the reference count is atomic.
struct IAttributeHandler : IUnknown {
  // An object begins; its members follow.
  virtual bool startObject(const String& name) = 0;
  // The object begun with this name ends.
  virtual bool endObject(const String& name) = 0;
  // An array begins; its elements follow.
  virtual bool startArray(const String& name) = 0;
  // The array begun with this name ends.
  virtual bool endArray(const String& name) = 0;
  // A value whose name is NUL-terminated UTF-8 (null counts as empty). The
  // readers never call it; the writers treat it as setValue.
  virtual bool setValueCString(const char* name, const Variant& value) = 0;
  // A value. The writers write kVariantInt as an integer, kVariantFloat as
  // a number, kVariantString as a string (a null string pointer as the
  // empty string) and every other kind as null.
  virtual bool setValue(const String& name, const Variant& value) = 0;

  static constexpr UID iid = {0x742FEA4B, 0xA666, 0x47CF, {0xA6, 0x93, 0x1C, 0xAA, 0x59, 0x5A, 0x8D, 0xBC}};
};

// What a read found, as the handlers of JsonStringify and UBJsonWrite
// report it after a JsonParse or UBJsonParse into them (IJsonWriterOptions):
// the first problem of the read and the byte offset in the stream where it
// was found.
constexpr int32_t kJsonReadOk = 0;
// The byte at the offset does not continue the document (a zero byte
// counts as one).
constexpr int32_t kJsonReadUnexpectedByte = 1;
// The input ended inside the document (offset: the end; 0 for no input).
constexpr int32_t kJsonReadUnexpectedEnd = 2;
// A container opened at depth kJsonMaxDepth + 1 (offset: its bracket).
constexpr int32_t kJsonReadTooDeep = 3;
// Memory was refused for a name, a string or a call.
constexpr int32_t kJsonReadOutOfMemory = 4;
// Not a failure: a number beyond the double range, delivered as an infinity
// (offset: its first byte).
constexpr int32_t kJsonReadNumberOutOfRange = 5;
// UBJSON: a byte that is no marker where a marker must be.
constexpr int32_t kJsonReadUnknownMarker = 6;
// UBJSON: a negative length or count, or one beyond 2^31 - 17 bytes.
constexpr int32_t kJsonReadBadLength = 7;
// UBJSON: a high-precision (H) number whose text is not a JSON number.
constexpr int32_t kJsonReadBadNumber = 8;
// UBJSON: an optimized container header out of form ("$" without "#", a
// type that is no marker).
constexpr int32_t kJsonReadBadContainer = 9;
// Not a failure: a text held half a surrogate pair (a lone "\uD800"
// escape) or bytes that are not UTF-8, delivered with U+FFFD in their place
// (offset: the escape, or the byte after the text that held such bytes).
// JSON reads into the library's own writers only.
constexpr int32_t kJsonReadReplaced = 10;
// UBJSON: the optimized arrays of a type that has no payload (Z, T, F)
// count more items in all than 1 048 576 + 1024 per byte read (a few bytes
// that would stand for billions of calls; offset: the count).
constexpr int32_t kJsonReadTooManyItems = 11;

// An extension that the handlers of JsonStringify and UBJsonWrite answer
// (ask with queryInterface; a caller's handler need not, and the library
// never asks one): the JSON writer's layout beyond kJsonCompact, and what
// the last read into the handler found.
// Thread safety: as the handler.
struct IJsonWriterOptions : IUnknown {
  // Sets the layout of the JSON text written from now on (kNotImplemented
  // for a UBJSON handler). `indent`: the indentation per level, 1 to 16
  // spaces, or 0 for one tab (the default). `layout`: kJsonLayout* bits.
  // kInvalidArgument for an indent outside 0..16. kJsonCompact still puts
  // everything on one line.
  virtual tresult setLayout(int32_t indent, int32_t layout) = 0;
  // The reason (kJsonRead*) of the last JsonParse or UBJsonParse into this
  // handler, with (when the pointers are not null) its offset and the
  // offset just after the document when the read succeeded (-1 when it
  // failed). kJsonReadOk with offsets 0 and -1 before the first read.
  virtual int32_t getReadResult(int64_t* offset, int64_t* end) = 0;

  static constexpr UID iid = {0x5B0D3A61, 0x7C2E, 0x4F9A, {0x9E, 0x43, 0x21, 0xB8, 0x6A, 0x0C, 0xD5, 0x17}};
};

// Layout bits of IJsonWriterOptions::setLayout.
// Lines end with "\n" instead of "\r\n".
constexpr int32_t kJsonLayoutLineFeed = 1;
// A member's container opens on the member's line ("name": [), an empty
// container is written [] or {}, and no line ends with a space.
constexpr int32_t kJsonLayoutInline = 2;
// Floats in the shortest digits that read back to the same double, laid
// out as Python writes a float (0.1, 3.0, 1e+16, 2.5e-05, 1e+300) instead
// of "%.50g".
constexpr int32_t kJsonLayoutShortestNumbers = 4;

// Reads one JSON object or array from `stream` (not null; retained for the
// call) and reports it to `handler` (not null; called, not retained).
// kResultOk when a complete top-level object or array was read (bytes after
// it are not examined); kResultFailed for a null argument, a syntax error,
// the end of input inside the document, nesting deeper than kJsonMaxDepth,
// or memory refused for a name or string (no shortened text is delivered).
// After a failure the handler may have received start calls without their
// end calls: discard what was built.
//
// Accepted beyond strict JSON: raw control bytes inside strings, the escape
// \' (an apostrophe), leading zeros, a number without fraction digits
// ("1."), an exponent letter without digits ("0e", "1.0e+": the unscaled
// float), and white space before a number's point, exponent letter and
// exponent sign. An escape letter outside the JSON set (\q) is dropped with
// its backslash. \uXXXX escapes are decoded to UTF-8, a surrogate pair to
// one code point and a lone surrogate to U+FFFD. Numbers are read to the
// nearest double; an integer without fraction or exponent arrives as
// kVariantInt when it fits in 64 bits, else as kVariantFloat.
RYXTEXT_API tresult JsonParse(IStream* stream, IAttributeHandler* handler);

// A handler that writes JSON text to `stream` (not null; retained until the
// handler is destroyed), with one reference for the caller; null when
// memory runs out (the stream is then not retained). `flags`: kJsonCompact,
// other bits ignored.
//
// Layout: containers and values one per line, indented by one tab per
// level, lines ended by "\r\n", a member written as "name": value; with
// kJsonCompact everything on one line. Integers in decimal, floats with
// "%.1f" when integral (3.0) else "%.50g", an integral float too long for a
// 63-character field with "%.17g", NaN and the infinities as null. Strings
// are escaped (\" \\ \b \f \n \r \t, other control bytes \u00XX); other
// bytes are copied. Output goes to the stream in 4096-byte blocks; the rest
// is written when the outermost container closes (that call returns false
// when the stream refused it) and when the handler is destroyed. The writer
// adds nothing of its own: containers the caller leaves open stay open.
RYXTEXT_API IAttributeHandler* JsonStringify(IStream* stream, int32_t flags);

// As JsonParse, for UBJSON (the classic markers Z N T F i U I l L d D C S
// H [ ] { }; no high-precision numbers, no typed or counted containers,
// which fail the parse). No-op N items are skipped wherever a marker is
// expected; a C item arrives as a one-character string.
RYXTEXT_API tresult UBJsonParse(IStream* stream, IAttributeHandler* handler);

// A handler that writes UBJSON to `stream` (not null; retained until the
// handler is destroyed), with one reference for the caller; null when
// memory runs out. `flags`: kJsonDoublePrecision, other bits ignored.
// Integers take the smallest of i U I l L; names and string lengths the
// smallest of i U I l. Each item goes to the stream as it is written (one
// or two writes; nothing is buffered), so pass a buffering stream for many
// small items.
RYXTEXT_API IAttributeHandler* UBJsonWrite(IStream* stream, int32_t flags);

#endif  // RYXTEXT_JSON_H_
