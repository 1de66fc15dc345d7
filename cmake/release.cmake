# What every build carries so that a release can be rebuilt byte for byte:
# no build folder in the objects, no link time in the Windows .exe, and one
# date for the whole release, the commit's (SOURCE_DATE_EPOCH).

add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TAMOR_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE TAMOR_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_status ERROR_QUIET)
  if(NOT git_status EQUAL 0)
    # No git: a source archive made by git archive dates every file with
    # the commit's time.
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt TAMOR_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()
# Dates made while configuring (string(TIMESTAMP)) are the commit's too.
if(TAMOR_SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} "${TAMOR_SOURCE_DATE_EPOCH}")
endif()
string(TIMESTAMP TAMOR_RELEASE_DATE "%Y-%m-%d" UTC)

# The version for the programs themselves (tamor-judge --version).
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/version.h @ONLY)
