// ryxtext render: a JSON description of a document (README, "Document
// descriptions") written as plain text, XML, HTML 4.01, DocBook XML 4.2 or
// RTF through the library's document writers.
//
// Three steps, so that bad input never yields partial output: the JSON is
// read with the library's reader into a small tree; the tree is checked
// and turned into the tool's document (every fault named by the path of
// its element, "/body/2/rows/1"), and checked once more against what the
// chosen format can hold; only then is the document written, into memory,
// and copied to standard output once the writer has closed cleanly.
//
// The steps live in files of their own: render_json_tree (the JSON tree),
// render_description.cc (the description reader, render_document.h),
// render_format_check (the format checks), render_writers (the renderers).
#include <ryxtext/streams.h>

#include <string>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "held.h"
#include "input_file.h"
#include "render_document.h"
#include "render_format_check.h"
#include "render_json_tree.h"
#include "render_writers.h"

namespace tool {
namespace {

// Declared ahead of its definition because the command table entry just below takes its address.
// Both declaration and definition sit in the unnamed namespace, so the function is reachable from
// elsewhere only through kRenderCommand.
int runRender(const std::vector<std::string_view>& args);

}  // namespace

extern const Command kRenderCommand = {
    "render", "--format FORMAT [--encoding ENC] [--bom] [FILE]",
    "write a JSON document as text, XML, HTML, DocBook or RTF",
    "  --format FORMAT text, xml, html (HTML 4.01), docbook (DocBook XML 4.2) or rtf\n"
    "  --encoding ENC  utf8 (the default), utf16le, utf16be, latin1 or ascii; the\n"
    "                  markup formats write characters outside ENC as character\n"
    "                  references, text refuses them; RTF is always 7-bit ASCII\n"
    "  --bom           begin UTF-8 output with a byte order mark\n"
    "The description is a JSON object with a title and a body of elements\n"
    "(sections, headings, paragraphs, lists, tables, anchors, rules, code); see\n"
    "share/doc/ryxtext/README.md. Elements a format cannot hold are named by path.\n",
    runRender};

namespace {

int runRender(const std::vector<std::string_view>& args) {
  ParsedArgs parsed = parseArgs(args, {"--bom"}, {"--format", "--encoding"});
  if (!parsed.error.empty()) return usageError(parsed.error);
  if (parsed.operands.size() > 1) return usageError("expected at most one FILE");
  if (!parsed.has("--format")) return usageError("--format is required");
  std::string_view formatName = parsed.value("--format", "");
  const render::FormatName* format = nullptr;
  for (const render::FormatName& entry : render::kFormats) {
    if (formatName == entry.name) format = &entry;
  }
  if (!format) return usageError("unknown format '" + std::string(formatName) + "'");
  std::string_view encodingName = parsed.value("--encoding", "utf8");
  const render::EncodingName* encoding = nullptr;
  for (const render::EncodingName& entry : render::kEncodings) {
    if (encodingName == entry.name) encoding = &entry;
  }
  if (!encoding) return usageError("unknown encoding '" + std::string(encodingName) + "'");

  InputFile input;
  if (!input.open(parsed.operands.empty() ? "-" : parsed.operands[0])) return kExitFailure;
  std::string error;
  render::Json tree;
  if (!render::readJsonTree(input.file(), tree, error)) return fail(input.label() + ": " + error);
  render::Document document;
  if (!render::readDocument(tree, document, error)) return fail(input.label() + ": " + error);
  if (!render::checkFormat(document, format->format, *encoding, error)) return fail(input.label() + ": " + error);

  // The output, gathered in memory until the writer has closed cleanly.
  Held<OwnedMemoryStream> output(new OwnedMemoryStream);
  if (!render::renderDocument(document, format->format, output.get(), *encoding, error)) return fail(error);
  // The writers mark UTF-8 too; like the other filters, render leaves the
  // mark out of UTF-8 unless asked (UTF-16 keeps its byte order mark).
  std::string_view bytes = output->text();
  if (encoding->encoding == kEncodingUtf8 && !parsed.has("--bom") && bytes.substr(0, 3) == "\xEF\xBB\xBF")
    bytes.remove_prefix(3);
  if (!writeOut(bytes)) return fail("cannot write standard output");
  return kExitOk;
}

}  // namespace
}  // namespace tool
