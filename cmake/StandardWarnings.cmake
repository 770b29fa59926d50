# Warnings and sanitizers for every target of the project, in one INTERFACE target.
add_library(tagesblick_warnings INTERFACE)
target_compile_options(tagesblick_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
if(TAGESBLICK_WERROR)
  target_compile_options(tagesblick_warnings INTERFACE -Werror)
endif()
if(TAGESBLICK_SANITIZE)
  target_compile_options(tagesblick_warnings INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tagesblick_warnings INTERFACE -fsanitize=address,undefined)
endif()
if(TAGESBLICK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TAGESBLICK_FUZZ needs clang (configure with CXX=clang++)")
  endif()
  # The library gets the coverage hooks; each fuzz target links the driver.
  target_compile_options(tagesblick_warnings INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tagesblick_warnings INTERFACE -fsanitize=address,undefined)
endif()
