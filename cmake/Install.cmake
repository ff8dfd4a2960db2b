# Install rules, which the Debian package (debian/rules) uses too.
#
#   cmake --install build --prefix DIR   DIR/bin/{twpack,twseal,twsample}
#                                        DIR/lib/tarnwick/twinstall
#                                        DIR/share/man/man1/*.1.gz
#                                        DIR/share/doc/tarnwick-install/
#   make package                         build/tarnwick-install_VERSION_ARCH.deb
#   make package-check                   lintian on it, and a second build compared
include(GNUInstallDirs)

set(TW_TOOLS twpack twseal twsample)
# The copyright file and the changelog, which debhelper installs itself in
# the package build.
option(TW_INSTALL_DEBIAN_DOCS "install debian/copyright and debian/changelog's changelog.gz" ON)
set(TW_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tarnwick-install)
file(GLOB TW_MAN_PAGES RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)

# An install from a build that lacks a part of the package (one target
# built alone, say) stops before it copies anything, and says what to run.
set(TW_INSTALL_INPUTS $<TARGET_FILE:twinstall>)
if(TW_INSTALL_DEBIAN_DOCS)
  list(APPEND TW_INSTALL_INPUTS ${CMAKE_BINARY_DIR}/gz/changelog.gz)
endif()
foreach(tool ${TW_TOOLS})
  list(APPEND TW_INSTALL_INPUTS $<TARGET_FILE:${tool}>)
endforeach()
foreach(page ${TW_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  list(APPEND TW_INSTALL_INPUTS ${CMAKE_BINARY_DIR}/gz/${name}.gz)
endforeach()
install(CODE "foreach(input ${TW_INSTALL_INPUTS})
  if(NOT EXISTS \"\${input}\")
    message(FATAL_ERROR \"\${input} has not been built, so nothing was installed: \"
      \"run 'make build' or 'make demo' in the checkout (or 'cmake --build ${CMAKE_BINARY_DIR}') first.\")
  endif()
endforeach()")

install(TARGETS ${TW_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Stripping (cmake --install --strip) also drops the compiler's note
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
# The README with the pictures it shows, in docs/ beside it as in the
# checkout.
install(FILES README.md DESTINATION ${TW_DOC_DIR})
file(GLOB TW_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.svg)
install(FILES ${TW_PICTURES} DESTINATION ${TW_DOC_DIR}/docs)
# The licence in the machine-readable form Debian reads.
if(TW_INSTALL_DEBIAN_DOCS)
  install(FILES debian/copyright DESTINATION ${TW_DOC_DIR})
endif()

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
foreach(page ${TW_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  tw_gzip(${page} gz/${name}.gz ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# A package whose version has no Debian revision is native: its changelog
# is changelog.gz.
if(TW_INSTALL_DEBIAN_DOCS)
  tw_gzip(debian/changelog gz/changelog.gz ${TW_DOC_DIR})
endif()
add_custom_target(package_files ALL DEPENDS ${TW_GZIPPED})

# What the installer image needs of the system, which dpkg-shlibdeps cannot
# read from an image without section headers: libc 2.36 for its packed
# relocations, and libtinfo. debian/rules adds it to the package's Depends.
file(WRITE ${CMAKE_BINARY_DIR}/image-depends.substvars
  "image:Depends=libc6 (>= 2.36), libtinfo6 (>= 6)\n")

# A test installs into a fresh prefix and runs what it installed.
if(BUILD_TESTING)
  add_test(NAME InstallIntoPrefix
    COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/check-install.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
endif()
