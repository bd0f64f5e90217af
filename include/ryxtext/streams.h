// Ready-made byte streams for callers: IStream implementations on
// CallerObject over bytes in memory and over files, so that a caller hands
// the library a stream without writing one.
//
//   OwnedMemoryStream     bytes the stream owns and grows as it is written
//   MemoryViewStream      the caller's bytes, read in place, never copied
//   NullStream            takes every byte and keeps none (a reader's
//                         output when only the reading counts)
//   FileStream            a C FILE*
//   FileDescriptorStream  a file descriptor (POSIX; the CRT's on Windows)
//
// Header-only, C++17, public headers only; nothing here is exported by the
// library. Every stream is created with the caller's own `new` and deleted
// by its last release (see caller_object.h), or lives on the caller's stack
// while the objects given it are released first:
//
//   #include <ryxtext/streams.h>
//
//   MemoryViewStream in(document);                  // a std::string_view
//   OwnedMemoryStream out;
//   IAttributeHandler* writer = JsonStringify(&out, kJsonCompact);
//   tresult parsed = JsonParse(&in, writer);
//   writer->release();                              // writes what it holds
//   std::string_view json = out.text();
//
// What every stream here does:
// - read(buffer, size) fills the buffer unless the input ends first or an
//   error stops it, so that a short count always means the end (the readers
//   that need exact counts take a short one as the end). It returns the
//   count placed, 0 at the end, -1 on an error with nothing read (or for
//   a null buffer or negative size).
// - write(buffer, size) returns the count accepted; fewer than `size` means
//   the stream could take no more (an error, a full view, out of memory).
// - seek(position, mode) counts from the start (mode 0, kSeekFromStart), the
//   current position (1) or the end (2), and returns the new position, or -1
//   leaving the position as it was when the target is before the start, out
//   of range or the file cannot seek. tell() is the current position.
// Thread safety: one thread at a time per stream; the reference count is
// atomic.
#ifndef RYXTEXT_STREAMS_H_
#define RYXTEXT_STREAMS_H_

#include <ryxtext/caller_object.h>
#include <ryxtext/core.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>
#endif

// The seek modes of IStream::seek.
constexpr int32_t kSeekFromStart = 0;
constexpr int32_t kSeekFromCurrent = 1;
constexpr int32_t kSeekFromEnd = 2;

namespace ryxtext_streams {

// The position that seek(offset, mode) names from `current` and `end`, or
// -1 when the mode is unknown, the sum overflows or it lies before 0.
inline int64_t seekTarget(int64_t offset, int32_t mode, int64_t current, int64_t end) {
  int64_t base;
  switch (mode) {
    case kSeekFromStart:
      base = 0;
      break;
    case kSeekFromCurrent:
      base = current;
      break;
    case kSeekFromEnd:
      base = end;
      break;
    default:
      return -1;
  }
  if (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) return -1;
  int64_t target = base + offset;
  return target < 0 ? -1 : target;
}

// The C library's whence for a seek mode, or -1.
inline int whence(int32_t mode) {
  switch (mode) {
    case kSeekFromStart:
      return SEEK_SET;
    case kSeekFromCurrent:
      return SEEK_CUR;
    case kSeekFromEnd:
      return SEEK_END;
    default:
      return -1;
  }
}

// Reading and seeking over `size` bytes at `data` from `position`, shared by
// both memory streams. Invariant: 0 <= position <= size.
class MemoryCursor {
 public:
  int32_t read(const uint8_t* data, size_t size, void* buffer, int32_t count) {
    if (!buffer || count < 0) return count == 0 ? 0 : -1;
    size_t n = size - position_ < static_cast<size_t>(count) ? size - position_ : static_cast<size_t>(count);
    if (n) std::memcpy(buffer, data + position_, n);
    position_ += n;
    return static_cast<int32_t>(n);
  }
  // Seeks inside [0, size]; a target beyond the end is refused (-1).
  int64_t seek(size_t size, int64_t offset, int32_t mode) {
    int64_t target = seekTarget(offset, mode, static_cast<int64_t>(position_), static_cast<int64_t>(size));
    if (target < 0 || static_cast<uint64_t>(target) > size) return -1;
    position_ = static_cast<size_t>(target);
    return target;
  }
  size_t position() const { return position_; }
  void moveTo(size_t position) { position_ = position; }

 private:
  size_t position_ = 0;
};

}  // namespace ryxtext_streams

