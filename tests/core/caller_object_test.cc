// CallerObject, as a caller outside the library uses it: public headers
// only, built as C++17.
#include <gtest/gtest.h>
#include <ryxtext/ryxtext.h>

namespace {

// Counts Stream destructions for both tests; each sets it back to zero first, so neither depends
// on what ran before.
int deleted = 0;

class Stream final : public CallerObject<IMemoryStream> {
 public:
  ~Stream() override { ++deleted; }
  int32_t read(void*, int32_t) override { return 0; }
  int32_t write(const void*, int32_t size) override { return size; }
  int64_t tell() override { return 0; }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }
  void* getBuffer() override { return nullptr; }
  int32_t getBufferSize() override { return 0; }
};

TEST(CallerObjectTest, AnswersTheListedInterfacesTheirBasesAndUnknown) {
  deleted = 0;
  Stream* stream = new Stream;
  IMemoryStream* memory = stream;
  static const struct {
    const UID* iid;
    // The address each query must give: the matching base of the same object, compared as a raw
    // pointer.
    void* expected;
  } cases[] = {
      {&IUnknown::iid, static_cast<IUnknown*>(memory)},
      {&IStream::iid, static_cast<IStream*>(memory)},
      {&IMemoryStream::iid, memory},
  };
  for (const auto& c : cases) {
    void* out = nullptr;
    ASSERT_EQ(memory->queryInterface(*c.iid, &out), kResultOk);
    EXPECT_EQ(out, c.expected);
    // The query raised the count from 1 to 2, so this release returns 1 and the next case starts
    // from one reference again.
    EXPECT_EQ(static_cast<IUnknown*>(out)->release(), 1u) << "the query added one reference";
  }
  // A non-null start value shows that a refused query itself writes null to the output.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(memory->queryInterface(ITransformStream::iid, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(memory->queryInterface(IStream::iid, nullptr), kInvalidArgument);

  EXPECT_EQ(memory->retain(), 2u);
  EXPECT_EQ(memory->release(), 1u);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(memory->release(), 0u);
  EXPECT_EQ(deleted, 1) << "the last release deletes it";
}

TEST(CallerObjectTest, TheLibraryKeepsAndDropsItsOwnReferences) {
  deleted = 0;
  Stream* stream = new Stream;
  ITextStreamer* streamer = CreateTextStreamer(stream, kEncodingUtf8, kLineFormatLF, 0);
  ASSERT_NE(streamer, nullptr);
  // The creator and the streamer each hold one reference, so giving up the creator's leaves 1 and
  // the stream lives on until the streamer goes.
  EXPECT_EQ(stream->release(), 1u) << "the streamer holds the stream";
  EXPECT_EQ(deleted, 0);
  streamer->release();
  EXPECT_EQ(deleted, 1);
}

}  // namespace
