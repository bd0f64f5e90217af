// The reading side of the text streamer (CreateTextStreamer): byte-order
// mark detection, the reading transform stream and readChar/readLine.
// Input: the encoding given, the stream's largest chunk per read, then the
// stream's bytes; the order of readChar and readLine calls follows a
// generator seeded by the input.
// Invariants:
// - getEncoding is the mark's encoding, else the one given ('Lat1' for 0);
// - the units handed out are the reference decoding of the bytes after the
//   mark, as UTF-16, whatever the mix of calls and the stream's chunking
//   (a stream that fails part way reads as the bytes it handed out);
// - readLine empties the line first, stops after CR LF, CR or LF and sets
//   getLineFormat to it (a last line without line end keeps the format);
// - after the end, readChar and readLine return false and isEndOfStream is
//   true;
// - the units read, written with writeChar, writeLine and writeNewline in
//   another encoding and read back, come back as that encoding keeps them.
#include <ryxtext/encoding.h>
#include <ryxtext/strings.h>

#include "fuzz_support.h"
#include "reference_decoders.h"
#include "support/memory_stream.h"

namespace {

// The units a streamer reading back what a streamer wrote in `encoding`
// gives for the code points it stored: UTF-8 writes a surrogate value as
// it is, which reads back as three U+FFFD (its three bytes are no Unicode
// sequence), UTF-16 turns surrogate values into U+FFFD, the one-byte
// encodings each code point beyond their range into one "?".
std::u16string throughEncoding(const std::vector<uint32_t>& codePoints, TextEncoding encoding) {
  std::u16string result;
  for (uint32_t c : codePoints) {
    bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    if (encoding == kEncodingUtf8 || encoding == kEncodingUtf16LE || encoding == kEncodingUtf16BE) {
      if (surrogate) {
        result.append(encoding == kEncodingUtf8 ? 3 : 1, u'\uFFFD');
      } else if (c > 0xFFFF) {
        result.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        result.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
      } else {
        result.push_back(static_cast<char16_t>(c));
      }
      continue;
    }
    uint32_t limit = encoding == kEncodingLatin1 ? 0x100 : 0x80;
    result.push_back(c < limit ? static_cast<char16_t>(c) : u'?');
  }
  return result;
}

// The code points writeLine stores for a run: a high surrogate followed by
// a low one is one code point, any other surrogate stays alone.
void appendCodePoints(const std::u16string& run, std::vector<uint32_t>* out) {
  for (size_t i = 0; i < run.size(); ++i) {
    uint32_t c = run[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < run.size() && run[i + 1] >= 0xDC00 && run[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (run[i + 1] - 0xDC00);
      ++i;
    }
    out->push_back(c);
  }
}

// Writes `units` with a streamer in `encoding` (writeLine for runs without
// NUL, writeChar for single units, writeNewline between them), then reads
// the bytes back with a streamer given the same encoding: the units come
// back as throughEncoding says for the code points stored.
void checkWriting(const std::u16string& units, TextEncoding encoding, LineFormat format, fuzz::Generator& generator) {
  testing_support::MemoryStream* target = testing_support::MemoryStream::create();
  ITextStreamer* writer = CreateTextStreamer(target, encoding, format, 0);
  FUZZ_CHECK(writer);
  std::vector<uint32_t> written;  // the code points stored
  static const char16_t* const kLineEnds[] = {u"", u"\r\n", u"\r", u"\n"};
  for (size_t at = 0; at < units.size();) {
    switch (generator.below(4)) {
      case 0: {  // one unit alone (a surrogate is not paired)
        FUZZ_CHECK(writer->writeChar(units[at]));
        written.push_back(units[at]);  // a surrogate stays a value of its own
        ++at;
        break;
      }
      case 1:
        FUZZ_CHECK(writer->writeNewline());
        appendCodePoints(kLineEnds[format], &written);
        break;
      default: {  // a run: up to a NUL, never ending in a high surrogate
        size_t end = at;
        size_t limit = at + fuzz::chunkLength(generator);
        while (end < units.size() && end < limit && units[end] != 0) ++end;
        while (end > at && units[end - 1] >= 0xD800 && units[end - 1] <= 0xDBFF) --end;
        if (end == at) break;
        String run;
        FUZZ_CHECK(run.assign(units.data() + at, static_cast<int32_t>(end - at)) == kResultOk);
        bool lineEnd = generator.below(4) == 0;
        FUZZ_CHECK(writer->writeLine(&run, lineEnd));
        appendCodePoints(units.substr(at, end - at), &written);
        if (lineEnd) appendCodePoints(kLineEnds[format], &written);
        at = end;
        break;
      }
    }
  }
  writer->release();
  FUZZ_CHECK(target->references() == 1);
  std::string bytes = target->bytes();
  target->release();

  // Text in a one-byte encoding may itself start like a byte-order mark.
  auto byteAt = [&](size_t i) { return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : -1; };
  bool utf = encoding == kEncodingUtf8 || encoding == kEncodingUtf16LE || encoding == kEncodingUtf16BE;
  if (!utf && ((byteAt(0) == 0xFE && byteAt(1) == 0xFF) || (byteAt(0) == 0xFF && byteAt(1) == 0xFE) ||
               (byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF)))
    return;
  testing_support::MemoryStream* source = testing_support::MemoryStream::create(bytes);
  ITextStreamer* reader = CreateTextStreamer(source, encoding, kLineFormatNone, 0);
  FUZZ_CHECK(reader);
  std::u16string back;
  char16_t unit = 0;
  while (reader->readChar(&unit)) back.push_back(unit);
  FUZZ_CHECK(back == throughEncoding(written, encoding));
  FUZZ_CHECK(reader->getEncoding() == encoding);
  reader->release();
  source->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader reader(data, size);
  static const TextEncoding kEncodings[] = {kEncodingUnknown, kEncodingUtf8,   kEncodingUtf16LE,
                                            kEncodingUtf16BE, kEncodingLatin1, kEncodingAscii};
  TextEncoding given = kEncodings[reader.below(sizeof kEncodings / sizeof kEncodings[0])];
  int32_t maxChunk = static_cast<int32_t>(reader.below(8));  // 0: no limit
  std::string bytes = reader.rest();
  fuzz::Generator generator(fuzz::hashBytes(data, size));
  // Sometimes the stream fails part way: what it handed out is the text.
  int64_t failAfter = -1;
  const std::string stored = bytes;  // what the stream holds
  if (generator.below(4) == 0) {
    failAfter = generator.below(static_cast<uint32_t>(bytes.size()) + 1);
    bytes.resize(static_cast<size_t>(failAfter));
  }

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

  testing_support::MemoryStream* stream = testing_support::MemoryStream::create(stored);
  stream->setMaxChunk(maxChunk);
  stream->setFailAfter(failAfter);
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

  // The units read, written again in the encoding given.
  static const TextEncoding kWritten[] = {kEncodingUtf8, kEncodingUtf16LE, kEncodingUtf16BE, kEncodingLatin1,
                                          kEncodingAscii};
  checkWriting(units, kWritten[generator.below(5)], static_cast<LineFormat>(generator.below(4)), generator);
  return 0;
}
