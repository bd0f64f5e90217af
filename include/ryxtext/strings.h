// ryxtext strings: the UTF-16 string object, its companion interfaces and
// the caller-side String value.
//
// A string object holds UTF-16 code units followed by a NUL; its text is the
// units up to the first NUL. Nothing is normalised or validated: surrogate
// pairs are two units. Counts are in code units; a negative count means "up
// to the NUL".
#ifndef RYXTEXT_STRINGS_H_
#define RYXTEXT_STRINGS_H_

#include <ryxtext/core.h>
#include <ryxtext/encoding.h>
#include <wchar.h>

struct IString;
struct IStringTokenizer;
class String;

// Flags of compare, indexOf, replace and tokenize.
constexpr int32_t kIgnoreCase = 1;        // case-insensitive
constexpr int32_t kReverseSearch = 2;     // indexOf searches from the end
constexpr int32_t kIgnoreDiacritics = 4;  // compare ignores diacritics
constexpr int32_t kKeepEmptyTokens = 8;   // tokenize yields empty tokens between delimiters

// What getChars fills and releaseChars clears.
// Thread safety: a plain record of one caller.
struct StringChars {
  const char16_t* chars;  // the string's code units; may be null for an empty string
  int32_t tag;            // 0
};

// A string handed to platform code: a NUL-terminated UTF-16 copy of the
// text, allocated by the library (on Linux, what ICU takes as UChar*). Free
// it with IString::freePlatformString.
typedef char16_t* PlatformString;

// A 16-byte tagged value: the argument of templates and the result of
// ParseVariantString.
constexpr int16_t kVariantEmpty = 0;   // no value
constexpr int16_t kVariantInt = 1;     // int64
constexpr int16_t kVariantFloat = 2;   // double
constexpr int16_t kVariantString = 3;  // IString pointer
constexpr int16_t kVariantObject = 4;  // IUnknown pointer
constexpr int16_t kVariantKindMask = 0x0F;
// The variant holds a reference to its string or object and releases it
// when cleared.
constexpr int16_t kVariantShared = 0x10;

// A new Variant is empty, so that clearing one that was never set (as
// ParseVariantString and scanFormat do first) releases nothing.
// Thread safety: a value is used by one thread at a time.
struct Variant {
  int16_t type = kVariantEmpty;  // kind in the low four bits, plus kVariantShared
  union {
    int64_t intValue = 0;
    double floatValue;
    IString* string;
    IUnknown* object;
  };

  // The kind (kVariantEmpty, kVariantInt...) without kVariantShared.
  int16_t kind() const { return static_cast<int16_t>(type & kVariantKindMask); }
  // Releases a held reference, then empties the variant.
  void clear() {
    if ((type & kVariantShared) && intValue != 0) {
      if (kind() == kVariantString) reinterpret_cast<IUnknown*>(string)->release();
      if (kind() == kVariantObject) object->release();
    }
    type = kVariantEmpty;
    intValue = 0;
  }
};
static_assert(sizeof(Variant) == 16, "Variant is a 16-byte value");

// Lets one string operation recognise another string of this library and
// read its text directly.
// Thread safety: as IString.
struct IStringInternal : IUnknown {
  // The string object itself (its base part). Borrowed: queryInterface adds
  // no reference for this interface and the caller never releases it.
  virtual IUnknown* getObject() = 0;

  static constexpr UID iid = {0xBA41BD76, 0x4A6D, 0x4B84, {0xBB, 0xCE, 0x65, 0x7B, 0xAE, 0x6A, 0x87, 0x39}};
};

