// Compressing through a transform stream: text written into a writing
// transform stream with a zlib deflater in gzip format lands compressed in
// a memory stream; a reading transform stream with the inflater gives it
// back.
#include <ryxtext/ryxtext.h>
#include <ryxtext/streams.h>

#include <cstdio>
#include <string>

namespace {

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
  OwnedMemoryStream compressed;  // on this frame; the transform streams hold their own references
  IDataTransformer* deflater = gzipTransformer(kTransformEncode);
  IStream* writer = deflater ? CreateTransformStream(&compressed, deflater, kTransformStreamWrite) : nullptr;
  if (!writer) return 1;
  bool written = writer->write(text.data(), static_cast<int32_t>(text.size())) == static_cast<int32_t>(text.size());
  writer->release();  // flushes: the gzip trailer is written now
  deflater->release();

  // Reading: what comes out of the inflater over `compressed`, from its start.
  compressed.seek(0, kSeekFromStart);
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
  std::printf("%zu bytes of text, %zu bytes of gzip, CRC-32 %08x, back: %s\n", text.size(), compressed.size(), crc,
              back == text ? "the same text" : "DIFFERENT");
  return written && got == 0 && back == text ? 0 : 1;
}
