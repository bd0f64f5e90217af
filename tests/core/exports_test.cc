// The shared library's dynamic symbol table holds the exported C functions
// and nothing else: no C++ symbol, no operator new, no GNU unique symbol.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The exports built so far, by name.
const std::set<std::string> kExpectedExports = {
    "GetEmptyString",
    "GetConstantString",
    "GetConstantCString",
    "CreateMutableCString",
    "HashCString",
    "ParseVariantString",
    "CreateStringDictionary",
    "CreateCStringDictionary",
    "core_malloc", "core_malloc_debug", "core_realloc", "core_realloc_debug",
    "core_free", "core_check_ptr", "core_check_heap",
    "GetUnicodeUtilities",
    "CreateTransformStream",
    "CreateTextStreamer",
    "CreateXmlParser",
    "CreateXmlWriter",
    "CreateTextWriter",
    "CreateDataTransformer",
    "Crc32",
    "CreateRegularExpression",
    "JsonParse",
    "JsonStringify",
    "UBJsonParse",
    "UBJsonWrite",
    "CreateTranslationTable",
};

struct DynamicSymbol {
  std::string name;
  unsigned char binding;
  unsigned char type;
};

// The defined symbols of the file's .dynsym section.
std::vector<DynamicSymbol> definedDynamicSymbols(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<DynamicSymbol> symbols;
  if (image.size() < sizeof(Elf64_Ehdr)) return symbols;
  auto header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
  auto sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNSYM) continue;
    const char* names = image.data() + sections[sections[i].sh_link].sh_offset;
    auto table = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
    size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
    for (size_t k = 1; k < count; ++k) {
      if (table[k].st_shndx == SHN_UNDEF) continue;
      symbols.push_back({names + table[k].st_name, ELF64_ST_BIND(table[k].st_info), ELF64_ST_TYPE(table[k].st_info)});
    }
  }
  return symbols;
}

TEST(ExportsTest, DynamicSymbolTableHoldsExactlyTheExports) {
  std::vector<DynamicSymbol> symbols = definedDynamicSymbols(RYXTEXT_LIBRARY_PATH);
  ASSERT_FALSE(symbols.empty()) << "could not read " << RYXTEXT_LIBRARY_PATH;
  std::set<std::string> functions;
  for (const DynamicSymbol& symbol : symbols) {
    if (symbol.name == "RYXTEXT_1") continue;  // the version node's own symbol
    EXPECT_EQ(symbol.type, STT_FUNC) << symbol.name;
    EXPECT_EQ(symbol.binding, STB_GLOBAL) << symbol.name << " (GNU unique or weak symbols pin the library)";
    functions.insert(symbol.name);
  }
  EXPECT_EQ(functions, kExpectedExports);
}

}  // namespace
