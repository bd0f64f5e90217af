// json and ubjson: structured data streamed from FILE (or standard input)
// to standard output through the library's readers and writers, never held
// whole.
//   ryxtext json fmt [--compact] [FILE]       JSON laid out again
//   ryxtext json to-ubjson [--single] [FILE]  JSON as UBJSON
//   ryxtext json check [FILE]                 exit 0 when FILE reads as JSON
//   ryxtext ubjson to-json [--compact] [FILE] UBJSON as JSON
// A failed read says where it stopped (line, column and byte offset of the
// byte the reader stopped on) and why.
#include <ryxtext/caller_object.h>
#include <ryxtext/json.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "arguments.h"
#include "command.h"
#include "file_stream.h"
#include "filter.h"
#include "input_file.h"

namespace tool {
namespace {

// The input of a reader: the FILE read in large blocks and handed out at
// most `perRead` bytes per read, so that when a reader stops, the bytes it
// was given end at the byte it stopped on. Counts lines and columns of
// what it handed out.
// Thread safety: one thread.
class TrackedInput final : public CallerObject<IStream> {
 public:
  TrackedInput(std::FILE* file, int32_t perRead) : file_(file), perRead_(perRead), block_(new char[kBlock]) {}

  int32_t read(void* buffer, int32_t size) override {
    if (!buffer || size <= 0) return 0;
    char* out = static_cast<char*>(buffer);
    int32_t wanted = perRead_ > 0 && size > perRead_ ? perRead_ : size;
    int32_t given = 0;
    while (given < wanted) {
      if (next_ == filled_ && !refill()) break;
      size_t n = std::min(static_cast<size_t>(wanted - given), filled_ - next_);
      for (size_t i = 0; i < n; ++i) count(block_[next_ + i]);
      std::memcpy(out + given, block_.get() + next_, n);
      next_ += n;
      given += static_cast<int32_t>(n);
    }
    if (given < wanted) atEnd_ = true;
    return given;
  }
  int32_t write(const void*, int32_t) override { return 0; }
  int64_t tell() override { return offset_; }
  bool isSeekable() override { return false; }
  int64_t seek(int64_t, int32_t) override { return -1; }

  // Bytes handed out so far.
  int64_t offset() const { return offset_; }
  // Whether a read found the end of the input (or a read error).
  bool atEnd() const { return atEnd_; }
  bool failed() const { return failed_; }
  // The last byte handed out; -1 before the first.
  int last() const { return last_; }
  // "line L, column C (byte offset B)" of the last byte handed out, or of
  // the end when `end`.
  std::string where(bool end) const {
    int64_t line = line_, column = column_;
    int64_t offset = offset_ - 1;
    if (end || last_ < 0) {
      offset = offset_;
      // The end sits after the last byte: on the next line after a newline.
      if (last_ == '\n') {
        ++line;
        column = 0;
      }
      ++column;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + " (byte offset " +
           std::to_string(offset) + ")";
  }
  // Skips white space after the document; false when something else
  // follows (the last byte is then that byte).
  bool onlyWhitespaceLeft() {
    char c;
    int32_t saved = perRead_;
    perRead_ = 1;
    bool clean = true;
    while (read(&c, 1) == 1) {
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
        clean = false;
        break;
      }
    }
    perRead_ = saved;
    return clean;
  }

 private:
  static constexpr size_t kBlock = 65536;

  bool refill() {
    filled_ = std::fread(block_.get(), 1, kBlock, file_);
    next_ = 0;
    if (filled_ == 0 && std::ferror(file_)) failed_ = true;
    return filled_ > 0;
  }
  // Keeps the line and column of the byte just handed out (columns count
  // characters: UTF-8 continuation bytes do not start one).
  void count(char byte) {
    unsigned char c = static_cast<unsigned char>(byte);
    if (last_ == '\n') {
      ++line_;
      column_ = 0;
    }
    if ((c & 0xC0) != 0x80) ++column_;
    last_ = c;
    ++offset_;
  }

