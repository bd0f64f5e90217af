// WriterHandler: the IAttributeHandler that JsonStringify and UBJsonWrite
// hand out. It converts each name and string to UTF-8 and each Variant to a
// typed call on the writer it embeds (the JSON text writer or the UBJSON
// binary writer), and holds the caller's stream for the writer's life.
#ifndef RYXTEXT_JSON_WRITER_HANDLER_H_
#define RYXTEXT_JSON_WRITER_HANDLER_H_

#include <ryxtext/json.h>

#include <atomic>

#include "core/object.h"
#include "core/ref_ptr.h"
#include "json/attribute_handler.h"
#include "json/byte_builder.h"
#include "json/read_result.h"
#include "strings/unicode_string.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ryx {

// UTF-16 units the caller owns and their count (no NUL needed): the names
// and texts of string objects, for a writer that takes them in place.
// Thread safety: a plain value.
struct Utf16View {
  const char16_t* units;
  int32_t count;
  int32_t room;  // units that may be read from units on: count, or more (a string's whole block)
};

// Every operation returns the writer's answer: false when the item was not
// written (the stream refused a write, now or earlier; memory refused for
// the UTF-8 form or a deeper level).
//
// A reader recognises a handler of this class by the address of its table
// of operations, which only objects this library made carry, and then calls
// the embedded writer directly: the caller's object is never asked anything
// (a caller's queryInterface may answer every identifier, or abort).
// Thread safety: one thread drives it; the reference count is atomic.
class WriterHandler : public ObjectImpl<IAttributeHandler, IJsonWriterOptions> {
 public:
  // The writer behind `handler` when it is one of this library's writer
  // handlers, borrowed (valid while the handler lives; it takes UTF-8 that
  // is well-formed); null for any other object. Reads the object's table
  // pointer, calls nothing.
  static AttributeHandler* ownWriter(IAttributeHandler* handler) {
    WriterHandler* own = ownHandler(handler);
    return own ? own->writer_ : nullptr;
  }
  // The handler itself when it is one of the library's writer handlers,
  // else null; as ownWriter.
  static WriterHandler* ownHandler(IAttributeHandler* handler) {
    const void* table = *reinterpret_cast<const void* const*>(handler);
    for (const std::atomic<const void*>& own : ownTables_) {
      if (table == own.load(std::memory_order_relaxed)) return static_cast<WriterHandler*>(handler);
    }
    return nullptr;
  }

  // What the last read into this handler found (set by the readers).
  void setReadResult(const ReadResult& result) { read_ = result; }
  int32_t getReadResult(int64_t* offset, int64_t* end) override {
    if (offset) *offset = read_.offset;
    if (end) *end = read_.end;
    return read_.reason;
  }

  bool startObject(const String& name) override;
  bool endObject(const String& name) override;
  bool startArray(const String& name) override;
  bool endArray(const String& name) override;
  bool setValueCString(const char* name, const Variant& value) override;
  bool setValue(const String& name, const Variant& value) override;

 protected:
  // Retains `stream` (not null); the derived class sets the writer.
  explicit WriterHandler(IStream* stream) : stream_(stream) {}
  ~WriterHandler() override = default;

  IStream* stream() const { return stream_.get(); }

  // The units of a string object as it counts them (getLength; a text
  // holding U+0000 whole), read with getChars and given back with
  // releaseChars when this goes; none for a null or empty string, or when
  // getChars hands no units. The library's own plain string object (its
  // table of operations is `plainTable`, see plainStringTable) is read
  // directly, as those operations read it: its units up to the first NUL.
  // Thread safety: one call of one handler.
  class Units {
   public:
    Units(IString* string, const void* plainTable) {
      if (!string) return;
      if (*reinterpret_cast<const void* const*>(string) == plainTable) {
        const PlatformUnicodeString* own = static_cast<const PlatformUnicodeString*>(string);
        chars_.chars = own->chars();
        room_ = chars_.chars ? own->capacity() / 2 : 0;
        count_ = chars_.chars ? unitsBeforeNul(chars_.chars, room_) : 0;
        return;
      }
      if ((count_ = string->getLength()) > 0) {
        string->getChars(chars_);
        string_ = string;
        if (!chars_.chars) count_ = 0;
      } else {
        count_ = 0;
      }
    }
    ~Units() {
      if (string_) string_->releaseChars(chars_);
    }
    Units(const Units&) = delete;
    Units& operator=(const Units&) = delete;

    const char16_t* units() const { return chars_.chars; }
    int32_t count() const { return count_; }
    // The units that may be read: count(), or the plain string's block.
    int32_t room() const { return room_ > count_ ? room_ : count_; }
    Utf16View view() const { return {chars_.chars, count_, room()}; }

