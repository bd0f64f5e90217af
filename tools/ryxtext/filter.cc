#include "filter.h"

#include <ryxtext/caller_object.h>
#include <ryxtext/streams.h>

#include <cstdio>
#include <string>

#include "command.h"

namespace tool {
namespace {

constexpr size_t kBlockSize = 65536;

// Text into the file stream, a newline after every `columns` bytes (0:
// none), as base64 wraps its lines. Thread safety: one thread at a time.
class WrappingStream final : public CallerObject<IStream> {
 public:
  WrappingStream(FileStream* out, int64_t columns) : out_(out), columns_(columns) {}

  int32_t read(void*, int32_t) override { return -1; }
  // The block with its newlines goes out in one write; a short one counts as
  // taking nothing (the file stream records the failure).
  int32_t write(const void* buffer, int32_t size) override {
    if (columns_ == 0) return out_->write(buffer, size);
    const char* bytes = static_cast<const char*>(buffer);
    wrapped_.clear();
    for (int32_t done = 0; done < size;) {
      int64_t room = columns_ - column_;
      int32_t step = static_cast<int32_t>(room < size - done ? room : size - done);
      wrapped_.append(bytes + done, static_cast<size_t>(step));
      done += step;
      column_ += step;
      if (column_ == columns_) {
        wrapped_ += '\n';
        column_ = 0;
      }
    }
    int32_t length = static_cast<int32_t>(wrapped_.size());
    return out_->write(wrapped_.data(), length) == length ? size : 0;
  }
  int64_t tell() override { return out_->tell(); }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }

  // Whether the last line is unfinished and wants a newline. Unwrapped text
  // (`-w 0`) ends without one, as coreutils writes it.
  bool midLine() const { return columns_ != 0 && column_ > 0; }

 private:
  FileStream* out_;
  int64_t columns_;
  int64_t column_ = 0;   // bytes on the current line
  std::string wrapped_;  // the block being written, newlines added
};

}  // namespace

int runFilter(Held<IDataTransformer> transformer, InputFile& input, const FilterTexts& texts,
              const FilterLayout& layout) {
  if (!transformer) return fail("out of memory");
  // Both live on this frame: the transform stream over them is gone before
  // them.
  FileStream out(stdout);
  WrappingStream wrapped(&out, layout.wrap);
  IStream* sink = layout.text ? static_cast<IStream*>(&wrapped) : &out;
  Held<IStream> stream(CreateTransformStream(sink, transformer.get(), kTransformStreamWrite));
  if (!stream) return fail("cannot start the transformer (out of memory)");
  static char block[kBlockSize];
  bool rejected = false;
  size_t got;
  while (!rejected && (got = std::fread(block, 1, sizeof block, input.file())) > 0)
    rejected = stream->write(block, static_cast<int32_t>(got)) != static_cast<int32_t>(got);
  bool readFailed = std::ferror(input.file()) != 0;
  tresult flushed = kResultOk;
  if (!rejected && !readFailed) {
    if (Held<ITransformStream> flushable = queried<ITransformStream>(stream.get())) flushed = flushable->flush();
  }
  stream.reset();
  transformer.reset();
  if (layout.text && wrapped.midLine() && !out.failed()) out.write("\n", 1);
  if (out.failed() || std::fflush(stdout) != 0) return fail("cannot write standard output");
  if (readFailed) return fail(input.label() + ": read error");
  if (rejected) return fail(texts.rejected);
  if (flushed != kResultOk) return fail(texts.unfinished);
  return kExitOk;
}

}  // namespace tool
