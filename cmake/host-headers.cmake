# Header-only libraries in a cross build: the build machine's headers serve, copied apart
# so that the cross compiler sees no other header of the build machine.
#   toruvo_host_headers(TARGET FOLDER HEADER)
# makes the interface library TARGET whose include folder holds /usr/include/FOLDER, found
# by HEADER (a path below /usr/include).
function(toruvo_host_headers target folder header)
  find_path(TORUVO_HOST_${target} ${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(COPY ${TORUVO_HOST_${target}}/${folder} DESTINATION ${CMAKE_BINARY_DIR}/host-headers/${target})
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/host-headers/${target})
endfunction()
