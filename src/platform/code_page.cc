#include "platform/code_page.h"

#include <string.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <atomic>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ryx::platform {
namespace {

// The length of the ASCII prefix of in[0, limit), widened into out as it
// goes (16 bytes a step where SSE2 is there: every x86-64 processor).
int32_t widenAsciiPrefix(const char* in, int32_t limit, char16_t* out) {
  int32_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= limit; i += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    if (_mm_movemask_epi8(bytes) != 0) break;  // a byte from 0x80 up
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
  }
#endif
  for (; i < limit && static_cast<unsigned char>(in[i]) < 0x80; ++i) out[i] = static_cast<unsigned char>(in[i]);
  return i;
}

// The length of the ASCII prefix of in[0, limit), narrowed into out as it
// goes (16 units a step with SSE2).
int32_t narrowAsciiPrefix(const char16_t* in, int32_t limit, char* out) {
  int32_t i = 0;
#ifdef __SSE2__
  const __m128i high = _mm_set1_epi16(static_cast<int16_t>(0xFF80));
  for (; i + 16 <= limit; i += 16) {
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
    __m128i outside = _mm_and_si128(_mm_or_si128(low, next), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(outside, _mm_setzero_si128())) != 0xFFFF) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, next));
  }
#endif
  for (; i < limit && in[i] < 0x80; ++i) out[i] = static_cast<char>(in[i]);
  return i;
}

struct Page {
  uint32_t codePage;
  const char* icuName;
  // ICU's IBM tables for these pages rotate the control codes 1A, 1C and 7F
  // (byte 1A is U+001C, 1C is U+007F, 7F is U+001A); Windows maps them to
  // themselves, as it does every byte below 0x80, so we undo the rotation.
  bool rotatedControls;
  // ICU's ibm-437 decodes byte E6 as U+03BC (Greek mu) and has no byte for
  // U+00B5 (micro sign); the DOS page, as Windows and iconv define it, maps
  // E6 to U+00B5. This pair is corrected in both directions (0: none).
  char16_t microSign;
  unsigned char microByte;
};

constexpr Page kPages[] = {
    {kCodePageAscii, "US-ASCII", false, 0, 0},
    {kCodePageLatin1, "ISO-8859-1", false, 0, 0},
    {kCodePageWindowsLatin1, "windows-1252", false, 0, 0},
    {kCodePageDos, "ibm-437", true, 0x00B5, 0xE6},
    {kCodePageMacRoman, "macintosh", false, 0, 0},
    {kCodePageShiftJis, "windows-932", true, 0, 0},
};
constexpr int kPageCount = sizeof(kPages) / sizeof(kPages[0]);

// Converters per page. A UConverter keeps conversion state, so it serves one
// call at a time: a caller takes one out of a slot (exchange with null) or
// opens a new one, and puts it back (or closes it when every slot is full).
constexpr int kPoolSlots = 8;
std::atomic<UConverter*> pool[kPageCount][kPoolSlots];
}  // namespace

void closeConverters() {
  for (auto& page : pool) {
    for (auto& slot : page) {
      if (UConverter* converter = slot.exchange(nullptr, std::memory_order_acquire)) ucnv_close(converter);
    }
  }
}

namespace {

// Every malformed or unmapped byte sequence becomes one U+FFFD. ICU's own
// substitution would give U+001A for some pages, which the control-code
// rotation above would then turn into U+007F.
void toUnicodeReplacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                          UConverterCallbackReason reason, UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
  static const UChar kReplacement = 0xFFFD;
  *status = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

// Every character the page cannot represent becomes the substitution "?".
// ICU's own substitution drops default-ignorable characters (U+200B, U+FEFF)
// instead, which would lose them silently and could leave no output at all.
// `context` is the converter's Page, whose micro sign is written as its byte.
void fromUnicodeReplacement(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t,
                            UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;
  *status = U_ZERO_ERROR;
  const Page* page = static_cast<const Page*>(context);
  if (page->microSign && codePoint == page->microSign) {
    const char byte = static_cast<char>(page->microByte);
    ucnv_cbFromUWriteBytes(args, &byte, 1, 0, status);
    return;
  }
  ucnv_cbFromUWriteSub(args, 0, status);
}

UConverter* openConverter(int page) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(kPages[page].icuName, &status);
  if (U_FAILURE(status)) return nullptr;
  ucnv_setSubstChars(converter, "?", 1, &status);
  ucnv_setToUCallBack(converter, toUnicodeReplacement, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(converter, fromUnicodeReplacement, &kPages[page], nullptr, nullptr, &status);
  if (U_FAILURE(status)) {
    ucnv_close(converter);
    return nullptr;
  }
  return converter;
}

UConverter* takeConverter(int page) {
  for (auto& slot : pool[page]) {
    if (!slot.load(std::memory_order_relaxed)) continue;
    if (UConverter* converter = slot.exchange(nullptr, std::memory_order_acquire)) return converter;
  }
  return openConverter(page);
}

void returnConverter(int page, UConverter* converter) {
  for (auto& slot : pool[page]) {
    UConverter* empty = nullptr;
    if (slot.compare_exchange_strong(empty, converter, std::memory_order_release, std::memory_order_relaxed)) return;
  }
  ucnv_close(converter);
}

// The index in kPages, -1 for UTF-8, -2 when unsupported.
int pageIndex(uint32_t codePage) {
  if (codePage == kCodePageSystem) codePage = activeCodePage();
  if (codePage == kCodePageUtf8) return -1;
  for (int i = 0; i < kPageCount; ++i) {
    if (kPages[i].codePage == codePage) return i;
  }
  return -2;
}

// Converts text that is not ASCII-only. `preflight`: count only. Returns
// the count, or -1 on failure.
int32_t fromUtf16(int page, const char16_t* in, int32_t length, char* out, int32_t outSize, bool preflight) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t produced = 0;
  if (preflight) out = nullptr, outSize = 0;
  if (page == -1) {
    // An unpaired surrogate becomes U+FFFD, as Windows converts it to UTF-8.
    u_strToUTF8WithSub(out, outSize, &produced, in, length, 0xFFFD, nullptr, &status);
  } else {
    UConverter* converter = takeConverter(page);
    if (!converter) return -1;
    produced = ucnv_fromUChars(converter, out, outSize, in, length, &status);
    returnConverter(page, converter);
  }
  if (preflight) return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status) ? produced : -1;
  if (U_FAILURE(status)) return -1;
  if (page >= 0 && kPages[page].rotatedControls) {
    for (int32_t i = 0; i < produced; ++i) {
      char& byte = out[i];
      byte = byte == 0x1A ? 0x1C : byte == 0x1C ? 0x7F : byte == 0x7F ? 0x1A : byte;
    }
  }
  return produced;
}

