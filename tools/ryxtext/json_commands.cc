// json and ubjson: structured data streamed from FILE (or standard input)
// to standard output through the library's readers and writers, never held
// whole.
//   ryxtext json fmt [--compact] [--indent N|--tab|--crlf] [FILE]
//   ryxtext json to-ubjson [--single] [FILE]
//   ryxtext json check [--lenient] [FILE]
//   ryxtext ubjson to-json [--compact] [--indent N|--tab|--crlf] [FILE]
// A failed read says where it stopped (line, column and byte offset; byte
// offset for UBJSON) and why; the readers report the offset through the
// library's writer handler (IJsonWriterOptions), and the line and column
// are worked out from it only then.
#include <ryxtext/caller_object.h>
#include <ryxtext/json.h>
#include <ryxtext/streams.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "arguments.h"
#include "command.h"
#include "filter.h"
#include "held.h"
#include "input_file.h"
#include "json_check.h"
#include "json_input.h"

namespace tool {
namespace {

// Hands out `header`, then what `input` reads: a top-level UBJSON scalar
// read as the one element of a counted array, which ends right after it.
// Thread safety: one thread.
class HeaderedStream final : public CallerObject<IStream> {
 public:
  HeaderedStream(std::string header, IStream* input) : header_(std::move(header)), input_(input) {}
  int32_t read(void* buffer, int32_t size) override {
    if (size <= 0) return 0;
    size_t count = std::min(header_.size() - next_, static_cast<size_t>(size));
    std::memcpy(buffer, header_.data() + next_, count);
    next_ += count;
    if (count == static_cast<size_t>(size)) return size;
    int32_t got = input_->read(static_cast<char*>(buffer) + count, size - static_cast<int32_t>(count));
    return static_cast<int32_t>(count) + (got > 0 ? got : 0);
  }
  int32_t write(const void*, int32_t) override { return 0; }
  int64_t tell() override { return -1; }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }

 private:
  std::string header_;
  IStream* input_;
  size_t next_ = 0;
};

// How fmt and to-json lay the text out.
struct Layout {
  bool compact = false;
  bool library = false;  // --crlf: JsonStringify's own layout
  int32_t indent = 2;    // spaces; 0 for a tab
};

// The options of fmt and to-json; kExitOk or the usage error's status.
int parseLayout(const ParsedArgs& parsed, Layout& layout) {
  layout.compact = parsed.has("--compact");
  layout.library = parsed.has("--crlf");
  bool tab = parsed.has("--tab");
  bool indented = parsed.has("--indent");
  if (layout.library && (tab || indented))
    return usageError("--crlf writes the library's own layout (tabs, CR LF); it takes no --indent or --tab");
  if (tab && indented) return usageError("--indent and --tab exclude each other");
  if (tab) layout.indent = 0;
  if (indented) {
    std::string_view text = parsed.value("--indent", "2");
    int32_t value = -1;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 1 || value > 16)
      return usageError("--indent takes a number of spaces from 1 to 16");
    layout.indent = value;
  }
  return kExitOk;
}

// A JSON writer over `out` laid out as asked.
IAttributeHandler* makeJsonWriter(IStream* out, const Layout& layout) {
  IAttributeHandler* writer = JsonStringify(out, layout.compact ? kJsonCompact : 0);
  if (!writer || layout.library) return writer;
  if (Held<IJsonWriterOptions> options = queried<IJsonWriterOptions>(writer))
    options->setLayout(layout.indent, kJsonLayoutLineFeed | kJsonLayoutInline | kJsonLayoutShortestNumbers);
  return writer;
}

// What the last read into a library writer found.
struct ReadResult {
  int32_t reason = kJsonReadOk;
  int64_t offset = 0;
  int64_t end = -1;
};

ReadResult readResult(IAttributeHandler* writer) {
  ReadResult result;
  if (Held<IJsonWriterOptions> options = queried<IJsonWriterOptions>(writer))
    result.reason = options->getReadResult(&result.offset, &result.end);
  return result;
}

const char kTooDeep[] = "nesting deeper than 1024 levels";
static_assert(kJsonMaxDepth == 1024, "the message names the readers' depth");

