# Cross build for 64-bit Windows with Debian's mingw-w64 (x86_64-w64-mingw32,
# win32 thread model). Used by `scripts/build win64`.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZV_MINGW_TRIPLET x86_64-w64-mingw32)
# The win32 thread model needs no winpthread DLL; the plain names are
# alternatives that may point at the posix model.
set(CMAKE_C_COMPILER ${ZV_MINGW_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${ZV_MINGW_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${ZV_MINGW_TRIPLET}-windres)
set(ZV_MINGW_OBJDUMP ${ZV_MINGW_TRIPLET}-objdump)
set(ZV_MINGW_WIDL ${ZV_MINGW_TRIPLET}-widl)

set(CMAKE_FIND_ROOT_PATH /usr/${ZV_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The images carry their runtime: no libgcc or libstdc++ DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
