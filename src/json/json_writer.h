// text::json::Writer: the AttributeHandler that formats JSON text into a
// TextWriter. Containers and values go one per line, indented by a tab per
// level, unless compact; a value inside an object is written with its name
// (the empty name too), elsewhere without.
#ifndef RYXTEXT_JSON_JSON_WRITER_H_
#define RYXTEXT_JSON_JSON_WRITER_H_

#include "json/attribute_handler.h"
#include "json/container_stack.h"
#include "json/text_writer.h"
#include "json/writer_handler.h"

namespace ryx::text::json {

// Thread safety: none; one thread drives the writer.
class Writer final : public AttributeHandler, public TextWriter {
 public:
  // Which of the library's own writer handlers embeds it (WriterHandler).
  static constexpr int kKind = 0;

  // The longest number text; an integral double whose "%.1f" form is
  // longer is written with "%.17g".
  static constexpr int32_t kNumberField = 63;

  // `flags`: kJsonCompact; other bits are ignored.
  Writer(IStream* stream, int32_t flags) : TextWriter(stream, (flags & kJsonCompact) != 0), plain_(compact()) {}
  // Writes what is still buffered.
  ~Writer() { flush(); }

  bool startObject(Utf8View name) override { return open(name, '{', true); }
  bool endObject(Utf8View) override { return close('}'); }
  bool startArray(Utf8View name) override { return open(name, '[', false); }
  bool endArray(Utf8View) override { return close(']'); }
  bool setString(Utf8View name, Utf8View value) override;
  bool setBool(Utf8View name, bool value) override;
  bool setFloat(Utf8View name, double value) override;
  bool setInt(Utf8View name, int64_t value) override;
  bool setNull(Utf8View name) override;

  // For the WriterHandler: the operations with names and texts in UTF-16,
  // written in place as the UTF-8 operations write their UTF-8 form (a
  // lone surrogate as U+FFFD, as fromUtf16 converts it). True when written
  // (the result is then !failed(): a refused block write, or memory
  // refused for a deeper level, stops the writer as the UTF-8 operations
  // do); false, with nothing written or changed, when the writer has failed
  // or the piece's worst case is too large to build in place: the caller
  // then calls the UTF-8 operation.
  bool tryOpen(Utf16View name, bool object);
  bool tryString(Utf16View name, Utf16View text);
  bool tryInt(Utf16View name, int64_t value);
  bool tryFloat(Utf16View name, double value);
  bool tryNull(Utf16View name);

  // The layout of IJsonWriterOptions::setLayout; kInvalidArgument for an
  // indent outside 0..16.
  tresult setLayout(int32_t indent, int32_t layout);

  // The number text of `value` as this writer writes it ("%.50g" form, or
  // the shortest that reads back when `shortest`), NUL-terminated in out
  // (kNumberField + 1 bytes); returns its length.
  static int32_t formatFloat(double value, char* out, bool shortest = false);
  // The `length` bytes escaped as inside quotation marks, at out (room for
  // six bytes a byte, all of which it may write); returns the end of the
  // escaped text. Reads nothing past bytes + length.
  static char* putEscaped(char* out, const char* bytes, int32_t length);
  // The UTF-8 form of `count` units escaped as putEscaped escapes it, at out
  // (room for six bytes a unit, and kSlackBytes more when room > count);
  // returns its end. Reads nothing past units + room (room >= count: the
  // units that may be read, a string's whole block).
  static char* putEscaped16(char* out, const char16_t* units, int32_t count, int32_t room);

 private:
  bool open(Utf8View name, char bracket, bool object);
  bool close(char bracket);
  [[gnu::noinline]] bool closeAnyWay(char bracket);
  bool separator();
  // The indented name and ": " inside an object; for a value elsewhere the
  // indentation when it has text.
  bool member(Utf8View name, bool hasText);
  bool value(Utf8View name, const char* text, int32_t length);
  bool escaped(const char* bytes, int32_t length);

  // In place (TextWriter::reserve): the same bytes as separator(), member()
  // and escaped(), at out, each returning the end of what it wrote.
  int64_t leadBound(int32_t nameLength) const;
  char* putSeparator(char* out);
  template <class Text>
  char* putLead(char* out, Text name, bool hasText);
  // A piece whose worst case would reach the block's end is built in
  // scratch storage of this size and appended across it.
  static constexpr int32_t kScratchBytes = 1024;
  // Where a piece of at most `bound` bytes goes: in place, else scratch_
  // when it fits there; null when neither (or the writer has failed).
  // finishPiece counts it in or appends it; a refused block write shows in
  // failed().
  char* startPiece(int64_t bound);
  void finishPiece(const char* begin, const char* end);
  // Each true when the piece was written (in place or through scratch; a
  // refused block write shows in failed()); false, with nothing written or
  // changed, when it is too large for both.
  template <class Text>
  bool putOpen(Text name, char bracket);
  template <class Text>
  bool putValue(Text name, const char* text, int32_t count);
  template <class Text>
  bool putString(Text name, Text text);
  template <class Text>
  bool putInt(Text name, int64_t number);
  // tryOpen and open in any layout, in place, through scratch storage or
  // (open) piece by piece.
  [[gnu::noinline]] bool openAnyWay(Utf16View name, bool object);
  [[gnu::noinline]] bool openAnyWay(Utf8View name, char bracket, bool object);
  template <class Text>
  bool putPlainOpen(Text name, char bracket);
  // After the opening bracket: the new level.
  bool opened(bool object);

  bool first_ = true;      // the next item is the first in its container: no comma
  bool inline_ = false;    // kJsonLayoutInline
  bool shortest_ = false;  // kJsonLayoutShortestNumbers
  // Compact and not inline: no line breaks, no indentation, no container
  // waiting for its line break (the in-place pieces' short way).
  bool plain_;
  // Inline layout: a container was opened and nothing written in it yet,
  // so its line break waits (an empty one closes on the same line).
  bool openPending_ = false;
  ContainerStack containers_;
  bool inObject_ = false;  // containers_.inObject(), kept at hand
  char scratch_[kScratchBytes + kSlackBytes];
};

}  // namespace ryx::text::json

#endif  // RYXTEXT_JSON_JSON_WRITER_H_
