// Transcoding a file through text streamers: IN (UTF-8, or whatever its
// byte-order mark says) is read line by line and written to OUT as UTF-16LE
// with a byte-order mark and LF line ends.
//
// Usage: transcode_file IN OUT
#include <ryxtext/ryxtext.h>
#include <ryxtext/streams.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: transcode_file IN OUT\n");
    return 2;
  }
  // The file streams of ryxtext/streams.h, which close their files when
  // their last reference goes; the streamers hold references of their own.
  FileStream* source = FileStream::open(argv[1], "rb");
  FileStream* target = FileStream::open(argv[2], "wb");
  if (!source || !target) {
    std::perror("transcode_file");
    return 1;
  }
  ITextStreamer* reader = CreateTextStreamer(source, kEncodingUtf8, kLineFormatNone, 0);
  ITextStreamer* writer = CreateTextStreamer(target, kEncodingUtf16LE, kLineFormatLF, 0);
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
  // Closing says whether the last bytes reached the file.
  bool closed = target->close() && !source->failed() && !target->failed();
  source->release();
  target->release();
  std::printf("%d lines from %s to %s as UTF-16LE\n", lines, argv[1], argv[2]);
  return ok && closed ? 0 : 1;
}
