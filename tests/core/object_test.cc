/*
 * Tests the base of reference-counted objects through small classes that implement one or two
 * interfaces. An object starts with one reference, owned by its creator; retain and release return
 * the new count, and the release that reaches zero runs the destructor. Sample's constructor and
 * destructor keep a shared count of live objects, by which tests see when destruction happens, so
 * a test must give back its references before the next one starts. The other tests cover interface
 * queries, the RefPtr helpers that hold references, and counting from several threads.
 */
#include "core/object.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/ref_ptr.h"

namespace ryx {
namespace {

struct IFirst : IUnknown {
  virtual int32_t first() = 0;
  static constexpr UID iid = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
};
// The identifier differs from IFirst's only in its last byte, 0x56 against 0x55, so a query that
// compared fewer bytes would answer with the wrong interface.
struct ISecond : IUnknown {
  virtual int32_t second() = 0;
  static constexpr UID iid = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x56}};
};

// A plain int is enough even for the threaded test: only construction and the last release change
// it, and both happen on the main thread.
int liveObjects = 0;

// Holds a reference back to itself while it is destroyed, as members that
// point back to their owner do.
class Sample final : public ObjectImpl<IFirst, ISecond> {
 public:
  // The nothrow form gives null when memory runs out, instead of throwing.
  static Sample* create() { return new (std::nothrow) Sample; }
  int32_t first() override { return 1; }
  int32_t second() override { return 2; }
  uint32_t countDuringDestruction = 0;
  // Points to a variable outside the object, because the object's own fields cannot be read after
  // its last release. Null means no report is wanted.
  uint32_t* destructionReport = nullptr;

 private:
  Sample() { ++liveObjects; }
  ~Sample() override {
    // A retain/release pair during destruction must not destroy again.
    uint32_t during = retain();
    // Takes the count from 32768 back to 32767, not to zero, so the destructor is not entered a
    // second time.
    release();
    if (destructionReport) *destructionReport = during;
    --liveObjects;
  }
};

TEST(ObjectTest, LayoutPutsInterfacePointersAfterTheBasePart) {
  Sample* object = Sample::create();
  // The cast goes through Object first: Sample has several IUnknown bases, one per interface and
  // one in Object, so a direct cast would be ambiguous.
  auto base = reinterpret_cast<uintptr_t>(static_cast<IUnknown*>(static_cast<Object*>(object)));
  // Own table pointer, then the 32-bit count padded to 8 bytes, then one
  // pointer per interface in declaration order.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(static_cast<IFirst*>(object)), base + 16);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(static_cast<ISecond*>(object)), base + 24);
  object->release();
}

TEST(ObjectTest, RetainAndReleaseCountAndDestroy) {
  ASSERT_EQ(liveObjects, 0);
  Sample* object = Sample::create();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(liveObjects, 1);
  EXPECT_EQ(object->retain(), 2u);
  EXPECT_EQ(object->release(), 1u);
  EXPECT_EQ(liveObjects, 1);
  uint32_t during = 0;
  object->destructionReport = &during;
  EXPECT_EQ(object->release(), 0u);
  EXPECT_EQ(liveObjects, 0);
  EXPECT_EQ(during, 32768u) << "the count is parked at 32767 while destroying";
}

