# What `cmake --install` puts in place, and the packages CPack makes of it:
#   POSIX:   bin/toruvo, the manual page toruvo(1), bash, zsh and fish completion, the
#            licence texts, the sample disks (share/doc/toruvo/examples); under the prefix
#            /usr also Debian's changelog and lintian override. `cpack -G DEB` in the build
#            folder makes the Debian package.
#   Windows: toruvo.exe (the Windows program), toruvo-cli.exe (the command-line tool),
#            README, LICENSE and the licence texts of what is linked into them, in one
#            folder; `cpack -G ZIP` makes the zip.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME toruvo)
set(CPACK_PACKAGE_VENDOR "Toruvo developers")
set(CPACK_PACKAGE_CONTACT "Toruvo developers <toruvo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Look inside NEC PC-8801/PC-8001 floppy-disk images (D88)")
set(CPACK_PACKAGE_DESCRIPTION "toruvo reads D88 floppy-disk images of NEC PC-8801 and PC-8001
computers, mounts their N88-DISK BASIC or Micro Disk Basic volume, lists
the catalogue, turns tokenized BASIC programs into text listings and
extracts files. It also makes blank disks and puts, deletes and renames
files on them.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  if(TARGET toruvo_gui)
    install(TARGETS toruvo_gui RUNTIME DESTINATION .)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/licenses/README ${PROJECT_SOURCE_DIR}/licenses/CLI11.txt
          ${PROJECT_SOURCE_DIR}/licenses/protected-key.txt DESTINATION licenses)
  # The mingw-w64 run-time with winpthreads, and the GCC run-time libraries, are linked in
  # statically: their notices come from the compiler's Debian packages.
  string(REPLACE "_" "-" arch ${CMAKE_SYSTEM_PROCESSOR})
  foreach(notice "mingw-w64-${arch}-dev=mingw-w64-runtime.txt" "gcc-mingw-w64-base=gcc-runtime.txt")
    string(REPLACE "=" ";" parts ${notice})
    list(GET parts 0 pkg)
    list(GET parts 1 name)
    if(EXISTS /usr/share/doc/${pkg}/copyright)
      install(FILES /usr/share/doc/${pkg}/copyright DESTINATION licenses RENAME ${name})
    endif()
  endforeach()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME toruvo-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  # As Debian's policy asks: the manual page and the changelog compressed with gzip -9n
  # (no name or time stamp inside, so the same sources give the same package).
  set(TORUVO_DEB_VERSION ${PROJECT_VERSION}-1)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.Debian.in ${CMAKE_BINARY_DIR}/changelog.Debian @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/toruvo.1.gz ${CMAKE_BINARY_DIR}/changelog.Debian.gz
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" gzip ${PROJECT_SOURCE_DIR}/docs/toruvo.1 ${CMAKE_BINARY_DIR}/toruvo.1.gz
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" gzip ${CMAKE_BINARY_DIR}/changelog.Debian
            ${CMAKE_BINARY_DIR}/changelog.Debian.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/toruvo.1 ${CMAKE_BINARY_DIR}/changelog.Debian
    VERBATIM)
  add_custom_target(toruvo_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/toruvo.1.gz ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
  install(FILES ${CMAKE_BINARY_DIR}/toruvo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Debian's own files, only where Debian's files go (the prefix /usr, which the package
  # is made under): changelog.Debian and what lintian is told to let pass, each with its
  # reason (cmake/lintian-overrides), mean nothing under /usr/local or another prefix.
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/toruvo\" TYPE FILE
           FILES \"${CMAKE_BINARY_DIR}/changelog.Debian.gz\")
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/lintian/overrides\" TYPE FILE
           RENAME toruvo FILES \"${PROJECT_SOURCE_DIR}/cmake/lintian-overrides\")
    endif()")
  # The sample disks the manual's examples use.
  install(FILES ${PROJECT_SOURCE_DIR}/samples/n88.d88 ${PROJECT_SOURCE_DIR}/samples/micro.d88
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/toruvo/examples)
  # The completions of bash, zsh and fish, where each shell looks for those of packages.
  install(FILES ${PROJECT_SOURCE_DIR}/completion/toruvo
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/_toruvo DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/toruvo.fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
  # Debian's copyright file: this program's licence, that of CLI11, compiled in, and the
  # credit of the protected programs' key.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE own)
  file(READ ${PROJECT_SOURCE_DIR}/licenses/CLI11.txt cli11)
  file(READ ${PROJECT_SOURCE_DIR}/licenses/protected-key.txt key)
  file(WRITE ${CMAKE_BINARY_DIR}/copyright "toruvo\n\n${own}\n\n${cli11}\n\n${key}")
  install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/toruvo)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)  # the Debian revision: version 0.1.0-1
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
  # The libraries it really needs, from dpkg-shlibdeps (libstdc++ and libgcc are linked in).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
