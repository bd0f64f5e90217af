// MoCatalog: the bytes of a GNU gettext MO catalog, read whole from a
// stream, and its two string tables checked against them.
//
// Layout (all words 32-bit, in the byte order the magic number shows):
//   0  magic 0x950412DE    4  revision    8  N, the number of strings
//   12 O, the offset of N source descriptors   16 T, of N translation ones
//   20 hash table size     24 hash table offset (both unused here)
// A descriptor is (length, offset); the string's bytes are followed by a
// NUL, which the length does not count. Offsets count from the catalog's
// first byte, which is where the stream stands when the reading starts (0
// for a catalog file; further on inside a container).
#ifndef RYXTEXT_TRANSLATION_MO_CATALOG_H_
#define RYXTEXT_TRANSLATION_MO_CATALOG_H_

#include <ryxtext/core.h>
#include <stddef.h>

namespace ryx {

// Nothing in the file is trusted: read() takes only as much memory as the
// stream actually delivers, and accepts the catalog only when every
// descriptor and every string, with its NUL, lies inside those bytes, and
// the strings together are at most kStringShare times as long as the
// catalog (strings may share bytes, but 2000 descriptors of one 1 MiB
// string would cost 2 GB to load). So what a load builds is bounded by a
// multiple of the catalog's size.
// Invariants after a successful read: for each i < count(),
// offset + length + 1 <= size_ for both of its strings, and the sum of
// (length + 1) over all 2 * count() strings <= kStringShare * size_.
// Thread safety: one thread at a time.
class MoCatalog {
 public:
  static constexpr uint64_t kStringShare = 2;

  // A string of the catalog: `length` bytes at `bytes` (NULs may be among
  // them: plural forms), followed by a NUL.
  struct Piece {
    const char* bytes;
    uint32_t length;
  };

  MoCatalog() = default;
  ~MoCatalog();
  MoCatalog(const MoCatalog&) = delete;
  MoCatalog& operator=(const MoCatalog&) = delete;

  // Reads the stream from where it stands to its end: the catalog, whose
  // offsets count from that first byte. Once only. kResultOk;
  // kInvalidArgument for a null or unseekable stream (nothing read);
  // kResultFailed for a bad magic number (after reading 28 bytes), a table
  // or string beyond the bytes read, strings beyond the share above, or a
  // stream longer than 2^33 bytes; kOutOfMemory.
  tresult read(IStream* stream);

  // The number of strings of each table; 0 before a successful read.
  uint32_t count() const { return count_; }
  // String i (< count()) of the source and translation tables.
  Piece source(uint32_t i) const { return piece(sources_, i); }
  Piece translation(uint32_t i) const { return piece(translations_, i); }

 private:
  // The word at `offset` (offset + 4 <= size_) in the file's byte order.
  uint32_t word(size_t offset) const;
  Piece piece(size_t table, uint32_t i) const;
  // Whether the N descriptors at `table` and their strings lie inside.
  // Adds their lengths and NULs to `stringBytes`.
  bool checkTable(uint64_t table, uint64_t& stringBytes) const;
  // Whether the first 4 bytes are the magic number; sets swapped_.
  bool checkMagic();

  char* bytes_ = nullptr;  // size_ bytes read from the stream, on the library heap
  size_t size_ = 0;
  bool swapped_ = false;  // big-endian file
  uint32_t count_ = 0;
  size_t sources_ = 0;       // offset of the source descriptors
  size_t translations_ = 0;  // offset of the translation descriptors
};

}  // namespace ryx

#endif  // RYXTEXT_TRANSLATION_MO_CATALOG_H_