// The UTF-16 string object. Operations that take another IString read its
// text only when it is a string of this library (answers IStringInternal);
// any other argument is "foreign" and treated as each operation says.
// Thread safety: one thread changes a string at a time; several may read a
// string that nobody changes. The reference count is atomic.
struct IString : IUnknown {
  // True when the text is empty (no block, or a NUL first).
  virtual bool isEmpty() = 0;
  // Code units before the first NUL.
  virtual int32_t getLength() = 0;
  // The unit at `index`; 0 when index is negative or not below the length.
  virtual char16_t getCharAt(int32_t index) = 0;
  // out.chars = the units (null when never held text), out.tag = 0. Valid
  // until the next change. kResultOk.
  virtual tresult getChars(StringChars& out) = 0;
  // Clears `out`. kResultOk.
  virtual tresult releaseChars(StringChars& out) = 0;
  // Copies the text and its NUL into dest, cut to size - 1 units; dest[size
  // - 1] is 0 in every case. kResultOk; kInvalidArgument (nothing written)
  // when dest is null or size <= 0.
  virtual tresult copyTo(char16_t* dest, int32_t size) = 0;
  // Converts the text and its NUL into out in one of the eight 8-bit
  // encodings ('ASCI', 'Lat1', 'ANSI', 'C437', 'MacR', 'SJIS', 'UTF8',
  // 'Syst'); a character the encoding lacks becomes "?". An empty string
  // writes one 0 byte. kResultOk; kInvalidArgument (nothing written) for any
  // other encoding, a null out or size <= 0; kOutOfMemory when the result
  // does not fit in size bytes (out[size - 1] is then 0, the rest undefined).
  virtual tresult toCString(TextEncoding encoding, char* out, int32_t size) = 0;
  // As toCString into out + 1 with size - 1 bytes; out[0] receives the
  // number of bytes written before the NUL, at most 254 (a longer text is
  // still written whole after it). On failure out[0] = 0 and the result of
  // the conversion is returned; kInvalidArgument when out is null or size <= 0.
  virtual tresult toPascalString(TextEncoding encoding, uint8_t* out, int32_t size) = 0;
  // Compares the text with another string's by the invariant (root)
  // collation: -1 less, 0 equal, 1 greater, -2 when the collation fails.
  // kIgnoreCase and kIgnoreDiacritics count, other flags are ignored. A null
  // or foreign other counts as empty; the string itself gives 0.
  virtual int32_t compare(IString* other, int32_t flags) = 0;
  // As compare without flags, against `count` units at chars (negative: up
  // to the NUL; null chars: the empty text).
  virtual int32_t compareChars(const char16_t* chars, int32_t count) = 0;
  // Index in units of the first match of search by the invariant collation
  // (the last with kReverseSearch; kIgnoreCase counts); -1 when nothing is
  // found, either text is empty, or search is null or foreign.
  virtual int32_t indexOf(IString* search, int32_t flags) = 0;
  // A new string (one reference, the caller's) with `count` units from
  // `index` (negative, or beyond the end: the rest); null for count 0, an
  // index outside [0, length), or no memory.
  virtual IString* substring(int32_t index, int32_t count) = 0;
  // Splits the text at each character that is one of the delimiters (a
  // surrogate pair among them is one delimiter, matched only by the same
  // pair, and no pair of the text is split; nextToken reports it by its
  // high surrogate); with kKeepEmptyTokens the empty tokens between two
  // delimiters or before the first are kept (never one after the last). A new tokenizer (one
  // reference, the caller's) holding copies of the tokens; null when
  // delimiters is null, either string has never held text, or no memory.
  virtual IStringTokenizer* tokenize(IString* delimiters, int32_t flags) = 0;
  // A new string (owned) with a copy of the text; null when out of memory.
  virtual IString* clone() = 0;
  // A new platform string with the text; null when out of memory.
  virtual PlatformString toPlatformString() = 0;
  // Frees a platform string made by toPlatformString; null is ignored.
  virtual void freePlatformString(PlatformString string) = 0;
  // The address of the object's character pointer: reading through it gives
  // the current units (null when empty) without a call. Valid for the
  // object's life.
  virtual char16_t* const* getTextPointer() = 0;
  // 0 when empty, else h = h * 65599 + unit over the text (32-bit).
  virtual uint32_t getHashCode() = 0;
  // Replaces the text with `count` units (-1: up to the NUL) of chars,
  // stopping at a NUL. Null or empty chars empty the string. kOutOfMemory
  // leaves the old text.
  virtual tresult assign(const char16_t* chars, int32_t count) = 0;
  // Appends `length` bytes (negative: up to the NUL) of 8-bit text in one
  // of the eight encodings of toCString. 'ASCI' stores each byte as a unit,
  // sign-extended (0x80-0xFF become U+FF80-U+FFFF); the others convert
  // (malformed bytes become U+FFFD). kResultOk (also for null or empty text
  // or length 0); kInvalidArgument for another encoding; kUnexpected when the
  // conversion yields nothing (the text is then unchanged); kOutOfMemory.
  virtual tresult appendCString(TextEncoding encoding, const char* text, int32_t length) = 0;
  // appendCString(encoding, text + 1, text[0]); kResultOk for null text or
  // a length byte of 0.
  virtual tresult appendPascalString(TextEncoding encoding, const uint8_t* text) = 0;
  // Appends up to `count` units (negative: up to the NUL), stopping at a
  // NUL; on an empty string the same as assign. chars may lie in this
  // string's own text. kResultOk (also for null or empty chars or count 0);
  // kOutOfMemory leaves the old text.
  virtual tresult append(const char16_t* chars, int32_t count) = 0;
  // Appends another string's text (it may be this string). kResultOk, also
  // when other is null or foreign (nothing changes); kOutOfMemory.
  virtual tresult appendString(IString* other) = 0;
  // Appends another string's text (it may be this string) `count` times.
  // kResultOk, also when other is null, foreign or empty or count <= 0
  // (nothing changes); kOutOfMemory, also when the result would exceed
  // INT32_MAX units.
  virtual tresult appendRepeated(IString* other, int32_t count) = 0;
  // Appends a NUL-terminated wide string (on Linux wchar_t is UTF-32: values
  // above U+FFFF become surrogate pairs, invalid values U+FFFD). kResultOk,
  // also for null; kOutOfMemory.
  virtual tresult appendPlatformString(const wchar_t* text) = 0;
  // Inserts another string's text (it may be this string) before the unit
  // at `index`; an index at or past the end appends. kResultOk, also when
  // other is empty or index < 0 (nothing changes); kInvalidArgument when
  // other is null or foreign; kOutOfMemory leaves the old text.
  virtual tresult insert(int32_t index, IString* other) = 0;
  // Removes `count` units (negative: the rest) at `index`; a range that
  // does not lie inside the text changes nothing. Always kResultOk.
  virtual tresult remove(int32_t index, int32_t count) = 0;
  // Cuts the text to `length` units, keeping the block. kResultOk;
  // kInvalidArgument unless 0 <= length < the current length.
  virtual tresult truncate(int32_t length) = 0;
  // Strips U+0009, U+000A, U+000D and U+0020 (no other space) from both
  // ends, keeping the block.
  virtual void trimWhitespace() = 0;
  // Upper-cases the text in place by the simple (one-to-one) mapping of
  // each unit; the length never changes.
  virtual void toUppercase() = 0;
  // Lower-cases the text in place, likewise.
  virtual void toLowercase() = 0;
  // Upper-cases the first lower-case letter after every non-letter.
  virtual void capitalize() = 0;
  // Replaces every match of search (by the invariant collation, kIgnoreCase
  // counts) by replacement, left to right without overlaps; either may be
  // this string (its text before the call is used). Returns the number
  // replaced: 0 when search or replacement is null, the text or search is
  // empty, search is foreign, or memory ran out (the text is then
  // unchanged). A foreign replacement counts as empty.
  virtual int32_t replace(IString* search, IString* replacement, int32_t flags) = 0;
  // Replaces typographic quotation marks, primes and accents and the
  // accented Latin-1 letters by ASCII look-alikes ("\u00c4" becomes "Ae");
  // other units stay. Text without such units is not reassigned.
  virtual void foldToAscii() = 0;