// A seekable stream over bytes it owns: writes land at the position,
// overwriting and then extending the bytes; reads take them from the
// position. It answers IMemoryStream, so the XML writer copies its bytes in
// one piece. It holds at most 2^31 - 1 bytes (what getBufferSize can
// count); a write past that, or one that runs out of memory, takes nothing.
// Its storage is the C library's malloc, so it never throws.
// Thread safety: one thread at a time; the reference count is atomic.
class OwnedMemoryStream final : public CallerObject<IMemoryStream> {
 public:
  static constexpr size_t kMaxSize = static_cast<size_t>(std::numeric_limits<int32_t>::max());

  OwnedMemoryStream() = default;
  // Starts with a copy of `size` bytes at `data`, positioned at the start;
  // when memory runs out, or for more than kMaxSize bytes, it starts empty
  // (size() says so).
  OwnedMemoryStream(const void* data, size_t size) {
    if (size <= kMaxSize) write(data, static_cast<int32_t>(size));
    cursor_.moveTo(0);
  }
  explicit OwnedMemoryStream(std::string_view bytes) : OwnedMemoryStream(bytes.data(), bytes.size()) {}
  ~OwnedMemoryStream() override { std::free(data_); }

  int32_t read(void* buffer, int32_t size) override { return cursor_.read(data_, size_, buffer, size); }
  int32_t write(const void* buffer, int32_t size) override {
    if (!buffer || size <= 0) return size == 0 ? 0 : -1;
    size_t at = cursor_.position();
    size_t count = static_cast<size_t>(size);
    if (count > kMaxSize - at) return 0;
    if (at + count > capacity_ && !grow(at + count)) return 0;
    std::memcpy(data_ + at, buffer, count);
    cursor_.moveTo(at + count);
    if (at + count > size_) size_ = at + count;
    return size;
  }
  int64_t tell() override { return static_cast<int64_t>(cursor_.position()); }
  bool isSeekable() override { return true; }
  int64_t seek(int64_t position, int32_t mode) override { return cursor_.seek(size_, position, mode); }
  void* getBuffer() override { return data_; }
  int32_t getBufferSize() override { return static_cast<int32_t>(size_); }

  // The bytes written so far (null while there are none); valid until the
  // next write.
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }

 private:
  // Capacity for `needed` bytes: doubling from 256, or exactly `needed`
  // when doubling cannot be had. Returns false, changing nothing, when
  // there is no memory.
  bool grow(size_t needed) {
    size_t capacity = capacity_ < 256 ? 256 : capacity_;
    while (capacity < needed) capacity = capacity > kMaxSize / 2 ? kMaxSize : capacity * 2;
    void* grown = std::realloc(data_, capacity);
    if (!grown && capacity > needed) grown = std::realloc(data_, capacity = needed);
    if (!grown) return false;
    data_ = static_cast<uint8_t*>(grown);
    capacity_ = capacity;
    return true;
  }

  uint8_t* data_ = nullptr;  // capacity_ bytes from malloc, the first size_ written
  size_t size_ = 0;          // size_ <= capacity_, size_ <= kMaxSize
  size_t capacity_ = 0;
  ryxtext_streams::MemoryCursor cursor_;  // position <= size_
};

// A seekable, read-only stream over the caller's bytes, which must stay
// valid and unchanged while the stream is used; nothing is copied. Writes
// take nothing. It answers IMemoryStream (getBuffer is the caller's bytes,
// which the library only reads) while it views at most 2^31 - 1 bytes; a
// larger view reads and seeks all the same but does not answer it, so no
// operation is handed a size that cannot count its bytes.
// Thread safety: one thread at a time; the reference count is atomic.
class MemoryViewStream final : public CallerObject<IMemoryStream> {
 public:
  MemoryViewStream(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
  explicit MemoryViewStream(std::string_view bytes) : MemoryViewStream(bytes.data(), bytes.size()) {}

  tresult queryInterface(const UID& iid, void** out) override {
    if (iid == IMemoryStream::iid && size_ > OwnedMemoryStream::kMaxSize) {
      if (out) *out = nullptr;
      return out ? kNoInterface : kInvalidArgument;
    }
    return CallerObject<IMemoryStream>::queryInterface(iid, out);
  }
  int32_t read(void* buffer, int32_t size) override { return cursor_.read(data_, size_, buffer, size); }
  int32_t write(const void*, int32_t size) override { return size < 0 ? -1 : 0; }
  int64_t tell() override { return static_cast<int64_t>(cursor_.position()); }
  bool isSeekable() override { return true; }
  int64_t seek(int64_t position, int32_t mode) override { return cursor_.seek(size_, position, mode); }
  void* getBuffer() override { return const_cast<uint8_t*>(data_); }
  // The viewed size, or -1 for a view too large to count in 32 bits.
  int32_t getBufferSize() override { return size_ > OwnedMemoryStream::kMaxSize ? -1 : static_cast<int32_t>(size_); }

 private:
  const uint8_t* data_;
  size_t size_;
  ryxtext_streams::MemoryCursor cursor_;  // position <= size_
};

// A stream that takes every byte written and keeps none, for a writer whose
// output is not wanted (a document read only to be checked). Reads find
// the end at once. tell() counts the bytes taken; it does not seek.
// Thread safety: one thread at a time; the reference count is atomic.
class NullStream final : public CallerObject<IStream> {
 public:
  int32_t read(void* buffer, int32_t size) override {
    if (!buffer || size < 0) return size == 0 ? 0 : -1;
    return 0;  // always at the end
  }
  int32_t write(const void* buffer, int32_t size) override {
    if (!buffer || size <= 0) return size == 0 ? 0 : -1;
    taken_ += size;
    return size;
  }
  int64_t tell() override { return taken_; }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }

