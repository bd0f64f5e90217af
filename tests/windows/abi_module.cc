#include "abi_module.h"

// <windows.h> first: the other system headers build on it.
#include <windows.h>
//
#include <oleauto.h>

namespace dll {
namespace {
HMODULE gModule = nullptr;
}  // namespace

bool load() {
  gModule = LoadLibraryW(L"ryxtext.dll");
  return gModule != nullptr;
}

bool unload() {
  BOOL freed = FreeLibrary(gModule);
  gModule = nullptr;
  return freed != FALSE;
}

bool isMapped() { return GetModuleHandleW(L"ryxtext.dll") != nullptr; }

void* symbol(const char* name) { return gModule ? reinterpret_cast<void*>(GetProcAddress(gModule, name)) : nullptr; }

unsigned systemStringLength(const char16_t* string) {
  return SysStringLen(reinterpret_cast<BSTR>(const_cast<char16_t*>(string)));
}

}  // namespace dll
