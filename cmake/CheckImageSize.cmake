# Fails the build when the stripped installer image reaches the payload
# header: the header lives at a fixed offset (LIMIT) behind the image. Says
# how far the image is from the size aim (AIM) either way; twstrip's line
# before this one gives what its bytes are.
file(SIZE "${IMAGE}" size)
if(size GREATER_EQUAL LIMIT)
  message(FATAL_ERROR "twinstall image is ${size} bytes; it must stay below ${LIMIT} bytes "
                      "(the release header starts at offset ${LIMIT}).")
endif()
if(size GREATER AIM)
  math(EXPR over "${size} - ${AIM}")
  set(aim "${over} bytes over the aim of ${AIM}")
else()
  math(EXPR under "${AIM} - ${size}")
  set(aim "${under} bytes below the aim of ${AIM}")
endif()
math(EXPR room "${LIMIT} - ${size}")
message(STATUS "twinstall image: ${size} bytes, ${aim}; ${room} bytes before offset ${LIMIT}")