  static constexpr UID iid = {0x75590D21, 0xD91F, 0x4DD0, {0xB8, 0x52, 0xED, 0xFE, 0xB3, 0xDA, 0x65, 0xD3}};
};

// The tokens of IString::tokenize, handed out in order.
// Thread safety: one thread at a time; only the reference count is atomic.
struct IStringTokenizer : IUnknown {
  // True when no token is left.
  virtual bool done() = 0;
  // Advances to the next token and returns the tokenizer's own current
  // value (the shared empty string when none is left); `delimiter` receives
  // the unit that ended the token (0 for the last). The value changes at
  // the next call; copy it to keep it.
  virtual const String* nextToken(char16_t& delimiter) = 0;

  static constexpr UID iid = {0xEBACB468, 0xB4C9, 0x4D98, {0x84, 0x14, 0x23, 0xF1, 0xF6, 0x1F, 0xC2, 0xC4}};
};

// Numbers and templates on a string's text; every string object answers it.
// Number text is ASCII in the "C" locale (a decimal point, whatever locale
// the host has set).
//
// Templates: literal units; "%%" for one "%"; placeholders
// "%" type "(" number [":" width] ")" with number the 1-based argument and
// type "int"/"i", "hex"/"x", "float"/"f", "string"/"s" or anything else
// (the argument's own kind). The width is a zero-padded width for int and
// hex, the precision for float and the most units a scanned string takes.
// Thread safety: as IString.
struct IStringFormatter : IUnknown {
  // Reads the text as a decimal number ("%lf"; the first "," counts as
  // "."). kResultOk, or kResultFalse with out = 0 when none is there.
  virtual tresult getFloatValue(double& out) = 0;
  // Reads spaces, one optional "-" and decimal digits up to the first other
  // byte (64-bit, wrapping on overflow). kResultOk, or kResultFalse with
  // out = 0 when no digit follows.
  virtual tresult getIntValue(int64_t& out) = 0;
  // Reads a hexadecimal number (white space, a sign and "0x" accepted).
  // kResultOk, or kResultFalse with out = 0.
  virtual tresult getHexValue(int64_t& out) = 0;
  // Matches the text against `format`: literal units must match exactly,
  // each placeholder reads an argument (cleared first) from the text: a
  // string (kVariantString | kVariantShared, a new string the variant owns)
  // up to white space, or a number after one optional sign (kVariantInt, or
  // kVariantFloat for "float"). Returns how many arguments were filled
  // before the end or the first mismatch (a number beyond its type's range is
  // a mismatch: it fills nothing); 0 for a null format or args.
  virtual int32_t scanFormat(IString* format, Variant* args, int32_t argCount) = 0;
  // Appends the decimal value, zero-padded to `width` digits (the sign
  // counted) when width > 0. The appendCString result; kResultFalse and
  // nothing appended when width >= 256.
  virtual tresult appendIntValue(int64_t value, int32_t width) = 0;
  // As appendIntValue in upper-case hexadecimal; a negative value prints as
  // its 64-bit two's complement.
  virtual tresult appendHexValue(int64_t value, int32_t width) = 0;
  // Appends the value with `precision` decimals, or with 50 significant
  // digits when precision < 0. Below 15 decimals the value is rounded half
  // away from zero after scaling by 10^precision in double arithmetic
  // (2.675 at 2 decimals gives 2.68); from 15 on the digits are those of the
  // correctly rounded value ("%.*f" in the "C" locale). The
  // appendCString result; kResultFalse and nothing appended when the
  // number needs more than 255 characters (precision >= 254, or the fixed
  // form of a very large value).
  virtual tresult appendFloatValue(double value, int32_t precision) = 0;
  // Appends `format` filled with `args`; int and hex take an argument as
  // int64 (a float truncated, clamped to the int64 range), float takes it
  // as double, string takes a kVariantString's text (other kinds print
  // nothing). kInvalidArgument for a null format; kResultFalse with nothing
  // appended for an empty format, a placeholder without "(" or ")", an
  // argument number outside 1..argCount, or a number that cannot be
  // printed; kOutOfMemory when the text cannot grow.
  virtual tresult appendFormat(IString* format, const Variant* args, int32_t argCount) = 0;

