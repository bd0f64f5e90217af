// The translation table's MO loader over any bytes, read through a seekable
// memory stream in chunks that follow the input.
// Invariants:
// - load succeeds exactly when the bytes are a catalog by the format's own
//   rules (checked here independently: the magic number in either byte
//   order, both descriptor tables and every string with its NUL inside the
//   bytes, the strings together at most twice as long as the bytes), and
//   fails with kResultFailed otherwise, adding nothing;
// - every entry the listener hears is found again: with its context, the
//   translation last loaded for that context and key; a key heard with one
//   context only gives that translation for every context;
// - loading the same bytes in other chunks gives the same entries;
// - every entry heard has its text as form 0, and plural look-ups of it
//   under the header's rule (however hostile) give a form or the fallback.
#include <ryxtext/caller_object.h>
#include <ryxtext/translation.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "support/memory_stream.h"

namespace {

uint32_t wordAt(const std::string& bytes, uint64_t offset, bool big) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t byte = static_cast<uint8_t>(bytes[offset + i]);
    value |= byte << (big ? 24 - 8 * i : 8 * i);
  }
  return value;
}

bool isCatalog(const std::string& bytes) {
  if (bytes.size() < 28) return false;
  bool big;
  if (wordAt(bytes, 0, false) == 0x950412DE) {
    big = false;
  } else if (wordAt(bytes, 0, true) == 0x950412DE) {
    big = true;
  } else {
    return false;
  }
  uint64_t count = wordAt(bytes, 8, big);
  uint64_t stringBytes = 0;
  for (uint64_t table : {wordAt(bytes, 12, big), wordAt(bytes, 16, big)}) {
    if (table + 8 * count > bytes.size()) return false;
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t length = wordAt(bytes, table + 8 * i, big), offset = wordAt(bytes, table + 8 * i + 4, big);
      if (offset + length + 1 > bytes.size()) return false;
      stringBytes += length + 1;
    }
  }
  // The strings together may share bytes up to twice the catalog's size.
  return stringBytes <= 2 * static_cast<uint64_t>(bytes.size());
}

std::string utf8Of(const String& text) {
  std::string out;
  int32_t units = text.length();
  if (units == 0) return out;
  out.resize(static_cast<size_t>(units) * 3 + 1);
  FUZZ_CHECK(text->toCString(kEncodingUtf8, out.data(), static_cast<int32_t>(out.size())) == kResultOk);
  out.resize(strlen(out.c_str()));
  return out;
}

struct Heard {
  std::string context, key, text;
};

class Listener final : public CallerObject<ITranslationListener> {
 public:
  tresult translationLoaded(const CString* context, const CString* key, const String* text) override {
    heard.push_back({context->text() ? context->text() : "", key->text() ? key->text() : "", utf8Of(*text)});
    return kResultOk;
  }
  std::vector<Heard> heard;
};

// Loads `bytes` read `chunk` bytes at a time (0: all); the entries heard.
std::vector<Heard> load(const std::string& bytes, int32_t chunk, bool expectOk) {
  ITranslationTable* table = CreateTranslationTable();
  FUZZ_CHECK(table);
  testing_support::MemoryStream* stream = testing_support::MemoryStream::create(bytes);
  stream->setMaxChunk(chunk);
  Listener listener;
  tresult result = table->load(stream, &listener);
  FUZZ_CHECK(result == (expectOk ? kResultOk : kResultFailed));
  if (!expectOk) FUZZ_CHECK(listener.heard.empty());

  std::map<std::pair<std::string, std::string>, std::string> last;
  std::map<std::string, std::set<std::string>> contextsOf;
  for (const Heard& h : listener.heard) {
    last[{h.context, h.key}] = h.text;
    contextsOf[h.key].insert(h.context);
  }
  for (const auto& [place, text] : last) {
    const auto& [context, key] = place;
    if (key.empty()) continue;  // an empty key is never looked up
    String out;
    CString contextValue(context.c_str()), keyValue(key.c_str());
    bool single = contextsOf[key].size() == 1;
    if (!single && context.empty()) continue;  // the first item answers, whichever it is
    FUZZ_CHECK(table->translateCString(&out, &contextValue, &keyValue) == kResultOk);
    FUZZ_CHECK(utf8Of(out) == text);
    if (single) {
      CString other("another context");
      FUZZ_CHECK(table->translateCString(&out, &other, &keyValue) == kResultOk);
      FUZZ_CHECK(utf8Of(out) == text);
    }
  }
  // Plural look-ups of every key heard, under whatever rule the header
  // gave: a form or the fallback, never a failure; form 0 is the text.
  void* plurals = nullptr;
  FUZZ_CHECK(table->queryInterface(IPluralTranslationTable::iid, &plurals) == kResultOk);
  auto* pluralTable = static_cast<IPluralTranslationTable*>(plurals);
  for (const auto& [place, text] : last) {
    const auto& [context, key] = place;
    CString contextValue(context.c_str()), keyValue(key.c_str()), pluralValue("p");
    String out;
    FUZZ_CHECK(pluralTable->getForm(&out, &contextValue, &keyValue, 0) == kResultOk);
    FUZZ_CHECK(utf8Of(out) == text);
    for (uint64_t count : {0ull, 1ull, 2ull, 5ull, 11ull, 101ull, 18446744073709551615ull}) {
      tresult result = pluralTable->translatePluralCString(&out, &contextValue, &keyValue, &pluralValue, count);
      FUZZ_CHECK(result == kResultOk || result == kResultFalse);
    }
  }
  pluralTable->release();
  stream->release();
  table->release();
  return listener.heard;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  bool valid = isCatalog(bytes);
  std::vector<Heard> whole = load(bytes, 0, valid);
  fuzz::Generator generator(fuzz::hashBytes(data, size));
  std::vector<Heard> chunked = load(bytes, static_cast<int32_t>(fuzz::chunkLength(generator)), valid);
  FUZZ_CHECK(whole.size() == chunked.size());
  for (size_t i = 0; i < whole.size(); ++i)
    FUZZ_CHECK(whole[i].context == chunked[i].context && whole[i].key == chunked[i].key &&
               whole[i].text == chunked[i].text);
  return 0;
}
