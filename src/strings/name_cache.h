// NameCache: the string objects of the names a parser meets again and
// again (XML element and attribute names and short attribute values, JSON
// member names), so that a repeated name costs no allocation and no
// decoding. A cached string is handed out again only while its text is
// still the name's (a handler that changed it in place gets a new one),
// and, as its Sharing says, only while nothing but the cache holds it.
// Names asked for in groups (getPinned, startGroup) stay in their slots
// until the group ends, so that a caller may borrow a group's strings.
#ifndef RYXTEXT_STRINGS_NAME_CACHE_H_
#define RYXTEXT_STRINGS_NAME_CACHE_H_

#include <ryxtext/strings.h>
#include <stdint.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <new>

#include "strings/unicode_string.h"

namespace ryx {

// Room for a string that NameCache::getPinned makes apart for one use,
// ended with it when it holds one; nothing is built while it is not
// needed. Thread safety: its owner's.
class MadeString {
 public:
  MadeString() = default;
  ~MadeString() {
    if (made_) get()->~String();
  }
  MadeString(const MadeString&) = delete;
  MadeString& operator=(const MadeString&) = delete;

  String* get() { return std::launder(reinterpret_cast<String*>(storage_)); }
  // Builds the (empty) string; once only.
  String* make() {
    made_ = true;
    return ::new (static_cast<void*>(storage_)) String;
  }

 private:
  alignas(String) unsigned char storage_[sizeof(String)];
  bool made_ = false;
};

// Four-way: a hash of the name's bytes picks a set of four 32-byte slots,
// two cache lines (the tags and the strings), and the name is in any of
// them, those that came last first; the slots are made on the heap at the
// first name worth keeping. Names longer than kLongestName bytes, and names
// whose bytes are not well-formed UTF-8, are made each time.
// Invariant: a slot holds a string iff its tag is not 0; the string's text
// was then made from a name of (tag & 0x7F) bytes. The slots of a set that
// hold strings come first, in the order their names came, the latest first
// (pinned slots excepted). A slot holding a string is pinned iff its group
// == group_: getPinned handed it out since the last startGroup(), and
// until the next one it is neither replaced nor moved.
// Thread safety: one parse.
class NameCache {
 public:
  // Whether a string the handler kept is handed out again. The JSON
  // adapter's names are new objects to the handler (kWhileUnheld: a reused
  // one is indistinguishable from a new one); the XML parser shares a
  // string a handler kept (kAlsoHeld), as the attributes of one tag often
  // repeat a value.
  enum class Sharing { kWhileUnheld, kAlsoHeld };

  explicit NameCache(Sharing sharing) : alsoHeld_(sharing == Sharing::kAlsoHeld) {}
  ~NameCache();
  NameCache(const NameCache&) = delete;
  NameCache& operator=(const NameCache&) = delete;

  // The string for the name of `length` bytes at `bytes`, UTF-8 without a
  // zero byte (malformed bytes become U+FFFD, as newStringFromUtf8 makes
  // them; length 0: the shared empty string). Null when memory ran out.
  // Valid until the next call; a handler that keeps it takes a reference.
  // What get answers for the empty name.
  const String* empty() const { return &empty_; }
  const String* get(const char* bytes, int32_t length) {
    // The empty name (array elements) and an ASCII name found again,
    // inline: the parsers' common cases.
    if (length == 0) return &empty_;
    if (slots_ && static_cast<uint32_t>(length) <= kLongestName) {
      uint32_t hash = hashName(bytes, length);
      Slot* set = setOf(hash);
      uint32_t tag = tagOf(hash, length) | kTagAscii;
      for (int32_t i = 0; i < kWays && set[i].tag; ++i)
        if (holdsAscii(set[i], tag, bytes, length)) return &set[i].value();
    }
    return find(bytes, length);
  }

