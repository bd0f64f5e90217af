// What the JSON and UBJSON tests share: a parse of bytes into an event log
// (support/attribute_recorder.h) and tables of cases over it.
#ifndef RYXTEXT_TESTS_JSON_JSON_TEST_SUPPORT_H_
#define RYXTEXT_TESTS_JSON_JSON_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <ryxtext/json.h>
#include <stdlib.h>

#include <string>

#include "support/attribute_recorder.h"
#include "support/memory_stream.h"

namespace json_test {

using Reader = tresult (*)(IStream*, IAttributeHandler*);

struct Parsed {
  tresult result;
  std::string log;
};

// Parses `bytes` with `reader`, the stream handing out at most `chunk`
// bytes per read (0: no limit).
inline Parsed parse(Reader reader, const std::string& bytes, int32_t chunk = 0) {
  testing_support::MemoryStream* stream = testing_support::MemoryStream::create(bytes);
  stream->setMaxChunk(chunk);
  auto* recorder = new testing_support::AttributeRecorder;
  Parsed parsed{reader(stream, recorder), recorder->log()};
  EXPECT_EQ(stream->references(), 1) << "the stream is released after the call";
  recorder->release();
  stream->release();
  return parsed;
}

struct Case {
  std::string bytes;
  tresult result;
  const char* log;
};

// Each case read in one piece and, when `chunks`, 1 and 3 bytes per read.
template <size_t N>
void runCases(Reader reader, const Case (&cases)[N], bool chunks) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    for (int32_t chunk : {0, 1, 3}) {
      if (chunk && !chunks) break;
      SCOPED_TRACE(testing::Message() << "chunk " << chunk);
      Parsed parsed = parse(reader, c.bytes, chunk);
      EXPECT_EQ(parsed.result, c.result);
      EXPECT_EQ(parsed.log, c.log);
    }
  }
}

// After a refused allocation: either the parse failed, and what it
// delivered is a prefix of the full run's calls (never a shortened text),
// or it did not need the block (the adapter's name cache is optional) and
// delivered everything. Returns whether it failed.
inline bool expectFailedCleanly(const Parsed& parsed, const Parsed& full) {
  if (parsed.result == kResultOk) {
    EXPECT_EQ(parsed.log, full.log);
    return false;
  }
  EXPECT_EQ(parsed.result, kResultFailed);
  EXPECT_EQ(full.log.compare(0, parsed.log.size(), parsed.log), 0) << "a shortened or altered call";
  if (!parsed.log.empty() && parsed.log.size() < full.log.size()) {
    EXPECT_EQ(full.log[parsed.log.size()], ' ') << "a shortened call";
  }
  return true;
}

// A caller's handler with a hostile queryInterface, forwarding every
// operation to a recorder: kAnswerAll answers every identifier with itself
// (which a handler may do: the readers never ask it anything), kAbort ends
// the process if it is ever asked.
class ProbingHandler final : public CallerObject<IAttributeHandler> {
 public:
  enum Mode { kAnswerAll, kAbort };
  explicit ProbingHandler(Mode mode) : mode_(mode), recorder_(new testing_support::AttributeRecorder) {}
  ~ProbingHandler() { recorder_->release(); }

  tresult queryInterface(const UID&, void** out) override {
    if (mode_ == kAbort) abort();
    *out = this;
    retain();
    return kResultOk;
  }
  bool startObject(const String& name) override { return recorder_->startObject(name); }
  bool endObject(const String& name) override { return recorder_->endObject(name); }
  bool startArray(const String& name) override { return recorder_->startArray(name); }
  bool endArray(const String& name) override { return recorder_->endArray(name); }
  bool setValueCString(const char* name, const Variant& value) override {
    return recorder_->setValueCString(name, value);
  }
  bool setValue(const String& name, const Variant& value) override { return recorder_->setValue(name, value); }

  const std::string& log() const { return recorder_->log(); }

 private:
  Mode mode_;
  testing_support::AttributeRecorder* recorder_;
};

// Parses `bytes` with `reader` into a ProbingHandler of each mode; each
// must receive what a plain recorder receives.
inline void expectNeverQueried(Reader reader, const std::string& bytes) {
  Parsed plain = parse(reader, bytes);
  for (ProbingHandler::Mode mode : {ProbingHandler::kAnswerAll, ProbingHandler::kAbort}) {
    SCOPED_TRACE(mode == ProbingHandler::kAbort ? "aborting queryInterface" : "queryInterface answering everything");
    testing_support::MemoryStream* stream = testing_support::MemoryStream::create(bytes);
    auto* handler = new ProbingHandler(mode);
    EXPECT_EQ(reader(stream, handler), plain.result);
    EXPECT_EQ(handler->log(), plain.log);
    handler->release();
    stream->release();
  }
}

