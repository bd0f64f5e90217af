// The caller-side streams of ryxtext/streams.h, as a caller builds them:
// public headers only, C++17, linked with the shared library.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ryxtext/ryxtext.h>
#include <ryxtext/streams.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

std::string readAll(IStream* stream, int32_t block) {
  std::string out;
  std::string buffer(static_cast<size_t>(block), '\0');
  int32_t got;
  while ((got = stream->read(buffer.data(), block)) > 0) out.append(buffer.data(), static_cast<size_t>(got));
  return out;
}

// The seek rules every seekable stream here shares, on ten bytes
// "0123456789" standing at position 4: the new position, or -1 with the
// position unchanged.
void checkSeeks(IStream* stream, bool beyondEndAllowed) {
  static const struct {
    int64_t offset;
    int32_t mode;
    int64_t expected;  // -1: refused
  } cases[] = {
      {0, kSeekFromStart, 0},
      {7, kSeekFromStart, 7},
      {10, kSeekFromStart, 10},
      {-1, kSeekFromStart, -1},
      {2, kSeekFromCurrent, 6},
      {-4, kSeekFromCurrent, 0},
      {-5, kSeekFromCurrent, -1},
      {0, kSeekFromEnd, 10},
      {-3, kSeekFromEnd, 7},
      {-11, kSeekFromEnd, -1},
      {1, 3, -1},
      {1, -1, -1},
      {INT64_MAX, kSeekFromCurrent, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "seek(" << c.offset << ", " << c.mode << ")");
    ASSERT_EQ(stream->seek(4, kSeekFromStart), 4);
    EXPECT_EQ(stream->seek(c.offset, c.mode), c.expected);
    EXPECT_EQ(stream->tell(), c.expected < 0 ? 4 : c.expected);
    if (c.expected >= 0 && c.expected < 10) {
      char byte = 0;
      EXPECT_EQ(stream->read(&byte, 1), 1);
      EXPECT_EQ(byte, '0' + c.expected);
    }
  }
  ASSERT_EQ(stream->seek(4, kSeekFromStart), 4);
  EXPECT_EQ(stream->seek(11, kSeekFromStart), beyondEndAllowed ? 11 : -1);
  if (!beyondEndAllowed) {
    EXPECT_EQ(stream->seek(0, kSeekFromEnd), 10);
  }
  char byte;
  EXPECT_EQ(stream->read(&byte, 1), 0) << "nothing to read at or past the end";
}

