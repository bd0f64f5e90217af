// The reading side of the text streamer (CreateTextStreamer): byte-order
// mark detection, the reading transform stream and readChar/readLine.
// Input: the encoding given, the stream's largest chunk per read, then the
// stream's bytes; the order of readChar and readLine calls follows a
// generator seeded by the input.
// Invariants:
// - getEncoding is the mark's encoding, else the one given ('Lat1' for 0);
// - the units handed out are the reference decoding of the bytes after the
//   mark, as UTF-16, whatever the mix of calls and the stream's chunking;
// - readLine empties the line first, stops after CR LF, CR or LF and sets
//   getLineFormat to it (a last line without line end keeps the format);
// - after the end, readChar and readLine return false and isEndOfStream is
//   true.
#include <ryxtext/encoding.h>
#include <ryxtext/strings.h>

#include "fuzz_support.h"
#include "reference_decoders.h"
#include "support/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader reader(data, size);
  static const TextEncoding kEncodings[] = {kEncodingUnknown, kEncodingUtf8,   kEncodingUtf16LE,
                                            kEncodingUtf16BE, kEncodingLatin1, kEncodingAscii};
  TextEncoding given = kEncodings[reader.below(sizeof kEncodings / sizeof kEncodings[0])];
  int32_t maxChunk = static_cast<int32_t>(reader.below(8));  // 0: no limit
  std::string bytes = reader.rest();
  fuzz::Generator generator(fuzz::hashBytes(data, size));

  // The expected reading.
  TextEncoding encoding = given == kEncodingUnknown ? kEncodingLatin1 : given;
  size_t skip = 0;
  auto at = [&](size_t i) { return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : -1; };
  if (at(0) == 0xFE && at(1) == 0xFF) {
    encoding = kEncodingUtf16BE, skip = 2;
  } else if (at(0) == 0xFF && at(1) == 0xFE) {
    encoding = kEncodingUtf16LE, skip = 2;
  } else if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    encoding = kEncodingUtf8, skip = 3;
  }
  std::string text = bytes.substr(skip);
  fuzz::Decoded decoded = encoding == kEncodingUtf8      ? fuzz::referenceUtf8(text)
                          : encoding == kEncodingUtf16LE ? fuzz::referenceUtf16(text, false)
                          : encoding == kEncodingUtf16BE ? fuzz::referenceUtf16(text, true)
                                                         : fuzz::referenceBytes(text);
  std::u16string units = fuzz::toUtf16Units(decoded.codePoints);

  testing_support::MemoryStream* stream = testing_support::MemoryStream::create(bytes);
  stream->setMaxChunk(maxChunk);
  ITextStreamer* streamer = CreateTextStreamer(stream, given, kLineFormatNone, 0);
  FUZZ_CHECK(streamer);
  String line;
  size_t position = 0;
  LineFormat format = kLineFormatNone;
  for (;;) {
    bool useLine = generator.below(3) != 0;
    if (!useLine) {
      char16_t unit = u'\x5A5A';
      bool got = streamer->readChar(&unit);
      if (position == units.size()) {
        FUZZ_CHECK(!got && unit == u'\x5A5A');
        break;
      }
      FUZZ_CHECK(got && unit == units[position]);
      ++position;
    } else {
      line.assign(u"poison");
      bool got = streamer->readLine(&line);
      if (position == units.size()) {
        FUZZ_CHECK(!got && line.isEmpty());
        break;
      }
      FUZZ_CHECK(got);
      size_t end = position;
      while (end < units.size() && units[end] != u'\r' && units[end] != u'\n') ++end;
      // A string object's text ends at a NUL, so a line holding one is
      // only bounded; every other line is compared whole.
      std::u16string expected = units.substr(position, end - position);
      if (expected.find(u'\0') != std::u16string::npos) {
        FUZZ_CHECK(static_cast<size_t>(line.length()) < expected.size());
      } else {
        FUZZ_CHECK(static_cast<size_t>(line.length()) == expected.size());
        FUZZ_CHECK(expected.empty() || expected.compare(0, expected.size(), line.text(), expected.size()) == 0);
      }
      if (end < units.size()) {
        if (units[end] == u'\r' && end + 1 < units.size() && units[end + 1] == u'\n') {
          format = kLineFormatCRLF;
          end += 2;
        } else {
          format = units[end] == u'\r' ? kLineFormatCR : kLineFormatLF;
          end += 1;
        }
      }
      position = end;
      FUZZ_CHECK(streamer->getLineFormat() == format);
    }
    FUZZ_CHECK(streamer->getEncoding() == encoding);
  }
  FUZZ_CHECK(streamer->isEndOfStream());
  char16_t unit = 0;
  FUZZ_CHECK(!streamer->readChar(&unit));
  FUZZ_CHECK(!streamer->readLine(&line) && line.isEmpty());
  FUZZ_CHECK(streamer->getEncoding() == encoding);
  streamer->release();
  FUZZ_CHECK(stream->references() == 1);  // the streamer let go of the stream
  stream->release();
  return 0;
}