// A caller's handler that notes each name and string value by what the
// string object says of itself: getLength and the units at getChars (so a
// zero unit inside shows), as "<length>:<UTF-8>" tokens.
class CountingHandler final : public CallerObject<IAttributeHandler> {
 public:
  bool startObject(const String& name) override { return note("{", name.get()); }
  bool endObject(const String& name) override { return note("}", name.get()); }
  bool startArray(const String& name) override { return note("[", name.get()); }
  bool endArray(const String& name) override { return note("]", name.get()); }
  bool setValueCString(const char*, const Variant&) override { return false; }
  bool setValue(const String& name, const Variant& value) override {
    note("", name.get());
    if (value.kind() == kVariantString) {
      log_ += "=";
      text(value.string);
    }
    return true;
  }
  const std::string& log() const { return log_; }

 private:
  bool note(const char* what, IString* string) {
    if (!log_.empty()) log_ += ' ';
    log_ += what;
    text(string);
    return true;
  }
  void text(IString* string) {
    int32_t length = string->getLength();
    StringChars chars{nullptr, 0};
    string->getChars(chars);
    log_ += std::to_string(length) + ":";
    if (length > 0) {
      log_ += testing_support::utf8Of(chars.chars, static_cast<size_t>(length));
      // What the other operations make of it agrees with the count.
      EXPECT_EQ(string->getCharAt(length - 1), chars.chars[length - 1]);
    }
    string->releaseChars(chars);
    EXPECT_EQ(string->getCharAt(length), 0);
    IString* copy = string->clone();
    EXPECT_EQ(copy->getLength(), length);
    copy->release();
  }
  std::string log_;
};

// A caller's handler that passes every call on to another handler (held
// by the caller).
class ForwardingHandler final : public CallerObject<IAttributeHandler> {
 public:
  explicit ForwardingHandler(IAttributeHandler* to) : to_(to) {}
  bool startObject(const String& name) override { return to_->startObject(name); }
  bool endObject(const String& name) override { return to_->endObject(name); }
  bool startArray(const String& name) override { return to_->startArray(name); }
  bool endArray(const String& name) override { return to_->endArray(name); }
  bool setValueCString(const char* name, const Variant& value) override { return to_->setValueCString(name, value); }
  bool setValue(const String& name, const Variant& value) override { return to_->setValue(name, value); }

 private:
  IAttributeHandler* to_;
};

// A read into the library's JSON writer, and what the writer reports of it.
struct Outcome {
  tresult result;
  int32_t reason;
  int64_t offset;
  int64_t end;
};
inline Outcome readInto(Reader reader, const std::string& bytes) {
  testing_support::MemoryStream* in = testing_support::MemoryStream::create(bytes);
  testing_support::MemoryStream* out = testing_support::MemoryStream::create();
  IAttributeHandler* writer = JsonStringify(out, kJsonCompact);
  IJsonWriterOptions* options = nullptr;
  EXPECT_EQ(writer->queryInterface(IJsonWriterOptions::iid, reinterpret_cast<void**>(&options)), kResultOk);
  Outcome outcome{kResultFailed, -1, -1, -1};
  if (options) {
    EXPECT_EQ(options->getReadResult(nullptr, nullptr), kJsonReadOk) << "nothing read yet";
    outcome.result = reader(in, writer);
    outcome.reason = options->getReadResult(&outcome.offset, &outcome.end);
    options->release();
  }
  writer->release();
  in->release();
  out->release();
  return outcome;
}

// Cases of readInto: the reason and offset of each.
struct ReasonCase {
  std::string bytes;
  tresult result;
  int32_t reason;
  int64_t offset;
  int64_t end;  // -1 after a failure
};
template <size_t N>
void runReasonCases(Reader reader, const ReasonCase (&cases)[N]) {
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    Outcome outcome = readInto(reader, c.bytes);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_EQ(outcome.offset, c.offset);
    EXPECT_EQ(outcome.end, c.end);
  }
}

inline Variant intValue(int64_t value) {
  Variant variant;
  variant.type = kVariantInt;
  variant.intValue = value;
  return variant;
}

inline Variant floatValue(double value) {
  Variant variant;
  variant.type = kVariantFloat;
  variant.floatValue = value;
  return variant;
}

// The empty name.
inline const String& none() {
  static const String empty;
  return empty;
}

// `depth` arrays, each holding the next.
inline std::string nestedArrays(int depth, const char* open = "[", const char* close = "]") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

}  // namespace json_test

#endif  // RYXTEXT_TESTS_JSON_JSON_TEST_SUPPORT_H_