 private:
  int64_t taken_ = 0;  // bytes written so far
};

// A stream over a C FILE*. It seeks when the file can (a regular file, not
// a pipe or terminal: asked once, when the stream is made) with 64-bit
// offsets; over a file that cannot, tell() counts the bytes read and
// written through the stream and seek() returns -1. The C library's rule
// for files opened for update holds: seek (or tell) between a read and a
// write. With `owns` the stream closes the FILE when it is deleted (or by
// close()); otherwise the FILE stays the caller's and must outlive it.
// Thread safety: one thread at a time; the reference count is atomic.
class FileStream final : public CallerObject<IStream> {
 public:
  explicit FileStream(std::FILE* file, bool owns = false) : file_(file), owns_(owns) {
    seekable_ = file_ && seekTo(0, SEEK_CUR) && position() >= 0;
  }
  // A new stream with one reference over `path` opened with fopen's `mode`
  // ("rb", "wb", "r+b"...), which it closes; null when it cannot be opened.
  static FileStream* open(const char* path, const char* mode) {
    std::FILE* file = std::fopen(path, mode);
    if (!file) return nullptr;
    FileStream* stream = new (std::nothrow) FileStream(file, true);
    if (!stream) std::fclose(file);
    return stream;
  }
  ~FileStream() override { close(); }

  int32_t read(void* buffer, int32_t size) override {
    if (!file_ || !buffer || size < 0) return size == 0 ? 0 : -1;
    size_t n = std::fread(buffer, 1, static_cast<size_t>(size), file_);
    transferred_ += static_cast<int64_t>(n);
    if (n == 0 && std::ferror(file_)) {
      failed_ = true;
      return -1;
    }
    return static_cast<int32_t>(n);
  }
  int32_t write(const void* buffer, int32_t size) override {
    if (!file_ || !buffer || size < 0) return size == 0 ? 0 : -1;
    size_t n = std::fwrite(buffer, 1, static_cast<size_t>(size), file_);
    transferred_ += static_cast<int64_t>(n);
    if (n < static_cast<size_t>(size)) failed_ = true;
    return static_cast<int32_t>(n);
  }
  int64_t tell() override { return seekable_ ? position() : transferred_; }
  bool isSeekable() override { return seekable_; }
  int64_t seek(int64_t position, int32_t mode) override {
    int whence = ryxtext_streams::whence(mode);
    if (!seekable_ || whence < 0 || !seekTo(position, whence)) return -1;
    return this->position();
  }

  // Closes the FILE now when the stream owns it (false when fclose reports
  // an error: a write the system refused at the end); afterwards reads and
  // writes fail. A FILE the stream does not own is only let go of.
  bool close() {
    std::FILE* file = file_;
    file_ = nullptr;
    seekable_ = false;
    return !file || !owns_ || std::fclose(file) == 0;
  }
  // Whether a read or write failed (not the end of the input).
  bool failed() const { return failed_ || (file_ && std::ferror(file_)); }
  std::FILE* file() const { return file_; }

 private:
  bool seekTo(int64_t offset, int whence) {
#if defined(_WIN32)
    return _fseeki64(file_, offset, whence) == 0;
#else
    if (static_cast<off_t>(offset) != offset) return false;  // a 32-bit off_t
    return fseeko(file_, static_cast<off_t>(offset), whence) == 0;
#endif
  }
  int64_t position() {
#if defined(_WIN32)
    return _ftelli64(file_);
#else
    return static_cast<int64_t>(ftello(file_));
#endif
  }

