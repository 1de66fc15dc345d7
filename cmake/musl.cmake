# tamor-grader on musl. A static glibc program spends most of a small run
# in glibc's start-up, before main; the same program on musl starts in a
# fraction of that. musl comes as a C library and the settings that make
# gcc use it (musl-gcc's, in musl-tools on Debian), with no C++ library
# built for it, so the grader is compiled as C++ with libstdc++'s headers
# in front of musl's and linked with musl's libc and libgcc alone: anything
# that needs libstdc++'s compiled library (exceptions, RTTI, locales,
# iostreams) fails the link instead of coming in.
#
# Only tamor-grader is built this way; the tests, tamor-judge and the
# libraries they share stay on the build's own C library.
#
# TAMOR_LIBC: auto (musl when it is installed and the build allows it, else
# glibc with a message saying why), musl (an error when it cannot be), glibc.

set(TAMOR_LIBC auto CACHE STRING "C library of tamor-grader on Linux: auto, musl or glibc")
set_property(CACHE TAMOR_LIBC PROPERTY STRINGS auto musl glibc)
if(NOT TAMOR_LIBC MATCHES "^(auto|musl|glibc)$")
  message(FATAL_ERROR "TAMOR_LIBC is auto, musl or glibc, not '${TAMOR_LIBC}'")
endif()

set(TAMOR_GRADER_LIBC glibc)
set(tamor_no_musl "")
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(TAMOR_GRADER_LIBC "")
elseif(TAMOR_LIBC STREQUAL "glibc")
  set(tamor_no_musl "TAMOR_LIBC=glibc")
elseif(TAMOR_SANITIZE)
  set(tamor_no_musl "the sanitizers' runtimes need glibc")
elseif(NOT TAMOR_STATIC)
  set(tamor_no_musl "TAMOR_STATIC is off, and a musl program is linked statically")
elseif(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(tamor_no_musl "musl-gcc's settings are for g++, and the compiler is ${CMAKE_CXX_COMPILER_ID}")
else()
  # The settings file of musl-gcc: it names musl's headers and start files
  # as this installation has them.
  find_file(TAMOR_MUSL_SPECS musl-gcc.specs
    PATHS /usr/lib/${CMAKE_SYSTEM_PROCESSOR}-linux-musl /usr/lib/musl/lib /usr/local/musl/lib
    NO_DEFAULT_PATH)
  if(TAMOR_MUSL_SPECS)
    file(READ ${TAMOR_MUSL_SPECS} tamor_specs)
    string(REGEX MATCH "-isystem ([^ \n]+)" tamor_specs_include "${tamor_specs}")
    set(TAMOR_MUSL_INCLUDE ${CMAKE_MATCH_1})
  endif()
  if(NOT TAMOR_MUSL_SPECS OR NOT EXISTS "${TAMOR_MUSL_INCLUDE}/stdio.h")
    set(tamor_no_musl "musl is not installed (Debian: musl-tools)")
  else()
    set(TAMOR_GRADER_LIBC musl)
  endif()
endif()

# For scripts that check what the build chose (.ci/run).
set(TAMOR_GRADER_LIBC ${TAMOR_GRADER_LIBC} CACHE INTERNAL "C library tamor-grader links")
if(tamor_no_musl AND TAMOR_LIBC STREQUAL "musl")
  message(FATAL_ERROR "TAMOR_LIBC=musl, but ${tamor_no_musl}")
endif()
if(TAMOR_GRADER_LIBC STREQUAL "musl")
  message(STATUS "tamor-grader: static, on musl (${TAMOR_MUSL_SPECS})")
elseif(TAMOR_GRADER_LIBC STREQUAL "glibc")
  set(tamor_linking dynamic)
  if(TAMOR_STATIC AND NOT TAMOR_SANITIZE)
    set(tamor_linking static)
  endif()
  message(STATUS "tamor-grader: ${tamor_linking}, on glibc: ${tamor_no_musl}")
endif()

# tamor_link_grader(TARGET LIBRARY...): links the program TARGET with the
# libraries it is made of, on the C library chosen above. On musl their
# sources are compiled again into TARGET, with their own flags and musl's
# headers, since the libraries themselves are built for the tests too.
function(tamor_link_grader target)
  if(NOT TAMOR_GRADER_LIBC STREQUAL "musl")
    target_link_libraries(${target} PRIVATE ${ARGN})
    if(TAMOR_STATIC AND NOT TAMOR_SANITIZE)
      target_link_options(${target} PRIVATE -static)
    endif()
    return()
  endif()

  foreach(library IN LISTS ARGN)
    get_target_property(sources ${library} SOURCES)
    get_target_property(source_dir ${library} SOURCE_DIR)
    list(TRANSFORM sources PREPEND ${source_dir}/)
    target_sources(${target} PRIVATE ${sources})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_OPTIONS>)
  endforeach()

  # The compiler's own search list, with glibc's headers swapped for musl's:
  # libstdc++'s directories first (its <cstdlib> and the like include the C
  # headers after them), then gcc's own (stddef.h, stdarg.h), then musl.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
    OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(search -nostdinc)
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    if(dir MATCHES "/c\\+\\+/")
      list(APPEND search -isystem${dir})
    endif()
  endforeach()
  list(APPEND search -isystem${gcc_include} -isystem${TAMOR_MUSL_INCLUDE})
  target_compile_options(${target} PRIVATE ${search})
  # What libstdc++'s glibc-made headers ask of the C library and musl lacks.
  target_compile_options(${target} PRIVATE "SHELL:-include ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/musl-libstdcxx.h")

  # musl's start files and libc through musl-gcc's settings, and no
  # default library: g++ would add libstdc++ and glibc's libm.
  target_link_options(${target} PRIVATE -specs=${TAMOR_MUSL_SPECS} -static -nodefaultlibs)
  target_link_libraries(${target} PRIVATE c gcc)
endfunction()
