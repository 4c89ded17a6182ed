# Cross build for 32-bit Windows with mingw-w64 (posix threads). A compile check:
# Debian's 64-bit Wine does not start 32-bit programs, so nothing is run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TORUVO_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TORUVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TORUVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TORUVO_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TORUVO_MINGW_TRIPLE})
# Libraries cross-built for this target (GoogleTest from /usr/src/googletest, built by
# tests/wine/run.sh): build/mingw-deps, or the folder named by TORUVO_MINGW_DEPS.
if(DEFINED ENV{TORUVO_MINGW_DEPS})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{TORUVO_MINGW_DEPS})
elseif(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../build/mingw-deps/${TORUVO_MINGW_TRIPLE})
  list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_CURRENT_LIST_DIR}/../build/mingw-deps/${TORUVO_MINGW_TRIPLE})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
