// The shared library's dynamic symbol table holds the exported C functions
// and nothing else: no C++ symbol, no operator new, no GNU unique symbol.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The library's exports: the names in the global part of the version
// script that links it (cmake/ryxtext.map), comments left out.
std::set<std::string> versionScriptExports(const char* path) {
  std::ifstream file(path);
  std::string script((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Comments go before the labels are searched for, so a label or name inside a comment is not
  // taken for a real one. Each pass removes one comment, and an unclosed one is cut to the end of
  // the text.
  for (size_t open; (open = script.find("/*")) != std::string::npos;) {
    size_t close = script.find("*/", open);
    script.erase(open, close == std::string::npos ? std::string::npos : close + 2 - open);
  }
  std::set<std::string> names;
  size_t global = script.find("global:");
  size_t local = script.find("local:");
  // Without both labels in this order the set stays empty, and the test's count of 29 fails.
  if (global == std::string::npos || local == std::string::npos || local < global) return names;
  std::string name;
  // The 7 is the length of "global:". Any character outside letters, digits and underscore ends a
  // name, so "Foo; Bar_2;" gives Foo and Bar_2.
  for (char c : script.substr(global + 7, local - global - 7)) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      name += c;
    } else if (!name.empty()) {
      names.insert(name);
      name.clear();
    }
  }
  return names;
}

struct DynamicSymbol {
  // A copy, so the name outlives the file image it was read from.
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
      symbols.push_back({names + table[k].st_name, static_cast<unsigned char>(ELF64_ST_BIND(table[k].st_info)),
                         static_cast<unsigned char>(ELF64_ST_TYPE(table[k].st_info))});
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
  std::set<std::string> expected = versionScriptExports(RYXTEXT_VERSION_SCRIPT);
  EXPECT_EQ(expected.size(), 29u) << "the library has 29 exports; read from " << RYXTEXT_VERSION_SCRIPT;
  // Comparing whole sets catches a missing export as well as an extra one.
  EXPECT_EQ(functions, expected);
}

}  // namespace