// "LABEL: WHERE: WHY" for a JSON read; `base` is where the reader's input
// began in `input`.
int failJson(const InputFile& file, JsonInput& input, int64_t base, const ReadResult& result) {
  int64_t at = base + result.offset;
  std::string why;
  switch (result.reason) {
    case kJsonReadUnexpectedByte:
      why = at == 0 && input.byteAt(0) == 0xEF ? "unexpected byte 0xEF (JSON has no byte-order mark)"
                                               : unexpectedByte(input.byteAt(at));
      break;
    case kJsonReadUnexpectedEnd:
      if (input.failed()) return fail(file.label() + ": read error");
      why = at == 0 ? "no document (empty input)" : "unexpected end of input";
      break;
    case kJsonReadTooDeep:
      why = kTooDeep;
      break;
    case kJsonReadNumberOutOfRange:
      why = "number beyond the range of a double";
      break;
    case kJsonReadReplaced:
      why = at < static_cast<int64_t>(input.offset()) && input.byteAt(at) == '\\'
                ? "half a surrogate pair (it has no UTF-8 form)"
                : "a text before this point holds bytes that are not UTF-8";
      break;
    case kJsonReadOutOfMemory:
      why = "out of memory";
      break;
    default:
      why = "unreadable (reason " + std::to_string(result.reason) + ")";
      break;
  }
  return fail(file.label() + ": " + input.where(at) + ": " + why);
}

// After a JSON document read whole up to `end`: only white space may follow.
int onlyWhitespaceAfter(const InputFile& file, JsonInput& input, int64_t end) {
  input.rewindTo(end);
  if (!input.skipWhitespace())
    return fail(file.label() + ": " + input.where(input.offset()) + ": data after the document");
  if (input.failed()) return fail(file.label() + ": read error");
  return kExitOk;
}

// Reads the JSON document of `input` (an object or array, as the library's
// reader reads it) into `writer`, one of the library's writers. What the
// reader delivers changed is refused rather than written as `refuse` says.
enum class Refuse {
  kNothing,   // as the library reads it (check --lenient)
  kReplaced,  // half a surrogate pair or malformed UTF-8 (as U+FFFD)
  kChanged,   // those, and a number beyond the double range (as an infinity)
};
int readJson(const InputFile& file, JsonInput& input, IAttributeHandler* writer, Refuse refuse) {
  int64_t base = input.offset();
  tresult read = JsonParse(&input, writer);
  ReadResult result = readResult(writer);
  if (read != kResultOk) return failJson(file, input, base, result);
  if ((refuse != Refuse::kNothing && result.reason == kJsonReadReplaced) ||
      (refuse == Refuse::kChanged && result.reason == kJsonReadNumberOutOfRange))
    return failJson(file, input, base, result);
  return onlyWhitespaceAfter(file, input, base + result.end);
}

// Takes the rest of `input` (a top-level scalar, white space around it)
// into `text` and checks it as strict JSON text; kExitOk, else the failure's
// status. `base` is where the scalar's text begins in `input`.
int readScalarText(const InputFile& file, JsonInput& input, int64_t base, std::string& text) {
  size_t count;
  for (;;) {
    const unsigned char* rest = input.rest(&count);
    text.append(reinterpret_cast<const char*>(rest), count);
    input.skip(count);
    if (input.peek() < 0) break;
  }
  if (input.failed()) return fail(file.label() + ": read error");
  JsonInput check(text, false);
  JsonProblem problem = checkStrictJson(check, kJsonMaxDepth);
  if (problem.offset < 0) return kExitOk;
  // The position in the whole input: the bytes before the scalar are
  // white space, in the blocks still held.
  return fail(file.label() + ": " +
              (problem.offset == 0 && base == 0 ? check.where(0) : input.where(base + problem.offset)) + ": " +
              problem.why);
}

// What `writer` (one of the library's writers, over `collected`) wrote of
// a one-element array, without the array's first and last byte (its
// brackets in either format), to `out`.
int writeUnwrapped(std::string_view collected, IStream* out) {
  if (collected.size() < 2) return fail("out of memory");
  int32_t size = static_cast<int32_t>(collected.size() - 2);
  return out->write(collected.data() + 1, size) == size ? kExitOk : kExitFailure;
}

