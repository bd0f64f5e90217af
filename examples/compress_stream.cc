// Compressing through a transform stream: text written into a writing
// transform stream with a zlib deflater in gzip format lands compressed in
// a memory stream; a reading transform stream with the inflater gives it
// back.
#include <ryxtext/ryxtext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The caller's side: a byte stream over a std::string.
class StringStream final : public CallerObject<IStream> {
 public:
  std::string bytes;
  int32_t read(void* buffer, int32_t size) override {
    size_t n = std::min(bytes.size() - position_, static_cast<size_t>(size));
    std::memcpy(buffer, bytes.data() + position_, n);
    position_ += n;
    return static_cast<int32_t>(n);
  }
  int32_t write(const void* buffer, int32_t size) override {
    bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(size));
    return size;
  }
  int64_t tell() override { return static_cast<int64_t>(position_); }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }

 private:
  size_t position_ = 0;
};

// A zlib transformer for `mode` in the gzip format (window bits 15 + 16).
IDataTransformer* gzipTransformer(int32_t mode) {
  IDataTransformer* transformer = CreateDataTransformer(&kZlibTransformerClass, mode);
  void* settings = nullptr;
  if (transformer && transformer->queryInterface(IZlibSettings::iid, &settings) == kResultOk) {
    static_cast<IZlibSettings*>(settings)->setWindowBits(31);
    static_cast<IZlibSettings*>(settings)->release();
  }
  return transformer;
}

}  // namespace

int main() {
  std::string text;
  for (int i = 0; i < 1000; ++i)
    text += "compressing through a transform stream, line " + std::to_string(i % 10) + "\n";

  // Writing: everything written passes the deflater into `compressed`.
  StringStream compressed;
  IDataTransformer* deflater = gzipTransformer(kTransformEncode);
  IStream* writer = deflater ? CreateTransformStream(&compressed, deflater, kTransformStreamWrite) : nullptr;
  if (!writer) return 1;
  bool written = writer->write(text.data(), static_cast<int32_t>(text.size())) == static_cast<int32_t>(text.size());
  writer->release();  // flushes: the gzip trailer is written now
  deflater->release();

  // Reading: what comes out of the inflater over `compressed`.
  IDataTransformer* inflater = gzipTransformer(kTransformDecode);
  IStream* reader = inflater ? CreateTransformStream(&compressed, inflater, kTransformStreamRead) : nullptr;
  if (!reader) return 1;
  std::string back;
  char block[4096];
  int32_t got;
  while ((got = reader->read(block, sizeof block)) > 0) back.append(block, static_cast<size_t>(got));
  reader->release();
  inflater->release();

  uint32_t crc = Crc32(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), 0);
  std::printf("%zu bytes of text, %zu bytes of gzip, CRC-32 %08x, back: %s\n", text.size(), compressed.bytes.size(),
              crc, back == text ? "the same text" : "DIFFERENT");
  return written && got == 0 && back == text ? 0 : 1;
}
