#include "filter.h"

#include <cstdio>

#include "command.h"
#include "file_stream.h"

namespace tool {
namespace {

constexpr size_t kBlockSize = 65536;

}  // namespace

int runFilter(Held<IDataTransformer> transformer, InputFile& input, const FilterTexts& texts, bool newline) {
  if (!transformer) return fail("out of memory");
  Held<FileStream> out(FileStream::create(stdout));
  if (!out) return fail("out of memory");
  Held<IStream> stream(CreateTransformStream(out.get(), transformer.get(), kTransformStreamWrite));
  if (!stream) return fail("cannot start the transformer (out of memory)");
  static char block[kBlockSize];
  bool rejected = false;
  size_t got;
  while (!rejected && (got = std::fread(block, 1, sizeof block, input.file())) > 0)
    rejected = stream->write(block, static_cast<int32_t>(got)) != static_cast<int32_t>(got);
  bool readFailed = std::ferror(input.file()) != 0;
  tresult flushed = kResultOk;
  if (!rejected && !readFailed) {
    void* flushable = nullptr;
    if (stream->queryInterface(ITransformStream::iid, &flushable) == kResultOk) {
      flushed = static_cast<ITransformStream*>(flushable)->flush();
      static_cast<ITransformStream*>(flushable)->release();
    }
  }
  stream.reset();
  transformer.reset();
  if (newline && out->tell() > 0 && !out->failed()) out->write("\n", 1);
  if (out->failed() || std::fflush(stdout) != 0) return fail("cannot write standard output");
  if (readFailed) return fail(input.label() + ": read error");
  if (rejected) return fail(texts.rejected);
  if (flushed != kResultOk) return fail(texts.unfinished);
  return kExitOk;
}

}  // namespace tool