  static constexpr UID iid = {0x2A761BE7, 0xB704, 0x4FDF, {0xBE, 0xD0, 0x92, 0xEB, 0xC1, 0xCE, 0x40, 0xDE}};
};

// Classification and case mapping of single UTF-16 code units. Each
// operation is a pure function of its unit: a surrogate is classified as a
// unit of its own (never a letter or a case). Classification and mapping
// beyond ASCII follow Unicode's character properties for letters and case
// (isAlpha, isAlphaNumeric, isLowercase, isUppercase, toLowercase,
// toUppercase) and the C library's "C" locale for the others.
// Thread safety: stateless; any thread, concurrently.
struct IUnicodeUtilities : IUnknown {
  // True for a letter.
  virtual bool isAlpha(char16_t unit) = 0;
  // True for a letter or a decimal digit.
  virtual bool isAlphaNumeric(char16_t unit) = 0;
  // True for white space as the C library's iswspace classifies it.
  virtual bool isWhitespace(char16_t unit) = 0;
  // True for a digit as the C library's iswdigit classifies it (0-9).
  virtual bool isDigit(char16_t unit) = 0;
  // True for a unit below 0x80.
  virtual bool isASCII(char16_t unit) = 0;
  // True for every unit from 0x80 up; below, as the C library's isprint.
  virtual bool isPrintable(char16_t unit) = 0;
  // True for a lower-case unit.
  virtual bool isLowercase(char16_t unit) = 0;
  // True for an upper-case unit.
  virtual bool isUppercase(char16_t unit) = 0;
  // The simple lower-case mapping of the unit; the unit itself when it has
  // none (or its mapping lies outside the BMP).
  virtual char16_t toLowercase(char16_t unit) = 0;
  // The simple upper-case mapping of the unit, likewise.
  virtual char16_t toUppercase(char16_t unit) = 0;