// A top-level JSON scalar: checked as JSON text, then written by the
// library's writer `make` makes (into memory) inside an array whose
// brackets are taken off again; what the reader delivers changed is refused
// as `refuse` says.
template <class Make>
int convertScalar(const InputFile& file, JsonInput& input, Make make, Refuse refuse, IStream* out) {
  int64_t base = input.offset();
  std::string text;
  if (int status = readScalarText(file, input, base, text)) return status;
  OwnedMemoryStream collected;
  Held<IAttributeHandler> writer(make(&collected));
  if (!writer) return fail("out of memory");
  JsonInput wrapped("[" + text + "]", false);
  tresult read = JsonParse(&wrapped, writer.get());
  ReadResult result = readResult(writer.get());
  writer.reset();
  if (read != kResultOk || (refuse != Refuse::kNothing && result.reason == kJsonReadReplaced) ||
      (refuse == Refuse::kChanged && result.reason == kJsonReadNumberOutOfRange)) {
    result.offset -= 1;  // the bracket put before the text
    return failJson(file, input, base, result);
  }
  return writeUnwrapped(collected.text(), out);
}

// Reads the UBJSON document of `input` into `writer` through `stream`
// (`input` itself, or `input` after `shift` bytes of a header; `base` is
// where the document begins in `input`).
int readUBJson(const InputFile& file, JsonInput& input, IStream* stream, int64_t base, int64_t shift,
               IAttributeHandler* writer) {
  tresult read = UBJsonParse(stream, writer);
  ReadResult result = readResult(writer);
  result.offset += base - shift;
  auto where = [&](int64_t offset) { return file.label() + ": byte offset " + std::to_string(offset) + ": "; };
  if (read != kResultOk || result.reason == kJsonReadNumberOutOfRange) {
    if (input.failed()) return fail(file.label() + ": read error");
    int byte = input.byteAt(result.offset);
    char text[64];
    switch (result.reason) {
      case kJsonReadUnexpectedEnd:
        return fail(where(result.offset) +
                    (result.offset == 0 ? "no document (empty input)" : "unexpected end of input"));
      case kJsonReadUnknownMarker:
        if (byte >= 0 && std::strchr("ZNTFiUIlLdDCSH[]{}$#", byte) && byte != 0) {
          std::snprintf(text, sizeof text, "unexpected marker '%c'", byte);
        } else {
          std::snprintf(text, sizeof text, "unknown marker 0x%02X", byte < 0 ? 0 : byte);
        }
        return fail(where(result.offset) + text);
      case kJsonReadBadLength:
        return fail(where(result.offset) + "not a length or count (i, U, I, l or L and a value of 0 or more)");
      case kJsonReadBadContainer:
        return fail(where(result.offset) + "optimized container: a type (\"$\") needs a count (\"#\")");
      case kJsonReadBadNumber:
        return fail(where(result.offset) + "high-precision number whose text is not a JSON number");
      case kJsonReadTooDeep:
        return fail(where(result.offset) + kTooDeep);
      case kJsonReadTooManyItems:
        return fail(where(result.offset) +
                    "optimized arrays of Z, T or F counting more items than the input allows "
                    "(1048576 and 1024 per byte read)");
      case kJsonReadNumberOutOfRange:
        return fail(where(result.offset) + "number beyond the range of a double");
      default:
        return fail(where(result.offset) + "out of memory");
    }
  }
  // White space (a line end) may follow the document.
  if (!input.skipWhitespace()) return fail(where(input.offset()) + "data after the document");
  return input.failed() ? fail(file.label() + ": read error") : kExitOk;
}

// Runs `read` with a writer made by `make` over standard output; ends the
// text with a line end when `lineEnd`.
template <class Make, class Read>
int convert(Make make, const char* lineEnd, Read read) {
  FileStream out(stdout);  // outlives the writer over it
  Held<IAttributeHandler> writer(make(&out));
  if (!writer) return fail("out of memory");
  int status = read(writer.get(), &out);
  writer.reset();  // writes what is still buffered
  if (status == kExitOk && lineEnd) out.write(lineEnd, static_cast<int32_t>(std::strlen(lineEnd)));
  if (out.failed()) return fail("cannot write standard output");
  return status;
}

int expectOneFile(const ParsedArgs& parsed, std::string_view& path) {
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 1) return usageError("expected at most one FILE");
  path = parsed.operands.empty() ? "-" : parsed.operands[0];
  return kExitOk;
}

const char* lineEndOf(const Layout& layout) { return layout.library && !layout.compact ? "\r\n" : "\n"; }

