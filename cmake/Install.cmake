# Install rules and the Debian package.
#
#   cmake --install build --prefix DIR   DIR/bin/{twpack,twseal,twsample}
#                                        DIR/lib/tarnwick/twinstall
#                                        DIR/share/man/man1/*.1.gz
#                                        DIR/share/doc/tarnwick-install/
#   make package                         build/tarnwick-install_VERSION_ARCH.deb
#   make package-check                   lintian on it, and a second build compared
include(GNUInstallDirs)

set(TW_TOOLS twpack twseal twsample)
set(TW_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tarnwick-install)
install(TARGETS ${TW_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Stripping (cpack, cmake --install --strip) also drops the compiler's note
# in .comment and any plain .note section, as Debian's own strip step does.
foreach(tool ${TW_TOOLS})
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${tool}\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
endforeach()
# The installer image is machine code that only twpack reads, so it lives
# under lib, not share. It is copied byte for byte: it is input to twpack,
# and an install step that stripped or relinked it would change every
# installer file packed from it.
install(PROGRAMS $<TARGET_FILE:twinstall> DESTINATION lib/tarnwick)
install(FILES README.md DESTINATION ${TW_DOC_DIR})
# The licence in the machine-readable form Debian reads.
install(FILES packaging/copyright DESTINATION ${TW_DOC_DIR})

# Man pages and the changelog compressed as Debian installs them; -n leaves
# the name and time out of the gzip header, so the package is the same from
# build to build.
set(TW_GZIPPED)
function(tw_gzip source out destination)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gz
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/${source} > ${CMAKE_BINARY_DIR}/${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    VERBATIM)
  install(FILES ${CMAKE_BINARY_DIR}/${out} DESTINATION ${destination})
  set(TW_GZIPPED ${TW_GZIPPED} ${CMAKE_BINARY_DIR}/${out} PARENT_SCOPE)
endfunction()
file(GLOB TW_MAN_PAGES RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
foreach(page ${TW_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  tw_gzip(${page} gz/${name}.gz ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# A package whose version has no Debian revision is native: its changelog
# is changelog.gz.
tw_gzip(packaging/changelog gz/changelog.gz ${TW_DOC_DIR})
add_custom_target(package_files ALL DEPENDS ${TW_GZIPPED})

# The package. Depends comes from cmake/DebianDepends.cmake, which cpack
# runs first: what dpkg-shlibdeps finds the tools link, merged with what the
# installer image needs (libtinfo, every symbol it uses there since version
# 6, and libc 2.36 for its packed relocations).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick-install)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tarnwick release tools: installer image, packer and sealer")
set(CPACK_PACKAGE_DESCRIPTION "twpack builds, lists, verifies and unpacks Tarnwick installer\n\
files; twseal seals a release ZIP against damage and checks the seal;\n\
twsample writes a stand-in release. The text-mode installer image\n\
that twpack packs is in /usr/lib/tarnwick.")
set(CPACK_PACKAGE_CONTACT "Tarnwick Install maintainers <maintainers@tarnwick.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/DebianDepends.cmake)
set(CPACK_TW_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(CPACK_TW_TOOLS ${TW_TOOLS})
set(CPACK_TW_IMAGE_DEPENDS "libc6 (>= 2.36), libtinfo6 (>= 6)")
# Release archives are made with zip; checking them takes unzip.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zip, unzip")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Strips what install(TARGETS) installs, the tools; the image, installed as
# a plain program, stays byte for byte as built.
set(CPACK_STRIP_FILES ON)
include(CPack)

# A test installs into a fresh prefix and runs what it installed.
if(BUILD_TESTING)
  add_test(NAME InstallIntoPrefix
    COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/check-install.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
endif()