TEST(ObjectTest, QueryInterfaceAnswersEachInterfaceAndUnknown) {
  Sample* object = Sample::create();
  IFirst* first = object;

  void* out = reinterpret_cast<void*>(1);
  ASSERT_EQ(first->queryInterface(ISecond::iid, &out), kResultOk);
  ASSERT_EQ(out, static_cast<ISecond*>(object));
  EXPECT_EQ(static_cast<ISecond*>(out)->second(), 2);
  // The creator's reference, the query's and this one make 3; the two releases that follow leave
  // the creator's alone.
  EXPECT_EQ(object->retain(), 3u) << "queryInterface added one reference";
  object->release();
  static_cast<ISecond*>(out)->release();

  // IUnknown yields the base part, not the interface it was asked on.
  out = nullptr;
  ASSERT_EQ(static_cast<ISecond*>(object)->queryInterface(IUnknown::iid, &out), kResultOk);
  EXPECT_EQ(out, static_cast<IUnknown*>(static_cast<Object*>(object)));
  EXPECT_NE(out, static_cast<void*>(first));
  // The base part and the interfaces share one count, so releasing through this pointer gives back
  // the reference the query added.
  EXPECT_EQ(static_cast<IUnknown*>(out)->release(), 1u);

  out = reinterpret_cast<void*>(1);
  const UID unknown = {0xDEADBEEF, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(first->queryInterface(unknown, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(first->release(), 0u);
}

TEST(ObjectTest, UidEqualityComparesAllSixteenBytes) {
  UID a = IFirst::iid, b = IFirst::iid;
  EXPECT_TRUE(a == b);
  for (int byte = 0; byte < 16; ++byte) {
    UID c = a;
    // Flips the top bit of one byte in a fresh copy, so that byte is the only difference; byte 0
    // goes from 0x11 to 0x91.
    reinterpret_cast<uint8_t*>(&c)[byte] ^= 0x80;
    EXPECT_FALSE(a == c) << "byte " << byte;
  }
}

TEST(ObjectTest, RefPtrRetainsCopiesAndReleasesOnce) {
  {
    // adopt takes over the creator's reference without adding one, so the copy makes 2 and the
    // explicit retain 3.
    RefPtr<Sample> owner = RefPtr<Sample>::adopt(Sample::create());
    RefPtr<Sample> copy = owner;
    EXPECT_EQ(owner->retain(), 3u);
    owner->release();
    // A move hands the reference on without changing the count and leaves its source empty.
    RefPtr<Sample> moved = std::move(copy);
    EXPECT_FALSE(copy);
    // detach gives the reference to raw, which must then release it by hand. That leaves 1, held
    // by owner, whose end at the closing brace destroys the object.
    Sample* raw = moved.detach();
    EXPECT_EQ(raw->release(), 1u);
  }
  EXPECT_EQ(liveObjects, 0);
}

TEST(ObjectTest, QueryRefHoldsTheAnswerOrIsNull) {
  Sample* object = Sample::create();
  {
    RefPtr<ISecond> second = queryRef<ISecond>(static_cast<IFirst*>(object));
    ASSERT_TRUE(second);
    EXPECT_EQ(second.get(), static_cast<ISecond*>(object));
    EXPECT_EQ(object->retain(), 3u) << "the query's reference is held, not added to";
    object->release();
    EXPECT_FALSE(queryRef<IStream>(static_cast<IFirst*>(object))) << "not answered";
    // A null source gives an empty RefPtr; the query is not made through it.
    EXPECT_FALSE(queryRef<ISecond>(static_cast<IFirst*>(nullptr)));
  }
  EXPECT_EQ(object->release(), 0u) << "the held answer was released once";
}

// A class of an interface that extends another answers both at one pointer
// (the InterfaceExtends trait), as the writing transform stream does.
class Extended final : public ObjectImpl<ITransformStream> {
 public:
  static Extended* create() { return new (std::nothrow) Extended; }
  int32_t read(void*, int32_t) override { return -1; }
  int32_t write(const void*, int32_t) override { return -1; }
  int64_t tell() override { return 0; }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }
  tresult setTargetStream(IStream*) override { return kNotImplemented; }
  tresult flush() override { return kResultOk; }

 private:
  Extended() = default;
  ~Extended() override = default;
};

TEST(ObjectTest, AnswersTheExtendedInterfaceAtTheSamePointer) {
  Extended* object = Extended::create();
  ITransformStream* transform = object;
  for (const UID* iid : {&IStream::iid, &ITransformStream::iid}) {
    void* out = nullptr;
    ASSERT_EQ(transform->queryInterface(*iid, &out), kResultOk);
    EXPECT_EQ(out, static_cast<void*>(transform));
    EXPECT_EQ(static_cast<IUnknown*>(out)->release(), 1u);
  }
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(transform->queryInterface(IMemoryStream::iid, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(transform->release(), 0u);
}

TEST(ObjectTest, ReferencesFromManyThreadsDestroyOnce) {
  Sample* object = Sample::create();
  constexpr int kThreads = 8, kRounds = 20000;
  // Every thread's reference is taken before the first thread starts, so the count is 9 and cannot
  // reach zero while any of them still runs.
  for (int i = 0; i < kThreads; ++i) object->retain();
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([object] {
      // The 8 threads make 160000 pairs in all; an update lost between them would leave a wrong
      // count for the final release.
      for (int r = 0; r < kRounds; ++r) {
        object->retain();
        object->release();
      }
      object->release();  // this thread's own reference
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(liveObjects, 1);
  EXPECT_EQ(object->release(), 0u);
  EXPECT_EQ(liveObjects, 0);
}

}  // namespace
}  // namespace ryx
