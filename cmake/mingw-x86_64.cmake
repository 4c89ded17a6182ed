# Cross build for 64-bit Windows with mingw-w64 (posix threads, needed by GoogleTest).
# Test programs run through Wine: CTest and GoogleTest discovery use the emulator.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TORUVO_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
if(EXISTS /usr/lib/wine/wine64)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
endif()