  static constexpr UID iid = {0x9F2AD0BF, 0x5C5B, 0x43F1, {0xBB, 0x4A, 0xF3, 0x29, 0xD6, 0x36, 0xD6, 0x98}};
};

// The process-wide Unicode utilities, borrowed (no reference added; do not
// release it): the same pointer on every call, never null. Thread-safe, the
// first call included.
RYXTEXT_API IUnicodeUtilities* GetUnicodeUtilities();

// The shared empty string, borrowed (no reference added); null only when it
// could not be created for lack of memory. Never change it: clone it.
RYXTEXT_API IString* GetEmptyString();

// The caller-side string value: one reference to a string object and the
// address of its character pointer, so the text is read without a call.
// Copies share the object; every change goes through unshare(), which
// clones the object first unless this value is its only holder (copy on
// write). Thread safety: a value is used by one thread at a time.
class String {
 public:
  // The shared empty string.
  String() { take(GetEmptyString()); }
  // Holds `string` with one more reference (null: the empty string).
  explicit String(IString* string) { take(string ? string : GetEmptyString()); }
  // Copies share the object (one more reference); a move takes `other`'s
  // reference and leaves it empty, without an object.
  String(const String& other) : string_(other.string_), text_(other.text_) {
    if (string_) string_->retain();
  }
  String(String&& other) noexcept : string_(other.string_), text_(other.text_) {
    other.string_ = nullptr;
    other.text_ = &kNoText;
  }
  String& operator=(const String& other) {
    if (other.string_) other.string_->retain();  // before releasing: other may be us
    IString* old = string_;
    string_ = other.string_;
    text_ = other.text_;
    if (old) old->release();
    return *this;
  }
  String& operator=(String&& other) noexcept {
    if (this != &other) {
      if (string_) string_->release();
      string_ = other.string_;
      text_ = other.text_;
      other.string_ = nullptr;
      other.text_ = &kNoText;
    }
    return *this;
  }
  ~String() {
    if (string_) string_->release();
  }