int32_t toUtf16(int page, const char* in, int32_t length, char16_t* out, int32_t outSize, bool preflight) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t produced = 0;
  if (preflight) out = nullptr, outSize = 0;
  if (page == -1) {
    u_strFromUTF8WithSub(out, outSize, &produced, in, length, 0xFFFD, nullptr, &status);
  } else {
    UConverter* converter = takeConverter(page);
    if (!converter) return -1;
    produced = ucnv_toUChars(converter, out, outSize, in, length, &status);
    returnConverter(page, converter);
  }
  if (preflight) return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status) ? produced : -1;
  if (U_FAILURE(status)) return -1;
  if (page >= 0 && kPages[page].rotatedControls) {
    const char16_t mu = kPages[page].microSign ? 0x03BC : 0;
    for (int32_t i = 0; i < produced; ++i) {
      char16_t& unit = out[i];
      unit = unit == 0x1C   ? 0x1A
             : unit == 0x7F ? 0x1C
             : unit == 0x1A ? 0x7F
             : unit == mu   ? kPages[page].microSign
                            : unit;
    }
  }
  return produced;
}

}  // namespace

uint32_t activeCodePage() { return kCodePageUtf8; }

bool isSupportedCodePage(uint32_t codePage) { return pageIndex(codePage) != -2; }

int32_t wideToMultiByte(uint32_t codePage, const char16_t* in, int32_t inLength, char* out, int32_t outSize) {
  int page = pageIndex(codePage);
  if (page == -2 || !in || inLength < -1 || outSize < 0) return 0;
  int32_t length = inLength == -1 ? u_strlen(in) + 1 : inLength;
  bool preflight = !out || outSize == 0;
  // Every supported page is ASCII below 0x80, so an ASCII prefix is copied
  // without a converter; the rest starts at a character boundary.
  int32_t ascii = 0;
  if (preflight) {
    while (ascii < length && in[ascii] < 0x80) ++ascii;
  } else {
    ascii = narrowAsciiPrefix(in, length < outSize ? length : outSize, out);
    if (ascii < length && ascii == outSize) return 0;  // no room for the rest
  }
  if (ascii == length) return length;
  int32_t rest = fromUtf16(page, in + ascii, length - ascii, preflight ? nullptr : out + ascii,
                           preflight ? 0 : outSize - ascii, preflight);
  return rest < 0 ? 0 : ascii + rest;
}

int32_t multiByteToWide(uint32_t codePage, const char* in, int32_t inLength, char16_t* out, int32_t outSize) {
  int page = pageIndex(codePage);
  if (page == -2 || !in || inLength < -1 || outSize < 0) return 0;
  int32_t length = inLength == -1 ? static_cast<int32_t>(strlen(in)) + 1 : inLength;
  bool preflight = !out || outSize == 0;
  // Bytes below 0x80 are ASCII in every supported page and never lead a
  // multi-byte sequence, so an ASCII prefix is widened directly.
  int32_t ascii = 0;
  if (preflight) {
    while (ascii < length && static_cast<unsigned char>(in[ascii]) < 0x80) ++ascii;
  } else {
    ascii = widenAsciiPrefix(in, length < outSize ? length : outSize, out);
    if (ascii < length && ascii == outSize) return 0;
  }
  if (ascii == length) return length;
  int32_t rest = toUtf16(page, in + ascii, length - ascii, preflight ? nullptr : out + ascii,
                         preflight ? 0 : outSize - ascii, preflight);
  return rest < 0 ? 0 : ascii + rest;
}

}  // namespace ryx::platform
