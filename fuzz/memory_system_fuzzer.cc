// The memory system (src/memory) driven by a sequence of allocations,
// reallocations and frees over 48 slots, in every size range: the cache
// classes, arena chunks, blocks at the direct threshold and direct regions.
// Input: one byte per operation and its slot, then the size bytes it needs.
// Invariants:
// - every block is 16-byte aligned, its header shows it in use with a
//   usable size of at least what was asked, and it lies apart from every
//   other live block;
// - a block keeps its bytes (each block is filled with its own pattern)
//   until it is freed, across every other operation; a reallocated block
//   keeps the old bytes up to the smaller size;
// - the region map records every live block for what it is (arena chunk
//   or direct region), so that free and reallocate accept it;
// - the direct-region bytes go back to the system when their blocks are
//   freed.
// The sanitizers cannot see inside the arenas; the patterns and the
// overlap check stand in for them.
#include <string.h>

#include <iterator>
#include <map>

#include "fuzz_support.h"
#include "memory/block.h"
#include "memory/memory_system.h"
#include "memory/region_map.h"

namespace {

namespace memory = ryx::memory;

constexpr int kSlots = 48;
constexpr size_t kMostLiveBytes = size_t{16} << 20;  // keeps a run well inside the fuzzer's memory limit

struct Slot {
  unsigned char* block = nullptr;
  size_t size = 0;
  unsigned char pattern = 0;
};

// A size in one of the ranges that take different paths.
size_t sizeFor(fuzz::InputReader& reader) {
  uint8_t range = reader.byte();
  uint16_t value = reader.u16();
  switch (range % 6) {
    case 0:
      return value % 64;  // the smallest classes, 0 included
    case 1:
      return value % 8200;  // every cache class and just past the largest
    case 2:
      return 8000 + value % 4000;  // around the cache limit
    case 3:
      return 0x40000 - 64 + value % 128;  // around the direct threshold
    case 4:
      return 20000 + size_t{value} * 8;  // arena chunks up to about 540 KiB
    default:
      return (size_t{1} << 20) + size_t{value} * 2;  // direct regions of 1 to 1.125 MiB
  }
}

// Byte i of a block is pattern + 31 i (mod 256): period 256, so a shifted
// copy shows. Filled and compared through memcpy and memcmp in 256-byte
// pieces, which keeps the fuzzer's coverage hooks out of the byte loops.
struct Tile {
  explicit Tile(unsigned char pattern) {
    for (size_t k = 0; k < sizeof bytes; ++k) bytes[k] = static_cast<unsigned char>(pattern + k * 31);
  }
  unsigned char bytes[512];
};

void fill(Slot& slot, size_t from) {
  Tile tile(slot.pattern);
  for (size_t i = from; i < slot.size;) {
    size_t n = slot.size - i < 256 ? slot.size - i : 256;
    memcpy(slot.block + i, tile.bytes + i % 256, n);
    i += n;
  }
}

bool matches(const Slot& slot, const Tile& tile, size_t from, size_t to) {
  for (size_t i = from; i < to;) {
    size_t n = to - i < 256 ? to - i : 256;
    if (memcmp(slot.block + i, tile.bytes + i % 256, n) != 0) return false;
    i += n;
  }
  return true;
}

// Every byte, or (for the blocks an operation did not touch) the first and
// last 64, where the heap's own words sit next to a block, and one 64-byte
// piece in every 4096.
void check(const Slot& slot, bool whole) {
  if (slot.block == nullptr) return;
  Tile tile(slot.pattern);
  if (whole || slot.size <= 128) {
    FUZZ_CHECK(matches(slot, tile, 0, slot.size));
    return;
  }
  FUZZ_CHECK(matches(slot, tile, 0, 64));
  for (size_t i = 4096; i + 64 < slot.size; i += 4096) FUZZ_CHECK(matches(slot, tile, i, i + 64));
  FUZZ_CHECK(matches(slot, tile, slot.size - 64, slot.size));
}

size_t usableOf(const void* block) {
  size_t header;
  memcpy(&header, static_cast<const char*>(block) - 8, sizeof header);
  FUZZ_CHECK((header & memory::kInUse) != 0);
  return (header & ~memory::kFlagMask) - memory::kChunkOverhead;
}

void checkShape(const Slot& slot) {
  FUZZ_CHECK(reinterpret_cast<uintptr_t>(slot.block) % 16 == 0);
  FUZZ_CHECK(usableOf(slot.block) >= slot.size);
}

// The region map knows every live block for what it is, so that free and
// reallocate accept it: a direct region's chunk starts its head granule,
// any other block lies in an arena region.
void checkRecorded(const Slot& slot) {
  if (slot.block == nullptr) return;
  const memory::Chunk* chunk = memory::Chunk::of(slot.block);
  memory::RegionKind kind = memory::regionKindOf(chunk);
  if (chunk->isDirect()) {
    FUZZ_CHECK(kind == memory::RegionKind::kDirectHead);
    FUZZ_CHECK(memory::granuleOf(chunk) == reinterpret_cast<uintptr_t>(chunk));
  } else {
    FUZZ_CHECK(kind == memory::RegionKind::kArena);
  }
}

// No two live blocks share a byte (their usable spans may not overlap).
void checkApart(const Slot (&slots)[kSlots]) {
  std::map<uintptr_t, uintptr_t> spans;
  for (const Slot& slot : slots) {
    if (slot.block == nullptr) continue;
    uintptr_t start = reinterpret_cast<uintptr_t>(slot.block);
    uintptr_t end = start + usableOf(slot.block);
    auto next = spans.lower_bound(start);
    if (next != spans.end()) FUZZ_CHECK(next->first >= end);
    if (next != spans.begin()) FUZZ_CHECK(std::prev(next)->second <= start);
    spans[start] = end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader reader(data, size);
  size_t directBefore = memory::statistics().directBytes;
  Slot slots[kSlots];
  size_t live = 0;
  unsigned char nextPattern = 1;
  for (int operations = 0; reader.remaining() > 0 && operations < 200; ++operations) {
    uint8_t op = reader.byte();
    Slot& slot = slots[(op >> 2) % kSlots];
    switch (op & 3) {
      case 0:
      case 1: {  // allocate into the slot, freeing what it held
        size_t want = sizeFor(reader);
        if (slot.block != nullptr) {
          memory::free(slot.block);
          live -= slot.size;
          slot = Slot();
        }
        if (live + want > kMostLiveBytes) break;
        slot.block = static_cast<unsigned char*>(memory::allocate(want));
        FUZZ_CHECK(slot.block != nullptr);
        slot.size = want;
        slot.pattern = nextPattern++;
        live += want;
        checkShape(slot);
        fill(slot, 0);
        break;
      }
      case 2: {  // reallocate, keeping the old bytes up to the smaller size
        size_t want = sizeFor(reader);
        if (live - slot.size + want > kMostLiveBytes) break;
        auto* moved = static_cast<unsigned char*>(memory::reallocate(slot.block, want));
        FUZZ_CHECK(moved != nullptr);
        size_t kept = slot.size < want ? slot.size : want;
        Slot old = slot;
        slot.block = moved;
        slot.size = kept;
        check(slot, true);  // the kept bytes, in the pattern they were written with
        live = live - old.size + want;
        slot.size = want;
        if (old.block == nullptr) slot.pattern = nextPattern++;
        checkShape(slot);
        fill(slot, kept);
        break;
      }
      default:  // free
        memory::free(slot.block);
        live -= slot.size;
        slot = Slot();
        break;
    }
    for (const Slot& each : slots) {
      check(each, false);
      checkRecorded(each);
    }
    checkApart(slots);
  }
  for (Slot& slot : slots) memory::free(slot.block);
  FUZZ_CHECK(memory::statistics().directBytes == directBefore);
  return 0;
}