// Whether the JSON document of `input` is a top-level scalar (white space
// before it is skipped); a byte-order mark is left to the reader's message.
bool scalarAhead(JsonInput& input) {
  input.skipWhitespace();
  int first = input.peek();
  return first != '{' && first != '[' && first >= 0 && !(first == 0xEF && input.offset() == 0);
}

// Runs `write` (a conversion of a top-level scalar) over standard output;
// ends the text with `lineEnd` when there is one.
template <class Write>
int writeScalar(const char* lineEnd, Write write) {
  FileStream out(stdout);
  int status = write(&out);
  if (status == kExitOk && lineEnd) out.write(lineEnd, static_cast<int32_t>(std::strlen(lineEnd)));
  if (out.failed()) return fail("cannot write standard output");
  return status;
}

int runJson(const std::vector<std::string_view>& args) {
  if (args.empty()) return usageError("expected fmt, to-ubjson or check");
  std::string_view action = args[0];
  std::vector<std::string_view> rest(args.begin() + 1, args.end());
  std::string_view path;
  InputFile file;
  if (action == "fmt") {
    ParsedArgs parsed = parseArgs(rest, {"--compact", "--tab", "--crlf"}, {"--indent"});
    if (int status = expectOneFile(parsed, path)) return status;
    Layout layout;
    if (int status = parseLayout(parsed, layout)) return status;
    if (!file.open(path)) return kExitFailure;
    Held<JsonInput> input(new JsonInput(file.file(), false));
    if (scalarAhead(*input)) {
      Layout inner = layout;
      inner.compact = true;
      auto make = [&](IStream* out) { return makeJsonWriter(out, inner); };
      return writeScalar("\n", [&](IStream* out) { return convertScalar(file, *input, make, Refuse::kChanged, out); });
    }
    return convert(
        [&](IStream* out) { return makeJsonWriter(out, layout); }, lineEndOf(layout),
        [&](IAttributeHandler* writer, IStream*) { return readJson(file, *input, writer, Refuse::kChanged); });
  }
  if (action == "to-ubjson") {
    ParsedArgs parsed = parseArgs(rest, {"--single"}, {});
    if (int status = expectOneFile(parsed, path)) return status;
    if (!file.open(path)) return kExitFailure;
    Held<JsonInput> input(new JsonInput(file.file(), false));
    // 64-bit floats unless asked: a converter must not lose precision.
    int32_t flags = parsed.has("--single") ? 0 : kJsonDoublePrecision;
    if (scalarAhead(*input)) {
      auto make = [&](IStream* out) { return UBJsonWrite(out, flags); };
      return writeScalar(nullptr,
                         [&](IStream* out) { return convertScalar(file, *input, make, Refuse::kReplaced, out); });
    }
    return convert(
        [&](IStream* out) { return UBJsonWrite(out, flags); }, nullptr,
        [&](IAttributeHandler* writer, IStream*) { return readJson(file, *input, writer, Refuse::kReplaced); });
  }
  if (action == "check") {
    ParsedArgs parsed = parseArgs(rest, {"--lenient"}, {});
    if (int status = expectOneFile(parsed, path)) return status;
    if (!file.open(path)) return kExitFailure;
    Held<JsonInput> input(new JsonInput(file.file(), false));
    if (parsed.has("--lenient")) {
      // Exactly what JsonParse reads, through a library writer that keeps
      // nothing, so that a failure's offset is known.
      NullStream sink;  // outlives the writer over it
      Held<IAttributeHandler> writer(JsonStringify(&sink, kJsonCompact));
      if (!writer) return fail("out of memory");
      return readJson(file, *input, writer.get(), Refuse::kNothing);
    }
    JsonProblem problem = checkStrictJson(*input, kJsonMaxDepth);
    if (problem.offset < 0) return kExitOk;
    if (problem.why == "read error") return fail(file.label() + ": read error");
    return fail(file.label() + ": " + input->where(problem.offset) + ": " + problem.why);
  }
  return usageError("unknown action '" + std::string(action) + "' (expected fmt, to-ubjson or check)");
}

