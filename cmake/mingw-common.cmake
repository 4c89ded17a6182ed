# What both mingw-w64 toolchain files share; each sets CMAKE_SYSTEM_PROCESSOR and
# TORUVO_MINGW_TRIPLE first.
set(CMAKE_SYSTEM_NAME Windows)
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
# Everything static: the programs then need only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