  // Takes over a reference the caller owns (for example from clone).
  static String adopt(IString* string) {
    String value(nullptr, 0);
    if (string) {
      value.string_ = string;
      value.text_ = string->getTextPointer();
    } else {
      value.take(GetEmptyString());
    }
    return value;
  }

  // The units, NUL-terminated; null when empty.
  const char16_t* text() const { return *text_; }
  // True when there is no unit before the NUL.
  bool isEmpty() const { return *text_ == nullptr || **text_ == 0; }
  // The units before the NUL, counted on each call; 0 when empty.
  int32_t length() const {
    const char16_t* p = *text_;
    if (!p) return 0;
    int32_t n = 0;
    while (p[n]) ++n;
    return n;
  }
  // The object, borrowed; null only when even the empty string could not
  // be made.
  IString* get() const { return string_; }
  // The object's operations; only while get() is not null.
  IString* operator->() const { return string_; }

  // Releases the text and takes the shared empty string.
  void clear() {
    if (string_) string_->release();
    take(GetEmptyString());
  }

  // Makes this value the only holder of its object, cloning it when shared.
  // False when the clone could not be made (the value is then unchanged).
  bool unshare() {
    if (!string_) {
      take(GetEmptyString());
      if (!string_) return false;
    }
    if (string_->retain() == 2) {
      string_->release();
      return true;
    }
    string_->release();
    IString* copy = string_->clone();
    if (!copy) return false;
    string_->release();
    string_ = copy;
    text_ = copy->getTextPointer();
    return true;
  }

  // Changes of the text, each after unshare(); kOutOfMemory when the copy
  // could not be made.
  tresult assign(const char16_t* chars, int32_t count = -1) {
    return unshare() ? string_->assign(chars, count) : kOutOfMemory;
  }
  tresult append(const char16_t* chars, int32_t count = -1) {
    return unshare() ? string_->append(chars, count) : kOutOfMemory;
  }
  tresult append(const String& other) { return unshare() ? string_->appendString(other.string_) : kOutOfMemory; }
  tresult appendCString(TextEncoding encoding, const char* text, int32_t length = -1) {
    return unshare() ? string_->appendCString(encoding, text, length) : kOutOfMemory;
  }

 private:
  String(decltype(nullptr), int) {}
  void take(IString* string) {
    string_ = string;
    text_ = &kNoText;
    if (string) {
      string->retain();
      text_ = string->getTextPointer();
    }
  }

  static inline char16_t* const kNoText = nullptr;

  IString* string_ = nullptr;         // one reference, or null when no memory
  char16_t* const* text_ = &kNoText;  // the object's character pointer
};

// ---- 8-bit strings, constant strings, hashing and variant strings ----

// The 8-bit string object: a reference-counted block of bytes holding a
// NUL-terminated text (ASCII, UTF-8 or another 8-bit encoding, as the
// context says). Usually reached through a CString value.
// Thread safety: one thread changes an object at a time; the reference
// count is atomic.
struct IMutableCString : IUnknown {
  // Sizes the block for a text of `length` bytes and its NUL: the block is
  // ((length + 1) rounded down to a multiple of 16) + 16 bytes. length <= 0
  // frees the block (getText then returns null). Writes no byte: the caller
  // stores the text and its NUL. False when the heap refuses (the old block
  // and text stay); true otherwise, also when the size is unchanged.
  virtual bool resize(int32_t length) = 0;
  // The bytes (NUL-terminated once text has been stored); null when the
  // object has no block. Valid until the next resize.
  virtual char* getText() = 0;
  // A new object (owned, one reference) with a copy of the text, without a
  // block when the text is empty; null when out of memory.
  virtual IMutableCString* clone() = 0;