  // Ends the group of names getPinned handed out: their slots may be
  // replaced again. (After 2^32 groups a slot's stamp may come round
  // again: it is then kept one group too long, which only costs a name
  // made apart.)
  void startGroup() { ++group_; }
  // As get, but a string kept is the cache's and stays valid, in its slot,
  // until the next startGroup() (later calls neither replace nor move it;
  // the empty name's lasts as long as the cache). A name not kept so (too
  // long, malformed, or its set's every slot pinned by this group) is made
  // in `apart`, and apart->get() is returned. Null when memory ran out.
  // A cache asked through getPinned is asked through it only (get moves
  // slots, pinned or not).
  const String* getPinned(const char* bytes, int32_t length, MadeString* apart) {
    if (length == 0) return &empty_;
    if (slots_ && static_cast<uint32_t>(length) <= kLongestName) {
      uint32_t hash = hashName(bytes, length);
      Slot* set = setOf(hash);
      uint32_t tag = tagOf(hash, length) | kTagAscii;
      for (int32_t i = 0; i < kWays; ++i)  // a free slot's tag, 0, is never an ASCII one
        if (holdsAscii(set[i], tag, bytes, length)) {
          set[i].group = group_;
          return &set[i].value();
        }
    }
    return findPinned(bytes, length, apart);
  }

 private:
  // A name's set is the top kSetBits of its 32-bit hash; its tag is the
  // low 24 bits of the hash, the ASCII bit and the name's length.
  static constexpr int32_t kIndexBits = 10;
  static constexpr int32_t kSlots = 1 << kIndexBits;
  static constexpr uint32_t kLongestName = 64;  // bytes of a cached name
  static constexpr uint32_t kTagAscii = 0x80;   // the name is ASCII: its units are its bytes
  static_assert(kLongestName < kTagAscii, "the length fits below the ASCII bit");

  struct Slot {
    uint32_t tag;                                           // 0: free
    uint32_t group;                                         // group_ when getPinned last handed it out
    alignas(String) unsigned char storage[sizeof(String)];  // a String while tag != 0
    // The string's units when it was made: read beside the string object,
    // not after it, and used only while the object still has them.
    const char16_t* units;
    String& value() { return *std::launder(reinterpret_cast<String*>(storage)); }
  };
  static_assert(sizeof(Slot) == 32, "two slots a cache line, the slots starting at a line");
  static_assert(kSlots % 4 == 0, "whole sets");
  static constexpr uintptr_t kLine = 64;  // bytes

  static uint32_t tagOf(uint32_t hash, int32_t length) { return hash << 8 | static_cast<uint32_t>(length); }
  static constexpr int32_t kWays = 4;
  static constexpr int32_t kSetBits = kIndexBits - 2;  // the sets: kSlots / kWays
  static_assert(kWays << kSetBits == kSlots, "four ways");
  Slot* setOf(uint32_t hash) const { return slots_ + (hash >> (32 - kSetBits)) * kWays; }
  // Whether `slot`, of ASCII tag `tag`, holds the ASCII name of `length`
  // bytes at `bytes` and may hand its string out again.
  bool holdsAscii(Slot& slot, uint32_t tag, const char* bytes, int32_t length) const {
    return slot.tag == tag && reusable(slot, length, alsoHeld_) && sameAsWidened(slot.units, bytes, length);
  }

  // A hash of the length and the first and last eight bytes of a name of 1
  // to kLongestName bytes: cheap, and names that share both ends and the
  // length are rare enough to cost a miss only.
  static uint32_t hashName(const char* bytes, int32_t length) {
    uint64_t head, tail = 0;
    if (length >= 8) {
      memcpy(&head, bytes, 8);
      memcpy(&tail, bytes + length - 8, 8);
    } else if (length >= 4) {
      uint32_t first, last;
      memcpy(&first, bytes, 4);
      memcpy(&last, bytes + length - 4, 4);
      head = first | static_cast<uint64_t>(last) << 32;
    } else {
      head = static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[length / 2]) << 8 |
             static_cast<uint64_t>(static_cast<unsigned char>(bytes[length - 1])) << 16;
    }
    // The length goes in before a multiplication, so that it reaches the
    // index bits too: names that share both ends ("profile_image_url",
    // "profile_background_image_url") then differ in their slots.
    uint64_t h = ((head ^ static_cast<uint64_t>(length)) * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full);
    return static_cast<uint32_t>(h >> 32 ^ h >> 47);
  }