  std::FILE* file_;
  bool owns_;
  bool seekable_ = false;
  bool failed_ = false;
  int64_t transferred_ = 0;  // bytes read and written through the stream
};

// A stream over a file descriptor (a file, pipe, socket or terminal opened
// for blocking I/O). A read returns when the buffer is full or the input
// ends, calling the system as often as that takes (a pipe hands out what
// its writer has written so far), and retries after a signal; so does a
// write until everything is taken. It seeks when the descriptor can, with
// 64-bit offsets; otherwise as FileStream. With `owns` it closes the
// descriptor when it is deleted (or by close()).
// Thread safety: one thread at a time; the reference count is atomic.
class FileDescriptorStream final : public CallerObject<IStream> {
 public:
  explicit FileDescriptorStream(int fd, bool owns = false) : fd_(fd), owns_(owns) {
    seekable_ = fd_ >= 0 && seekTo(0, SEEK_CUR) >= 0;
  }
  // A new stream with one reference over `path` opened with open's `flags`
  // (O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC...; binary on Windows) and
  // `permissions` for a new file, which it closes; null when it cannot be
  // opened.
  static FileDescriptorStream* open(const char* path, int flags, int permissions = 0666) {
#if defined(_WIN32)
    int fd = ::_open(path, flags | _O_BINARY, permissions);
#else
    int fd = ::open(path, flags | O_CLOEXEC, permissions);
#endif
    if (fd < 0) return nullptr;
    FileDescriptorStream* stream = new (std::nothrow) FileDescriptorStream(fd, true);
    if (!stream) closeFd(fd);
    return stream;
  }
  ~FileDescriptorStream() override { close(); }

  int32_t read(void* buffer, int32_t size) override {
    if (fd_ < 0 || !buffer || size < 0) return size == 0 ? 0 : -1;
    int32_t got = 0;
    while (got < size) {
#if defined(_WIN32)
      int n = ::_read(fd_, static_cast<char*>(buffer) + got, static_cast<unsigned>(size - got));
#else
      ssize_t n = ::read(fd_, static_cast<char*>(buffer) + got, static_cast<size_t>(size - got));
#endif
      if (n > 0) {
        got += static_cast<int32_t>(n);
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        failed_ = true;
        if (got == 0) return -1;
        break;
      }
    }
    transferred_ += got;
    return got;
  }
  int32_t write(const void* buffer, int32_t size) override {
    if (fd_ < 0 || !buffer || size < 0) return size == 0 ? 0 : -1;
    int32_t put = 0;
    while (put < size) {
#if defined(_WIN32)
      int n = ::_write(fd_, static_cast<const char*>(buffer) + put, static_cast<unsigned>(size - put));
#else
      ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + put, static_cast<size_t>(size - put));
#endif
      if (n > 0) {
        put += static_cast<int32_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        failed_ = true;
        break;
      }
    }
    transferred_ += put;
    return put;
  }
  int64_t tell() override { return seekable_ ? seekTo(0, SEEK_CUR) : transferred_; }
  bool isSeekable() override { return seekable_; }
  int64_t seek(int64_t position, int32_t mode) override {
    int whence = ryxtext_streams::whence(mode);
    if (!seekable_ || whence < 0) return -1;
    return seekTo(position, whence);
  }

  // Closes the descriptor now when the stream owns it (false when close
  // reports an error); afterwards reads and writes fail. A descriptor the
  // stream does not own is only let go of.
  bool close() {
    int fd = fd_;
    fd_ = -1;
    seekable_ = false;
    return fd < 0 || !owns_ || closeFd(fd) == 0;
  }
  // Whether a read or write failed (not the end of the input).
  bool failed() const { return failed_; }
  int descriptor() const { return fd_; }

 private:
  // The new offset, or -1 leaving it unchanged.
  int64_t seekTo(int64_t offset, int whence) {
#if defined(_WIN32)
    return ::_lseeki64(fd_, offset, whence);
#else
    if (static_cast<off_t>(offset) != offset) return -1;  // a 32-bit off_t
    return static_cast<int64_t>(::lseek(fd_, static_cast<off_t>(offset), whence));
#endif
  }
  static int closeFd(int fd) {
#if defined(_WIN32)
    return ::_close(fd);
#else
    return ::close(fd);
#endif
  }

  int fd_;
  bool owns_;
  bool seekable_ = false;
  bool failed_ = false;
  int64_t transferred_ = 0;  // bytes read and written through the stream
};

#endif  // RYXTEXT_STREAMS_H_