  static constexpr UID iid = {0x793CF11A, 0xED86, 0x4913, {0x93, 0x0E, 0x08, 0x0D, 0x8F, 0x39, 0x15, 0x0D}};
};

class CString;
struct Variant;

// A new 8-bit string (owned, one reference) holding a copy of `text`; null
// or empty text gives an object without a block. When the block for the
// text is refused the object is returned without text. Null only when the
// object itself cannot be allocated.
RYXTEXT_API IMutableCString* CreateMutableCString(const char* text);

// The shared constant string for the 8-bit `text` (not null), each byte
// widened to one unit as a signed value (bytes 0x80-0xFF become
// U+FF80-U+FFFF, so keep constant texts ASCII). Borrowed: the value lives
// until the library is unloaded; copy it to keep the text, never change its
// object. The same pointer for the same text on every call and thread; an
// empty text gives an empty string of its own. Null when out of memory.
// Thread-safe.
RYXTEXT_API const String* GetConstantString(const char* text);

// The shared constant 8-bit string for `text` (not null): a value whose
// text holds the same bytes. Borrowed, valid until unload, the same pointer
// for the same text; an empty text gives a value with empty text and no
// object. Null when out of memory. Thread-safe.
RYXTEXT_API const CString* GetConstantCString(const char* text);

// The 8-bit hash of the constant tables, 0 to 0x7FFFFFFF, of the bytes of
// `text` (not null) before its NUL taken as signed values: only the length
// and the first two and last two bytes count. Thread-safe.
RYXTEXT_API int32_t HashCString(const char* text);

// The most specific value `text` reads as: kVariantInt when it is an
// integer (digits with an optional leading "-"), kVariantFloat when it is a
// decimal or exponent number, otherwise kVariantString referring to the
// text's string object WITHOUT a reference (valid while `text` holds it).
// Only digits, "+", "-", ".", "E" and "e" (at most two signs and one dot)
// make a number; white space does not. A shared string or object held by
// `result` is released first. Always kResultOk.
RYXTEXT_API tresult ParseVariantString(Variant& result, const String& text);

// The caller-side 8-bit string value: a text pointer and the object that
// owns it (one reference), or no object while the text is a literal this
// value does not own. Copies share the object; a copy of a literal owns a
// copy of its text. Every change goes through unshare() (copy on write).
// A copy made while memory runs out is empty. Thread safety: a value is
// used by one thread at a time.
class CString {
 public:
  CString() = default;
  // Points at `literal` (null: empty) without copying it; the literal must
  // outlive this value and the value's changes (which copy it first).
  CString(const char* literal) : text_(const_cast<char*>(literal)) {}
  // Copies as the class comment says; a move takes `other`'s text and
  // reference and leaves it empty.
  CString(const CString& other) { copyFrom(other); }
  CString(CString&& other) noexcept : text_(other.text_), string_(other.string_) {
    other.text_ = nullptr;
    other.string_ = nullptr;
  }
  CString& operator=(const CString& other) {
    if (this != &other) {
      IMutableCString* old = string_;
      copyFrom(other);
      if (old) old->release();
    }
    return *this;
  }
  CString& operator=(CString&& other) noexcept {
    if (this != &other) {
      if (string_) string_->release();
      text_ = other.text_;
      string_ = other.string_;
      other.text_ = nullptr;
      other.string_ = nullptr;
    }
    return *this;
  }
  ~CString() {
    if (string_) string_->release();
  }

  // Takes over a reference the caller owns; the text is the object's.
  static CString adopt(IMutableCString* string) {
    CString value;
    value.string_ = string;
    value.text_ = string ? string->getText() : nullptr;
    return value;
  }

  // The NUL-terminated bytes; null counts as the empty text.
  const char* text() const { return text_; }
  // True when there is no byte before the NUL.
  bool isEmpty() const { return !text_ || !text_[0]; }
  // The bytes before the NUL (strlen on each call); 0 when empty.
  int32_t length() const { return text_ ? static_cast<int32_t>(strlen(text_)) : 0; }
  // The owning object, borrowed; null for a literal or the empty value.
  IMutableCString* get() const { return string_; }