TEST(MemoryStreamsTest, ReadInPiecesToTheEndAndStayThere) {
  const std::string bytes = "0123456789";
  OwnedMemoryStream owned(bytes);
  MemoryViewStream view(bytes);
  for (IStream* stream : {static_cast<IStream*>(&owned), static_cast<IStream*>(&view)}) {
    char buffer[8] = {};
    EXPECT_EQ(stream->read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(stream->read(buffer, 8), 6) << "a short read at the end";
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(stream->read(buffer, 8), 0);
    EXPECT_EQ(stream->read(buffer, 8), 0) << "the end stays the end";
    EXPECT_EQ(stream->read(buffer, 0), 0);
    EXPECT_EQ(stream->read(buffer, -1), -1);
    EXPECT_EQ(stream->read(nullptr, 1), -1);
    EXPECT_EQ(stream->tell(), 10);
    EXPECT_TRUE(stream->isSeekable());
    checkSeeks(stream, false);
  }
}

TEST(MemoryStreamsTest, OwnedWritesOverwriteThenExtendAndAnswerIMemoryStream) {
  OwnedMemoryStream stream;
  EXPECT_EQ(stream.data(), nullptr);
  EXPECT_EQ(stream.write("hello world", 11), 11);
  EXPECT_EQ(stream.seek(6, kSeekFromStart), 6);
  EXPECT_EQ(stream.write("there, all", 10), 10);
  EXPECT_EQ(stream.text(), "hello there, all");
  EXPECT_EQ(stream.tell(), 16);
  EXPECT_EQ(stream.seek(-3, kSeekFromEnd), 13);
  EXPECT_EQ(readAll(&stream, 2), "all");
  EXPECT_EQ(stream.write(nullptr, 1), -1);
  EXPECT_EQ(stream.write("x", 0), 0);

  void* memory = nullptr;
  ASSERT_EQ(stream.queryInterface(IMemoryStream::iid, &memory), kResultOk);
  EXPECT_EQ(static_cast<IMemoryStream*>(memory)->getBufferSize(), 16);
  EXPECT_EQ(std::string(static_cast<const char*>(static_cast<IMemoryStream*>(memory)->getBuffer()), 16),
            "hello there, all");
  static_cast<IMemoryStream*>(memory)->release();

  // Growth across many writes keeps every byte where it was written.
  std::string expected;
  OwnedMemoryStream big;
  for (int i = 0; i < 100000; ++i) {
    std::string piece = std::to_string(i) + ",";
    ASSERT_EQ(big.write(piece.data(), static_cast<int32_t>(piece.size())), static_cast<int32_t>(piece.size()));
    expected += piece;
  }
  EXPECT_EQ(big.text(), expected);
  EXPECT_EQ(big.seek(0, kSeekFromStart), 0);
  EXPECT_EQ(readAll(&big, 4093), expected);
}

TEST(MemoryStreamsTest, AViewTakesNoWritesAndCopiesNothing) {
  const char bytes[] = "abc";
  MemoryViewStream view(bytes, 3);
  EXPECT_EQ(view.write("z", 1), 0);
  EXPECT_EQ(view.getBuffer(), bytes) << "the caller's own bytes";
  EXPECT_EQ(view.getBufferSize(), 3);
  MemoryViewStream empty(nullptr, 5);
  char byte;
  EXPECT_EQ(empty.read(&byte, 1), 0) << "no bytes behind a null pointer";
  EXPECT_EQ(empty.getBufferSize(), 0);
}

// A view of more bytes than getBufferSize can count reads and seeks with
// 64-bit positions and does not claim IMemoryStream (a library copy of it
// would lose bytes). The bytes are a reserved, never-touched mapping.
TEST(MemoryStreamsTest, AViewBeyondTwoGibibytesSeeksButIsNoMemoryStream) {
  const size_t size = size_t{3} << 30;
  void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pages == MAP_FAILED) GTEST_SKIP() << "no 3 GiB of address space to map";
  {
    MemoryViewStream view(pages, size);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(view.queryInterface(IMemoryStream::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(view.queryInterface(IStream::iid, &out), kResultOk);
    static_cast<IStream*>(out)->release();
    EXPECT_EQ(view.getBufferSize(), -1);
    EXPECT_EQ(view.seek(-2, kSeekFromEnd), static_cast<int64_t>(size) - 2);
    char buffer[4] = {1, 1, 1, 1};
    EXPECT_EQ(view.read(buffer, 4), 2);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(view.tell(), static_cast<int64_t>(size));
    OwnedMemoryStream copy(pages, size);
    EXPECT_EQ(copy.size(), 0u) << "more than an owned stream can count: not copied, not cut";
  }
  munmap(pages, size);
}

// The library through these streams: a JSON document read from a view and
// written into an owned stream, then a MO catalog, which the translation
// table reads by seeking, through each file stream.
TEST(StreamsWithTheLibraryTest, JsonFromAViewIntoAnOwnedStream) {
  MemoryViewStream in(std::string_view(R"({"a": [1, true, "x"]})"));
  OwnedMemoryStream out;
  IAttributeHandler* writer = JsonStringify(&out, kJsonCompact);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(JsonParse(&in, writer), kResultOk);
  writer->release();
  EXPECT_EQ(out.text(), R"({"a": [1,true,"x"]})");
}

// The null stream takes what a writer writes, keeps nothing and counts it.
TEST(StreamsWithTheLibraryTest, ANullStreamTakesAWritersOutput) {
  const std::string_view document = R"({"a": [1, true, "x"]})";
  MemoryViewStream in(document);
  NullStream sink;
  IAttributeHandler* writer = JsonStringify(&sink, kJsonCompact);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(JsonParse(&in, writer), kResultOk);
  writer->release();  // writes what it holds
  EXPECT_EQ(sink.tell(), static_cast<int64_t>(std::string_view(R"({"a": [1,true,"x"]})").size()));

  NullStream null;
  char buffer[4] = {'p', 'p', 'p', 'p'};
  EXPECT_EQ(null.write("abc", 3), 3);
  EXPECT_EQ(null.write(buffer, 0), 0);
  EXPECT_EQ(null.write(nullptr, 2), -1);
  EXPECT_EQ(null.write(buffer, -1), -1);
  EXPECT_EQ(null.tell(), 3);
  EXPECT_EQ(null.read(buffer, 4), 0) << "always at the end";
  EXPECT_EQ(std::string(buffer, 4), "pppp") << "nothing placed";
  EXPECT_EQ(null.read(nullptr, 4), -1);
  EXPECT_EQ(null.read(buffer, -1), -1);
  EXPECT_FALSE(null.isSeekable());
  EXPECT_EQ(null.seek(0, kSeekFromStart), -1);
  void* memory = &null;
  EXPECT_EQ(null.queryInterface(IMemoryStream::iid, &memory), kNoInterface);
  EXPECT_EQ(memory, nullptr);
}

// A little-endian MO catalog with one entry: "hello" -> "hallo".
std::string moCatalog() {
  std::string mo;
  auto word = [&mo](uint32_t value) {
    for (int i = 0; i < 4; ++i) mo += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  // magic, revision, entries, sources at 28, translations at 36, no hash table
  for (uint32_t value : {0x950412DEu, 0u, 1u, 28u, 36u, 0u, 44u}) word(value);
  for (uint32_t value : {5u, 44u, 5u, 50u}) word(value);  // "hello" at 44, "hallo" at 50
  mo += std::string("hello\0hallo\0", 12);
  return mo;
}

class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& bytes) {
    fd_ = mkstemp(path_);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd_);
  }
  ~TemporaryFile() { std::remove(path_); }
  const char* path() const { return path_; }

 private:
  char path_[32] = "/tmp/ryxtext-streams-XXXXXX";
  int fd_ = -1;
};

