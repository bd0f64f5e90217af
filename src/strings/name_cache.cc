#include "strings/name_cache.h"

#include <new>

#include "codecs/utf8.h"
#include "core/heap.h"
#include "strings/string_units.h"

namespace ryx {
namespace {

bool isAscii(const char* bytes, int32_t length) {
  unsigned char bits = 0;
  for (int32_t i = 0; i < length; ++i) bits |= static_cast<unsigned char>(bytes[i]);
  return bits < 0x80;
}

}  // namespace

void NameCache::put(Slot& slot, String&& string, uint32_t tag, const char16_t* units) {
  if (slot.tag) {
    slot.value() = static_cast<String&&>(string);
  } else {
    new (slot.storage) String(static_cast<String&&>(string));
  }
  slot.tag = tag;
  slot.units = units;
}

NameCache::~NameCache() {
  if (!slots_) return;
  for (int32_t i = 0; i < kSlots; ++i)
    if (slots_[i].tag) slots_[i].value().~String();
  heap::free(block_);
}

template <bool kPinned>
inline __attribute__((always_inline)) const String* NameCache::findOrMake(const char* bytes, int32_t length,
                                                                          MadeString* apart) {
  if (length == 0) return &empty_;
  if (static_cast<uint32_t>(length) <= kLongestName && !slots_ && !noSlots_) {
    // One block for the slots, at the first name: a parse that has names
    // has many.
    block_ = heap::allocate(sizeof(Slot) * kSlots + kLine);
    if (block_) {
      slots_ = reinterpret_cast<Slot*>((reinterpret_cast<uintptr_t>(block_) + kLine - 1) & ~(kLine - 1));
      for (int32_t i = 0; i < kSlots; ++i) {
        slots_[i].tag = 0;
        slots_[i].group = 0;
      }
    } else {
      noSlots_ = true;
    }
  }
  if (static_cast<uint32_t>(length) <= kLongestName && slots_) {
    uint32_t hash = hashName(bytes, length);
    Slot* set = setOf(hash);
    uint32_t want = tagOf(hash, length);
    char16_t decoded[kLongestName];
    int32_t count = -1;    // the units of a name that is not ASCII, once decoded
    Slot* same = nullptr;  // a slot of the name's tag, whose string may not be handed out again
    int32_t used = 0;      // the slots of the set that hold strings (they come first)
    for (; used < kWays && set[used].tag; ++used) {
      Slot& slot = set[used];
      if (slot.tag == (want | kTagAscii)) {
        if (holdsAscii(slot, want | kTagAscii, bytes, length)) {
          if constexpr (kPinned) slot.group = group_;
          return &slot.value();
        }
        same = &slot;
      } else if (slot.tag == want) {
        if (count < 0) count = utf8::decodeToUtf16(bytes, length, decoded);
        if (count > 0 && reusable(slot, count, alsoHeld_) &&
            memcmp(slot.units, decoded, sizeof(char16_t) * static_cast<size_t>(count)) == 0) {
          if constexpr (kPinned) slot.group = group_;
          return &slot.value();
        }
        same = &slot;
      }
    }
    // A miss: the name's string replaces the one of its tag, else takes the
    // set's first slot, the others moving one on and the last one's string
    // dropped when the set is full (a handler that kept a replaced string
    // keeps it). Only well-formed names are kept. Pinned slots stay where
    // they are: the others move past them, and a name whose set holds
    // pinned slots only is made apart.
    int32_t last = used < kWays ? used : kWays - 1;  // the slot a new name empties or takes
    if constexpr (kPinned) {
      if (same && same->group == group_) same = nullptr;
      while (!same && last >= 0 && last < used && set[last].group == group_) --last;
    }
    if (!kPinned || same || last >= 0) {
      String made;
      bool ascii = isAscii(bytes, length);
      if (ascii) {
        char16_t* units = newStringUnits(&made, length);
        if (!units) return nullptr;
        utf8::widenAscii(bytes, length, units);
      } else {
        if (count < 0) count = utf8::decodeToUtf16(bytes, length, decoded);
        if (count > 0 && !newStringCopy(&made, decoded, count)) return nullptr;
      }
      if (ascii || count > 0) {
        Slot* slot = same;
        if (!slot) {
          if constexpr (kPinned) {
            int32_t to = last;
            for (int32_t from = last - 1; from >= 0; --from) {
              if (set[from].group == group_) continue;
              put(set[to], static_cast<String&&>(set[from].value()), set[from].tag, set[from].units);
              set[to].group = set[from].group;
              to = from;
            }
            slot = &set[to];
          } else {
            for (int32_t i = last; i > 0; --i)
              put(set[i], static_cast<String&&>(set[i - 1].value()), set[i - 1].tag, set[i - 1].units);
            slot = &set[0];
          }
        }
        put(*slot, static_cast<String&&>(made), want | (ascii ? kTagAscii : 0), nullptr);
        slot->units = slot->value().text();
        if constexpr (kPinned) slot->group = group_;
        return &slot->value();
      }
    }
  }
  if constexpr (kPinned) {
    String* string = apart->make();
    return newStringFromUtf8(string, bytes, length) ? string : nullptr;
  } else {
    if (!newStringFromUtf8(&made_, bytes, length)) return nullptr;
    return &made_;
  }
}

const String* NameCache::find(const char* bytes, int32_t length) { return findOrMake<false>(bytes, length, nullptr); }

const String* NameCache::findPinned(const char* bytes, int32_t length, MadeString* apart) {
  return findOrMake<true>(bytes, length, apart);
}

}  // namespace ryx