  // Whether the slot's string, of this library (newStringUnits made it),
  // may be handed out again as a name of `units` units: nobody else holds
  // it (unless `alsoHeld`), and it still has the block it was made with,
  // holding those units and the NUL after them, which the caller then
  // compares.
  static bool reusable(Slot& slot, int32_t units, bool alsoHeld) {
    // Never null while the slot holds it: cast as a reference, unchecked.
    const UnicodeString& string = static_cast<const UnicodeString&>(*slot.value().get());
    return (alsoHeld || string.isSoleReference()) && string.chars() == slot.units &&
           string.capacity() >= 2 * units + 2 && slot.units[units] == 0;
  }

  // Whether the `n` (1 to kLongestName) units at `units` are the `n` bytes
  // at `bytes` widened; reads neither past its n.
  static bool sameAsWidened(const char16_t* units, const char* bytes, int32_t n) {
#if defined(__SSE2__)
    if (n >= 8) {
      const __m128i zero = _mm_setzero_si128();
      for (int32_t i = 0;;) {  // eight at a time, the last eight overlapping
        __m128i wide = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i)), zero);
        __m128i have = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, have)) != 0xFFFF) return false;
        if (i == n - 8) return true;
        i = i + 8 < n - 8 ? i + 8 : n - 8;
      }
    }
    if (n >= 4) {  // two fours, overlapping, in one compare
      const __m128i zero = _mm_setzero_si128();
      int32_t first, last;
      memcpy(&first, bytes, 4);
      memcpy(&last, bytes + n - 4, 4);
      __m128i wide = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(first), _mm_cvtsi32_si128(last)), zero);
      __m128i have = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(units)),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units + n - 4)));
      return _mm_movemask_epi8(_mm_cmpeq_epi16(wide, have)) == 0xFFFF;
    }
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (n >= 4) {
      for (int32_t i = 0;;) {  // four at a time, the last four overlapping
        uint64_t have;
        memcpy(&have, units + i, 8);
        if (have != widenFour(bytes + i)) return false;
        if (i == n - 4) return true;
        i = i + 4 < n - 4 ? i + 4 : n - 4;
      }
    }
#endif
    for (int32_t i = 0; i < n; ++i)
      if (units[i] != static_cast<unsigned char>(bytes[i])) return false;
    return true;
  }
  // Four bytes as four units, in the order the units lie in memory.
  static uint64_t widenFour(const char* p) {
    uint32_t x;
    memcpy(&x, p, 4);
    uint64_t v = x;
    v = (v | v << 16) & 0x0000FFFF0000FFFFull;
    return (v | v << 8) & 0x00FF00FF00FF00FFull;
  }

  // get's other cases: the empty name, a miss, a non-ASCII name, a name
  // not to be kept, and the first name (which makes the slots).
  const String* find(const char* bytes, int32_t length);
  // getPinned's other cases, as find's.
  const String* findPinned(const char* bytes, int32_t length, MadeString* apart);
  // find (kPinned false) and findPinned (true): one body.
  template <bool kPinned>
  const String* findOrMake(const char* bytes, int32_t length, MadeString* apart);
  // Makes `slot` hold `string` (its old string, if any, released) with
  // `tag` and `units`.
  static void put(Slot& slot, String&& string, uint32_t tag, const char16_t* units);

  void* block_ = nullptr;  // the heap block the slots lie in
  Slot* slots_ = nullptr;  // kSlots of them from the first line of block_; null before the first name
  bool alsoHeld_;          // Sharing::kAlsoHeld
  bool noSlots_ = false;   // the heap refused the slots: every name is made anew
  uint32_t group_ = 1;     // the current group's stamp (a slot's group starts at 0)
  String made_;            // the last name get did not cache
  String empty_;           // the shared empty string, for an empty name
};

}  // namespace ryx

#endif  // RYXTEXT_STRINGS_NAME_CACHE_H_
