# Install rules and the Debian package.
#
#   cmake --install build --prefix DIR   DIR/bin/{twpack,twseal,sample_release}
#                                        DIR/share/tarnwick/twinstall
#                                        DIR/share/man/man1/{twpack,twseal}.1.gz
#   make package                         build/tarnwick-install_VERSION_ARCH.deb
include(GNUInstallDirs)

install(TARGETS twpack twseal sample_release RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The installer image is copied byte for byte: it is input to twpack, and an
# install step that stripped or relinked it would change every installer
# file packed from it.
install(PROGRAMS $<TARGET_FILE:twinstall> DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwick)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick-install)

# Man pages compressed as Debian installs them; -n leaves the name and time
# out of the gzip header, so the package is the same from build to build.
set(TW_MAN_PAGES)
foreach(page twpack.1 twseal.1)
  set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/man/${page} > ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}
    VERBATIM)
  list(APPEND TW_MAN_PAGES ${out})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${TW_MAN_PAGES})
install(FILES ${TW_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package. The tools' run-time dependencies (libc, libstdc++, libgcc)
# come from dpkg-shlibdeps, which reads what the installed programs link. It
# cannot read the installer image, whose section headers are cut off, so the
# image's needs are named here: its C library calls are versioned 2.36 at
# most, and every symbol it uses from libtinfo has been there since version 6.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick-install)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tarnwick release tools: installer image, packer and sealer")
set(CPACK_PACKAGE_DESCRIPTION "twpack builds, lists, verifies and unpacks Tarnwick installer\n\
files; twseal seals a release ZIP against damage and checks the seal;\n\
sample_release writes a stand-in release. The text-mode installer image\n\
that twpack packs is in /usr/share/tarnwick.")
set(CPACK_PACKAGE_CONTACT "Tarnwick Install maintainers <maintainers@tarnwick.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.36), libtinfo6 (>= 6)")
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
