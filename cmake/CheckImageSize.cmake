# Fails the build when the stripped installer image reaches the payload
# header: the header lives at a fixed offset (LIMIT) behind the image.
file(SIZE "${IMAGE}" size)
if(size GREATER_EQUAL LIMIT)
  message(FATAL_ERROR "twinstall image is ${size} bytes; it must stay below ${LIMIT} bytes "
                      "(the release header starts at offset ${LIMIT}).")
endif()
message(STATUS "twinstall image: ${size} bytes (limit ${LIMIT}, aim ${AIM})")