std::string translateHello(IStream* catalog) {
  ITranslationTable* table = CreateTranslationTable();
  if (!table) return "no table";
  tresult loaded = table->load(catalog, nullptr);
  String out;
  CString context(""), key("hello");
  table->translateCString(&out, &context, &key);
  table->release();
  std::string text;
  for (const char16_t* p = out.text(); p && *p; ++p) text += static_cast<char>(*p);
  return loaded == kResultOk ? text : "load failed";
}

TEST(StreamsWithTheLibraryTest, ACatalogThroughEachFileStream) {
  TemporaryFile file(moCatalog());
  FileStream* stdioFile = FileStream::open(file.path(), "rb");
  ASSERT_NE(stdioFile, nullptr);
  EXPECT_EQ(translateHello(stdioFile), "hallo");
  stdioFile->release();
  FileDescriptorStream* descriptor = FileDescriptorStream::open(file.path(), O_RDONLY);
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(translateHello(descriptor), "hallo");
  descriptor->release();
  const std::string bytes = moCatalog();
  MemoryViewStream view(bytes);
  EXPECT_EQ(translateHello(&view), "hallo");
}

TEST(FileStreamsTest, SeekReadAndWriteARegularFile) {
  TemporaryFile file("0123456789");
  FileStream* stdioFile = FileStream::open(file.path(), "r+b");
  FileDescriptorStream* descriptor = FileDescriptorStream::open(file.path(), O_RDWR);
  ASSERT_NE(stdioFile, nullptr);
  ASSERT_NE(descriptor, nullptr);
  for (IStream* stream : {static_cast<IStream*>(stdioFile), static_cast<IStream*>(descriptor)}) {
    EXPECT_TRUE(stream->isSeekable());
    char buffer[16];
    EXPECT_EQ(stream->read(buffer, 16), 10) << "a short read at the end of the file";
    EXPECT_EQ(stream->read(buffer, 16), 0);
    checkSeeks(stream, true);
  }
  // Writing in the middle, then reading it back through the other stream.
  EXPECT_EQ(stdioFile->seek(2, kSeekFromStart), 2);
  EXPECT_EQ(stdioFile->write("ab", 2), 2);
  EXPECT_TRUE(stdioFile->close());
  EXPECT_EQ(descriptor->seek(0, kSeekFromStart), 0);
  EXPECT_EQ(readAll(descriptor, 3), "01ab456789");
  stdioFile->release();
  descriptor->release();
}

// Positions past 4 GiB on a sparse file: nothing is cut to 32 bits.
TEST(FileStreamsTest, LargeFileOffsets) {
  const int64_t far = (int64_t{5} << 30) + 3;
  TemporaryFile file("");
  FileStream* stdioFile = FileStream::open(file.path(), "r+b");
  FileDescriptorStream* descriptor = FileDescriptorStream::open(file.path(), O_RDWR);
  ASSERT_NE(stdioFile, nullptr);
  ASSERT_NE(descriptor, nullptr);
  ASSERT_EQ(stdioFile->seek(far, kSeekFromStart), far);
  if (stdioFile->write("tail", 4) != 4 || !stdioFile->close()) {
    stdioFile->release();
    descriptor->release();
    GTEST_SKIP() << "the temporary folder takes no sparse file of 5 GiB";
  }
  stdioFile->release();
  EXPECT_EQ(descriptor->seek(0, kSeekFromEnd), far + 4);
  EXPECT_EQ(descriptor->seek(-4, kSeekFromCurrent), far);
  EXPECT_EQ(descriptor->tell(), far);
  EXPECT_EQ(readAll(descriptor, 64), "tail");
  descriptor->release();

  FileStream* again = FileStream::open(file.path(), "rb");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->seek(-6, kSeekFromEnd), far - 2);
  char buffer[6];
  EXPECT_EQ(again->read(buffer, 6), 6);
  EXPECT_EQ(std::string(buffer, 6), std::string("\0\0tail", 6));
  again->release();
}