  // Releases the text: the value becomes empty.
  void clear() {
    if (string_) string_->release();
    string_ = nullptr;
    text_ = nullptr;
  }

  // Makes this value the only holder of an object of its own, creating one
  // from a literal's text or cloning a shared one. False when out of memory
  // (the value is then unchanged).
  bool unshare() {
    if (!string_) {
      IMutableCString* created = CreateMutableCString(text_);
      if (!created) return false;
      if (!isEmpty() && !created->getText()) {
        created->release();
        return false;
      }
      string_ = created;
      text_ = created->getText();
      return true;
    }
    if (string_->retain() == 2) {
      string_->release();
      return true;
    }
    string_->release();
    IMutableCString* copy = string_->clone();
    if (!copy) return false;
    if (!isEmpty() && !copy->getText()) {
      copy->release();
      return false;
    }
    string_->release();
    string_ = copy;
    text_ = copy->getText();
    return true;
  }

  // Appends `length` bytes (-1: up to the NUL) of `bytes` (null: nothing).
  // Nothing changes when memory runs out. `bytes` may point into this
  // value's own text.
  void append(const char* bytes, int32_t length = -1) {
    if (!bytes) return;
    if (length < 0) {
      size_t n = strlen(bytes);
      if (n > 0x7FFFFFF0u) return;
      length = static_cast<int32_t>(n);
    }
    if (length == 0) return;
    int32_t current = this->length();
    if (length > 0x7FFFFFF0 - current) return;
    // A source inside our own text moves with the block: keep its offset.
    bool own = text_ && bytes >= text_ && bytes <= text_ + current;
    intptr_t offset = own ? bytes - text_ : 0;
    if (!unshare() || !string_->resize(current + length)) return;
    text_ = string_->getText();
    if (own) bytes = text_ + offset;
    memmove(text_ + current, bytes, static_cast<size_t>(length));
    text_[current + length] = 0;
  }

  // Appends the text of `string` converted to `encoding` (one of the 8-bit
  // encodings of IString::toCString). Nothing changes when memory runs out
  // or the conversion fails.
  void append(const String& string, TextEncoding encoding) {
    int32_t units = string.length();
    if (units <= 0 || !string.get()) return;
    int64_t perUnit = 1;
    if (encoding == kEncodingShiftJis || encoding == kEncodingUtf16LE || encoding == kEncodingUtf16BE) perUnit = 2;
    // The system code page may be multi-byte (UTF-8 on Linux): room as for UTF-8.
    if (encoding == kEncodingUtf8 || encoding == kEncodingSystem) perUnit = 4;
    int32_t current = length();
    int64_t room = perUnit * units + 1;
    if (room > 0x7FFFFFF0 - static_cast<int64_t>(current)) return;
    if (!unshare() || !string_->resize(current + static_cast<int32_t>(room))) return;
    text_ = string_->getText();
    text_[current] = 0;
    if (string->toCString(encoding, text_ + current, static_cast<int32_t>(room)) != kResultOk)
      text_[current] = 0;  // a failed conversion leaves no defined bytes: undo
  }

 private:
  // Takes other's text and object; a literal's non-empty text is copied
  // into an object of this value's own (empty when that fails), and an
  // empty literal becomes null, so a copy never points at a literal.
  void copyFrom(const CString& other) {
    text_ = other.text_;
    string_ = other.string_;
    if (string_) {
      string_->retain();
    } else if (isEmpty()) {
      text_ = nullptr;
    } else {
      string_ = CreateMutableCString(text_);
      text_ = string_ ? string_->getText() : nullptr;
    }
  }

  char* text_ = nullptr;               // NUL-terminated bytes, or null
  IMutableCString* string_ = nullptr;  // owns text_ with one reference, or null
};

#endif  // RYXTEXT_STRINGS_H_