   private:
    // The units before the first NUL among `room` (which holds one).
    static int32_t unitsBeforeNul(const char16_t* units, int32_t room) {
      int32_t i = 0;
#if defined(__SSE2__)
      for (; i + 8 <= room; i += 8) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, _mm_setzero_si128())));
        if (zeros) return i + (__builtin_ctz(zeros) >> 1);
      }
#endif
      while (units[i]) ++i;
      return i;
    }

    IString* string_ = nullptr;  // to give the units back to, or null
    StringChars chars_{nullptr, 0};
    int32_t count_ = 0;
    int32_t room_ = 0;
  };
  // The table of operations (as IString) of the library's plain string
  // object, read once from one made for the purpose; null when that could
  // not be made (every string is then read through its operations).
  static const void* plainStringTable();
  // Sets the writer and notes the table of the most derived class as one of
  // the library's own (`kind`: 0 JSON, 1 UBJSON). Relaxed: a caller can only
  // hold an object with that table after this store, through a hand-over
  // that orders it.
  void setWriter(AttributeHandler* writer, int kind) {
    writer_ = writer;
    ownTables_[kind].store(*reinterpret_cast<const void* const*>(static_cast<IAttributeHandler*>(this)),
                           std::memory_order_relaxed);
  }

 private:
  // The UTF-8 form of a string object into `out`; false when memory is
  // refused.
  bool toUtf8(IString* string, ByteBuilder& out, Utf8View* text);
  bool toUtf8(const String& name, Utf8View* text) { return toUtf8(name.get(), name_, text); }
  bool write(Utf8View name, const Variant& value);

  RefPtr<IStream> stream_;
  AttributeHandler* writer_ = nullptr;  // the embedded writer
  ByteBuilder name_;                    // the UTF-8 form of the current name
  ByteBuilder value_;                   // the UTF-8 form of the current string value
  ReadResult read_;                     // of the last read into this handler

  // The tables of operations (as IAttributeHandler) of the two final
  // classes, null until one of each is made.
  static inline std::atomic<const void*> ownTables_[2] = {};
};

// A WriterHandler with its writer of type W (constructed from the stream
// and the flags).
template <class W>
class WriterHandlerOf final : public WriterHandler {
 public:
  // A new handler with one reference; null when out of memory.
  static WriterHandlerOf* create(IStream* stream, int32_t flags) {
    return new (std::nothrow) WriterHandlerOf(stream, flags);
  }

 private:
  WriterHandlerOf(IStream* stream, int32_t flags) : WriterHandler(stream), writer_(stream, flags) {
    setWriter(&writer_, W::kKind);
    if constexpr (kInPlace) plainTable_ = plainStringTable();
  }
  // The writer goes first, while the stream is still held.
  ~WriterHandlerOf() override = default;

  // A writer that takes UTF-16 in place (the JSON text writer) is called
  // with the string objects' units, without a UTF-8 copy of them: the
  // same bytes. What does not fit in place goes the UTF-8 way. The end
  // operations pass no name, which the JSON writer does not use.
  static constexpr bool kInPlace = requires(W & w) { w.tryOpen(Utf16View{}, true); };

  bool startObject(const String& name) override { return start(name, true); }
  bool startArray(const String& name) override { return start(name, false); }
  bool endObject(const String& name) override {
    if constexpr (kInPlace) return writer_.endObject(kNoName);
    return WriterHandler::endObject(name);
  }
  bool endArray(const String& name) override {
    if constexpr (kInPlace) return writer_.endArray(kNoName);
    return WriterHandler::endArray(name);
  }
  bool setValue(const String& name, const Variant& value) override {
    if constexpr (kInPlace) {
      bool written;
      {
        Units units(name.get(), plainTable_);
        Utf16View text = units.view();
        switch (value.kind()) {
          case kVariantInt:
            written = writer_.tryInt(text, value.intValue);
            break;
          case kVariantFloat:
            written = writer_.tryFloat(text, value.floatValue);
            break;
          case kVariantString: {
            Units string(value.string, plainTable_);
            written = writer_.tryString(text, string.view());
            break;
          }
          default:
            written = writer_.tryNull(text);
            break;
        }
      }
      if (written) return !writer_.failed();
    }
    return WriterHandler::setValue(name, value);
  }

  bool start(const String& name, bool object) {
    if constexpr (kInPlace) {
      bool written;
      {
        Units units(name.get(), plainTable_);
        written = writer_.tryOpen(units.view(), object);
      }
      if (written) return !writer_.failed();
    }
    return object ? WriterHandler::startObject(name) : WriterHandler::startArray(name);
  }

  tresult setLayout(int32_t indent, int32_t layout) override {
    if constexpr (requires(W & w) { w.setLayout(indent, layout); }) {
      return writer_.setLayout(indent, layout);
    } else {
      return kNotImplemented;
    }
  }

  W writer_;
  const void* plainTable_ = nullptr;  // plainStringTable(), for Units
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_WRITER_HANDLER_H_
