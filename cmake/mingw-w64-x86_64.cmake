# Cross-building ryxtext.dll for 64-bit Windows with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64-posix: GCC with the posix thread model, whose
# std::thread and thread-safe statics run on winpthreads). The programs it
# builds run here under Wine (cmake/windows.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(RYXTEXT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RYXTEXT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RYXTEXT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RYXTEXT_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${RYXTEXT_MINGW_TRIPLE}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${RYXTEXT_MINGW_TRIPLE})
# Libraries and headers from the target's root only; programs from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks in the target's root only, never at the host's packages.
set(ENV{PKG_CONFIG_LIBDIR} ${CMAKE_FIND_ROOT_PATH}/lib/pkgconfig:${CMAKE_FIND_ROOT_PATH}/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# zlib linked in, as the rest of the run-time (cmake/windows.cmake).
set(ZLIB_USE_STATIC_LIBS ON)
