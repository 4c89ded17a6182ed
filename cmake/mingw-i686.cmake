# Cross build for 32-bit Windows with mingw-w64 (posix threads). A compile check:
# Debian's 64-bit Wine does not start 32-bit programs, so nothing is run.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TORUVO_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
