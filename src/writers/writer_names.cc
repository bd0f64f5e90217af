/*
 * Maps each WriterName to its text and to a String built from that text on first request. The
 * enumerator's value is the index into both the text table and a table of getters, so a lookup is
 * one indexed call.
 */
#include "writers/writer_names.h"

#include <new>
#include <utility>

#include "collections/static_values.h"
#include "core/process_wide.h"

namespace ryx {
namespace {

// The order must follow WriterName: kMeta is 3 and finds "meta" at index 3.
constexpr const char* kTexts[] = {
    "html",
    "head",
    "title",
    "meta",
    "style",
    "name",
    "http-equiv",
    "content",
    "content-type",
    "-//W3C//DTD HTML 4.01 Transitional//EN",
    "book",
    "refentry",
    "refmeta",
    "refentrytitle",
    "refnamediv",
    "refname",
    "refpurpose",
    "refsect1",
    "-//OASIS//DTD DocBook XML V4.2//EN",
    // The published address of the DTD; resolved through the XML catalog
    // by validating readers.
    "http://www.oasis-open.org/docbook/xml/4.2/docbookx.dtd",
};
// Catches a name added without its text, or the reverse, but not two entries in the wrong order.
static_assert(sizeof kTexts / sizeof kTexts[0] == static_cast<size_t>(WriterName::kCount));

// A template, so that each name has a static value of its own.
template <WriterName kName>
const String* constantOf() {
  // Built on first use; a refused block leaves it absent, to be tried again.
  static ProcessWide<String> value([](void* storage) {
    const String* constant = GetConstantString(kTexts[static_cast<int>(kName)]);
    if (!constant) return false;
    new (storage) String(*constant);
    return true;
  });
  return value.get();
}

template <int... kIndices>
const String* lookUp(WriterName name, std::integer_sequence<int, kIndices...>) {
  using Getter = const String* (*)();
  // Expands to one getter per index from 0 to kCount - 1; kCount itself is not a valid name.
  static constexpr Getter kGetters[] = {&constantOf<static_cast<WriterName>(kIndices)>...};
  return kGetters[static_cast<int>(name)]();
}

}  // namespace

const String& writerName(WriterName name) {
  const String* value = lookUp(name, std::make_integer_sequence<int, static_cast<int>(WriterName::kCount)>());
  return value ? *value : emptyStringValue();
}

const char* writerNameText(WriterName name) { return kTexts[static_cast<int>(name)]; }

}  // namespace ryx
