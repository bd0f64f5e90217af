// The DLL as a module built by another Windows toolchain reaches it:
// LoadLibraryW and GetProcAddress, nothing linked. Declared without
// <windows.h>, whose COM headers have an IUnknown and an IStream of their
// own: the translation units that include the library's headers stay apart
// from the one that includes the system's (abi_module.cc).
#ifndef RYXTEXT_TESTS_WINDOWS_ABI_MODULE_H_
#define RYXTEXT_TESTS_WINDOWS_ABI_MODULE_H_

namespace dll {

// Loads ryxtext.dll from the program's folder; false when it cannot.
bool load();
// Frees it; false when the system refuses.
bool unload();
// Whether the process still has ryxtext.dll mapped.
bool isMapped();
// The export named `name`, null when the DLL is not loaded or lacks it.
void* symbol(const char* name);
// The length in units that an automation string records before its text
// (SysStringLen), as the system's own code reads a platform string.
unsigned systemStringLength(const char16_t* string);

}  // namespace dll

#endif  // RYXTEXT_TESTS_WINDOWS_ABI_MODULE_H_