// A pipe: not seekable, tell counts the bytes, and a read waits for the
// whole request rather than returning the writer's first piece (a reader
// that needs exact counts would take that as the end).
TEST(FileStreamsTest, APipeIsReadWholeAndCannotSeek) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  FileDescriptorStream reader(ends[0], true);
  EXPECT_FALSE(reader.isSeekable());
  EXPECT_EQ(reader.seek(0, kSeekFromStart), -1);
  std::thread writer([fd = ends[1]] {
    FileDescriptorStream out(fd, true);
    std::string piece(100, 'p');
    for (int i = 0; i < 50; ++i) {
      out.write(piece.data(), 100);
      std::this_thread::yield();
    }
    out.write(std::string(100000, 'q').data(), 100000);  // more than the pipe holds
  });
  std::string buffer(5000, '\0');
  EXPECT_EQ(reader.read(buffer.data(), 5000), 5000);
  EXPECT_EQ(buffer, std::string(5000, 'p'));
  EXPECT_EQ(readAll(&reader, 4096), std::string(100000, 'q'));
  writer.join();
  EXPECT_EQ(reader.tell(), 105000);
  EXPECT_FALSE(reader.failed());

  ASSERT_EQ(pipe(ends), 0);
  std::FILE* in = fdopen(ends[0], "rb");
  ASSERT_NE(in, nullptr);
  FileStream stdioPipe(in, true);
  EXPECT_FALSE(stdioPipe.isSeekable());
  EXPECT_EQ(::write(ends[1], "abc", 3), 3);
  ::close(ends[1]);
  EXPECT_EQ(readAll(&stdioPipe, 2), "abc");
  EXPECT_EQ(stdioPipe.tell(), 3);
  EXPECT_EQ(stdioPipe.seek(0, kSeekFromStart), -1);
}

TEST(FileStreamsTest, FailuresAreResultsNotTheEnd) {
  EXPECT_EQ(FileStream::open("/nonexistent-folder/file", "rb"), nullptr);
  EXPECT_EQ(FileDescriptorStream::open("/nonexistent-folder/file", O_RDONLY), nullptr);

  // A folder opens but cannot be read: -1 and failed(), not the end.
  FileStream* folder = FileStream::open("/", "rb");
  ASSERT_NE(folder, nullptr);
  char buffer[8];
  EXPECT_EQ(folder->read(buffer, 8), -1);
  EXPECT_TRUE(folder->failed());
  folder->release();
  FileDescriptorStream* folderFd = FileDescriptorStream::open("/", O_RDONLY);
  ASSERT_NE(folderFd, nullptr);
  EXPECT_EQ(folderFd->read(buffer, 8), -1);
  EXPECT_TRUE(folderFd->failed());
  folderFd->release();

  // Writing a file opened for reading takes nothing.
  TemporaryFile file("abc");
  FileStream* readOnly = FileStream::open(file.path(), "rb");
  FileDescriptorStream* readOnlyFd = FileDescriptorStream::open(file.path(), O_RDONLY);
  ASSERT_NE(readOnly, nullptr);
  ASSERT_NE(readOnlyFd, nullptr);
  EXPECT_EQ(readOnly->write("x", 1), 0);
  EXPECT_TRUE(readOnly->failed());
  EXPECT_EQ(readOnlyFd->write("x", 1), 0);
  EXPECT_TRUE(readOnlyFd->failed());
  readOnly->release();
  readOnlyFd->release();

  // A closed or never-opened descriptor.
  FileDescriptorStream none(-1);
  EXPECT_FALSE(none.isSeekable());
  EXPECT_EQ(none.read(buffer, 8), -1);
  EXPECT_EQ(none.write("x", 1), -1);
  FileStream closed(nullptr);
  EXPECT_EQ(closed.read(buffer, 8), -1);
  EXPECT_EQ(closed.write("x", 1), -1);
}

TEST(FileStreamsTest, OwnershipDecidesWhoCloses) {
  int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  { FileDescriptorStream borrowed(fd); }
  EXPECT_NE(fcntl(fd, F_GETFD), -1) << "a borrowed descriptor stays open";
  FileDescriptorStream* owner = new FileDescriptorStream(fd, true);
  owner->release();
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the last release closed it";
}

}  // namespace
