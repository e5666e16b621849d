# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX thread model, which
# std::thread needs). Programs link statically, so that wine runs them without mingw's DLLs;
# tests run through wine, the emulator CTest puts in front of each cross-built program.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QLMR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QLMR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QLMR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QLMR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QLMR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(QLMR_WINE NAMES wine wine64)
if(QLMR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QLMR_WINE})
endif()
