// Transcoding a file through text streamers: IN (UTF-8, or whatever its
// byte-order mark says) is read line by line and written to OUT as UTF-16LE
// with a byte-order mark and LF line ends.
//
// Usage: transcode_file IN OUT
#include <ryxtext/ryxtext.h>

#include <cstdio>

namespace {

// The caller's side of the byte stream: an IStream over a C FILE.
class FileStream final : public CallerObject<IStream> {
 public:
  explicit FileStream(std::FILE* file) : file_(file) {}
  int32_t read(void* buffer, int32_t size) override {
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(size), file_));
  }
  int32_t write(const void* buffer, int32_t size) override {
    return static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<size_t>(size), file_));
  }
  int64_t tell() override { return -1; }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }

 private:
  std::FILE* file_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: transcode_file IN OUT\n");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!in || !out) {
    std::perror("transcode_file");
    return 1;
  }
  // Each stream lives on this frame; the streamers hold references of their
  // own, and this one is never released (see caller_object.h).
  FileStream source(in), target(out);
  ITextStreamer* reader = CreateTextStreamer(&source, kEncodingUtf8, kLineFormatNone, 0);
  ITextStreamer* writer = CreateTextStreamer(&target, kEncodingUtf16LE, kLineFormatLF, 0);
  if (!reader || !writer) return 1;
  String line;
  int lines = 0;
  bool ok = true;
  while (ok && reader->readLine(&line)) {
    ok = writer->writeLine(&line, true);
    ++lines;
  }
  reader->release();
  writer->release();  // writes out what it still holds
  bool closed = std::fclose(in) == 0 && std::fclose(out) == 0;
  std::printf("%d lines from %s to %s as UTF-16LE\n", lines, argv[1], argv[2]);
  return ok && closed ? 0 : 1;
}
