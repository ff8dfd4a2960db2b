# Run by cpack before it builds the Debian package: works out Depends, with
# each package named once.
#
# dpkg-shlibdeps reads what the tools link. It cannot read the installer
# image, whose section headers are cut off, so the image's needs are given by
# hand (CPACK_TW_IMAGE_DEPENDS): libc 2.36 for its packed relocations, which
# dpkg-shlibdeps does not count, and libtinfo. Where both name a package, the
# higher version stays.
cmake_policy(VERSION 3.25)
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(work ${CPACK_TW_BIN_DIR}/../shlibdeps)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/debian)
file(TOUCH ${work}/debian/control)  # dpkg-shlibdeps insists on one
set(tools)
foreach(tool ${CPACK_TW_TOOLS})
  list(APPEND tools ${CPACK_TW_BIN_DIR}/${tool})
endforeach()
execute_process(COMMAND dpkg-shlibdeps -O ${tools}
  WORKING_DIRECTORY ${work}
  OUTPUT_VARIABLE shlibdeps
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
file(REMOVE_RECURSE ${work})
if(NOT result EQUAL 0 OR NOT shlibdeps MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${errors}")
endif()

# "name (>= version)" entries; a bare name counts as version 0.
string(REPLACE ", " ";" entries "${CMAKE_MATCH_1};${CPACK_TW_IMAGE_DEPENDS}")
set(names)
foreach(entry ${entries})
  if(NOT entry MATCHES "^([a-z0-9.+-]+)( \\(>= ([^)]+)\\))?$")
    message(FATAL_ERROR "cannot merge the dependency \"${entry}\"")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(version "${CMAKE_MATCH_3}")
  if(version STREQUAL "")
    set(version 0)
  endif()
  if(NOT name IN_LIST names)
    list(APPEND names ${name})
    set(version_${name} ${version})
  else()
    execute_process(COMMAND dpkg --compare-versions ${version} gt ${version_${name}}
                    RESULT_VARIABLE older)
    if(older EQUAL 0)
      set(version_${name} ${version})
    endif()
  endif()
endforeach()
list(SORT names)
set(depends)
foreach(name ${names})
  if(version_${name} STREQUAL "0")
    list(APPEND depends "${name}")
  else()
    list(APPEND depends "${name} (>= ${version_${name}})")
  endif()
endforeach()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