  std::FILE* file_;
  int32_t perRead_;
  std::unique_ptr<char[]> block_;
  size_t filled_ = 0;
  size_t next_ = 0;
  int64_t offset_ = 0;
  int64_t line_ = 1;
  int64_t column_ = 0;
  int last_ = -1;
  bool atEnd_ = false;
  bool failed_ = false;
};

// The handler of json check: takes everything, and knows how deep the
// document is.
// Thread safety: one thread.
class DepthHandler final : public CallerObject<IAttributeHandler> {
 public:
  bool startObject(const String&) override { return open(); }
  bool endObject(const String&) override { return close(); }
  bool startArray(const String&) override { return open(); }
  bool endArray(const String&) override { return close(); }
  bool setValueCString(const char*, const Variant&) override { return true; }
  bool setValue(const String&, const Variant&) override { return true; }

  int32_t deepest() const { return deepest_; }

 private:
  bool open() {
    if (++depth_ > deepest_) deepest_ = depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  int32_t depth_ = 0;
  int32_t deepest_ = 0;
};

// Why a JSON reader stopped where `input` says.
std::string whyJsonStopped(const TrackedInput& input, int32_t deepest) {
  if (input.failed()) return "read error";
  if (input.atEnd()) return input.offset() == 0 ? "no document (empty input)" : "unexpected end of input";
  int c = input.last();
  if ((c == '[' || c == '{') && deepest >= kJsonMaxDepth)
    return "nesting deeper than " + std::to_string(kJsonMaxDepth) + " levels";
  if (input.offset() == 1 && c == 0xEF) return "unexpected byte 0xEF (JSON has no byte-order mark)";
  char text[48];
  if (c >= 0x21 && c < 0x7F) {
    std::snprintf(text, sizeof text, "unexpected character '%c'", c);
  } else if (c == 0) {
    std::snprintf(text, sizeof text, "unexpected zero byte");
  } else {
    std::snprintf(text, sizeof text, "unexpected byte 0x%02X", c);
  }
  return text;
}

// What a reader needs to say where it stopped: the document read one byte
// per read (JSON; UBJSON reads exact counts anyway).
struct Source {
  InputFile file;
  Held<TrackedInput> input;
};

bool openSource(std::string_view path, int32_t perRead, Source& source) {
  if (!source.file.open(path)) return false;
  source.input.reset(new TrackedInput(source.file.file(), perRead));
  return true;
}

// Parses the whole input into `handler`; on failure prints where and why.
// After the document only white space may follow.
int readJson(Source& source, IAttributeHandler* handler, DepthHandler* depth) {
  TrackedInput& input = *source.input;
  if (JsonParse(&input, handler) != kResultOk) {
    bool end = input.atEnd();
    return fail(source.file.label() + ": " + input.where(end) + ": " +
                whyJsonStopped(input, depth ? depth->deepest() : 0));
  }
  if (!input.onlyWhitespaceLeft()) {
    if (input.failed()) return fail(source.file.label() + ": read error");
    return fail(source.file.label() + ": " + input.where(false) + ": data after the document");
  }
  return kExitOk;
}

int readUBJson(Source& source, IAttributeHandler* handler) {
  TrackedInput& input = *source.input;
  if (UBJsonParse(&input, handler) != kResultOk) {
    std::string why = input.failed()  ? "read error"
                      : input.atEnd() ? (input.offset() == 0 ? "no document (empty input)" : "unexpected end of input")
                                      : "not a UBJSON item, or nested too deep";
    return fail(source.file.label() + ": byte offset " + std::to_string(input.offset()) + ": " + why);
  }
  char extra;
  if (input.read(&extra, 1) == 1)
    return fail(source.file.label() + ": byte offset " + std::to_string(input.offset() - 1) +
                ": data after the document");
  return input.failed() ? fail(source.file.label() + ": read error") : kExitOk;
}

// Runs `read` with a writer over standard output; ends a text with a line
// end like its own.
template <class Read>
int convert(IAttributeHandler* (*create)(IStream*, int32_t), int32_t flags, const char* lineEnd, Read read) {
  Held<FileStream> out(FileStream::create(stdout));
  if (!out) return fail("out of memory");
  Held<IAttributeHandler> writer(create(out.get(), flags));
  if (!writer) return fail("out of memory");
  int status = read(writer.get());
  writer.reset();  // writes what is still buffered
  if (status == kExitOk && lineEnd) out->write(lineEnd, static_cast<int32_t>(std::strlen(lineEnd)));
  if (out->failed()) return fail("cannot write standard output");
  return status;
}

int expectOneFile(const ParsedArgs& parsed, std::string_view& path) {
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 1) return usageError("expected at most one FILE");
  path = parsed.operands.empty() ? "-" : parsed.operands[0];
  return kExitOk;
}

int runJson(const std::vector<std::string_view>& args) {
  if (args.empty()) return usageError("expected fmt, to-ubjson or check");
  std::string_view action = args[0];
  std::vector<std::string_view> rest(args.begin() + 1, args.end());
  std::string_view path;
  // JSON is handed to the reader one byte per read, so that it stops right
  // on the byte a message points at.
  Source source;
  if (action == "fmt") {
    ParsedArgs parsed = parseArgs(rest, {"--compact"}, {});
    if (int status = expectOneFile(parsed, path)) return status;
    if (!openSource(path, 1, source)) return kExitFailure;
    bool compact = parsed.has("--compact");
    return convert(JsonStringify, compact ? kJsonCompact : 0, compact ? "\n" : "\r\n",
                   [&](IAttributeHandler* writer) { return readJson(source, writer, nullptr); });
  }
  if (action == "to-ubjson") {
    ParsedArgs parsed = parseArgs(rest, {"--single"}, {});
    if (int status = expectOneFile(parsed, path)) return status;
    if (!openSource(path, 1, source)) return kExitFailure;
    // 64-bit floats unless asked: a converter must not lose precision.
    int32_t flags = parsed.has("--single") ? 0 : kJsonDoublePrecision;
    return convert(UBJsonWrite, flags, nullptr,
                   [&](IAttributeHandler* writer) { return readJson(source, writer, nullptr); });
  }
  if (action == "check") {
    ParsedArgs parsed = parseArgs(rest, {}, {});
    if (int status = expectOneFile(parsed, path)) return status;
    if (!openSource(path, 1, source)) return kExitFailure;
    Held<DepthHandler> handler(new DepthHandler);
    return readJson(source, handler.get(), handler.get());
  }
  return usageError("unknown action '" + std::string(action) + "' (expected fmt, to-ubjson or check)");
}

int runUBJson(const std::vector<std::string_view>& args) {
  if (args.empty()) return usageError("expected to-json");
  std::string_view action = args[0];
  if (action != "to-json") return usageError("unknown action '" + std::string(action) + "' (expected to-json)");
  std::vector<std::string_view> rest(args.begin() + 1, args.end());
  ParsedArgs parsed = parseArgs(rest, {"--compact"}, {});
  std::string_view path;
  if (int status = expectOneFile(parsed, path)) return status;
  Source source;
  if (!openSource(path, 0, source)) return kExitFailure;
  bool compact = parsed.has("--compact");
  return convert(JsonStringify, compact ? kJsonCompact : 0, compact ? "\n" : "\r\n",
                 [&](IAttributeHandler* writer) { return readUBJson(source, writer); });
}

}  // namespace

extern const Command kJsonCommand = {
    "json",
    "fmt|to-ubjson|check [OPTION] [FILE]",
    "lay out, convert to UBJSON or check a JSON document",
    "  fmt          write FILE again as JSON: one item per line, tab-indented,\n"
    "               CR LF line ends (true and false stay, numbers as the reader\n"
    "               read them: integers, or floats with all their digits)\n"
    "    --compact  everything on one line\n"
    "  to-ubjson    write FILE as UBJSON, floats as 64-bit D items\n"
    "    --single   floats as 32-bit d items (values a float cannot hold stay D)\n"
    "  check        exit 0 when FILE is one JSON object or array (and white space\n"
    "               after it), else say where the reader stopped and why\n"
    "A document that does not read says where the reader stopped (line, column\n"
    "and byte offset) and why, and exits 1; output already written stays.\n",
    runJson,
};

extern const Command kUBJsonCommand = {
    "ubjson",
    "to-json [--compact] [FILE]",
    "convert a UBJSON document to JSON",
    "  to-json      write FILE as JSON, laid out as 'ryxtext json fmt' does\n"
    "    --compact  everything on one line\n",
    runUBJson,
};

}  // namespace tool