int runUBJson(const std::vector<std::string_view>& args) {
  if (args.empty()) return usageError("expected to-json");
  std::string_view action = args[0];
  if (action != "to-json") return usageError("unknown action '" + std::string(action) + "' (expected to-json)");
  std::vector<std::string_view> rest(args.begin() + 1, args.end());
  ParsedArgs parsed = parseArgs(rest, {"--compact", "--tab", "--crlf"}, {"--indent"});
  std::string_view path;
  if (int status = expectOneFile(parsed, path)) return status;
  Layout layout;
  if (int status = parseLayout(parsed, layout)) return status;
  InputFile file;
  if (!file.open(path)) return kExitFailure;
  Held<JsonInput> input(new JsonInput(file.file(), true));
  // No-op markers before the root are skipped here, so that the root's
  // first marker tells a container from a scalar.
  while (input->peek() == 'N') input->skip();
  int64_t base = input->offset();
  int first = input->peek();
  if (first >= 0 && first != '[' && first != '{') {
    // A top-level scalar, read as the one element of a counted array (the
    // reader itself reads an object or array) and written by the JSON
    // writer inside that array, whose brackets are taken off again.
    static const char kHeader[] = "[#U\x01";
    int64_t shift = static_cast<int64_t>(sizeof kHeader - 1);
    Held<HeaderedStream> headered(new HeaderedStream(std::string(kHeader, sizeof kHeader - 1), input.get()));
    return writeScalar("\n", [&](IStream* out) {
      OwnedMemoryStream collected;
      Layout inner = layout;
      inner.compact = true;
      Held<IAttributeHandler> writer(makeJsonWriter(&collected, inner));
      if (!writer) return fail("out of memory");
      int status = readUBJson(file, *input, headered.get(), base, shift, writer.get());
      writer.reset();
      return status == kExitOk ? writeUnwrapped(collected.text(), out) : status;
    });
  }
  return convert(
      [&](IStream* out) { return makeJsonWriter(out, layout); }, lineEndOf(layout),
      [&](IAttributeHandler* writer, IStream*) { return readUBJson(file, *input, input.get(), base, 0, writer); });
}

}  // namespace

extern const Command kJsonCommand = {
    "json",
    "fmt|to-ubjson|check [OPTION] [FILE]",
    "lay out, convert to UBJSON or check a JSON document",
    "  fmt            write FILE again as JSON, as jq and Python lay it out: one\n"
    "                 item per line, two-space indentation, LF line ends, floats\n"
    "                 in their shortest round-trip form; true and false stay; a\n"
    "                 top-level scalar must be strict JSON; a number beyond the\n"
    "                 range of a double is refused, and so is a text that UTF-8\n"
    "                 output cannot hold as it is (half a surrogate pair, bytes\n"
    "                 that are not UTF-8; to-ubjson refuses those too)\n"
    "    --indent N   N spaces per level (1 to 16)\n"
    "    --tab        a tab per level\n"
    "    --crlf       the library's own layout: tabs, CR LF, brackets on their\n"
    "                 own lines, floats with all their digits (\"%.50g\")\n"
    "    --compact    everything on one line\n"
    "  to-ubjson      write FILE as UBJSON, floats as 64-bit D items; a top-level\n"
    "                 scalar must be strict JSON, as in fmt\n"
    "    --single     floats as 32-bit d items (values a float cannot hold stay D)\n"
    "  check          exit 0 when FILE is one JSON text as RFC 8259 defines it\n"
    "                 (any value, white space around it), else say where and why\n"
    "    --lenient    accept exactly what the library's reader accepts: an object\n"
    "                 or array, leading zeros, \"1.\", \\' and unknown escapes, raw\n"
    "                 control characters, invalid UTF-8 (white space after it)\n"
    "A document that does not read says where it stopped (line, column and byte\n"
    "offset) and why, and exits 1; output already written stays. fmt and\n"
    "to-ubjson read containers as the library's reader does (check --lenient).\n",
    runJson,
};

extern const Command kUBJsonCommand = {
    "ubjson",
    "to-json [--compact] [--indent N|--tab|--crlf] [FILE]",
    "convert a UBJSON document to JSON",
    "  to-json      write FILE as JSON, laid out as 'ryxtext json fmt' does (and\n"
    "               with its options); reads the optimized containers (# count,\n"
    "               $ type) and high-precision (H) numbers, and a top-level\n"
    "               scalar; white space may follow the document\n"
    "    --compact  everything on one line\n",
    runUBJson,
};

}  // namespace tool
