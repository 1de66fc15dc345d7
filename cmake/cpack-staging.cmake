# CPACK_PRE_BUILD_SCRIPTS: run by cpack on the staged files before it packs
# them. The same commit must give the same package bytes whoever builds it,
# with whatever umask, at whatever time: every file gets the commit's time
# and a mode that says only whether it runs.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(epoch "${CPACK_TAMOR_SOURCE_DATE_EPOCH}")
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "no SOURCE_DATE_EPOCH: set it, or build from a git checkout")
endif()
# cpack's own archive writer takes its times from here (DEB).
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")

set(stage "${CPACK_TEMPORARY_DIRECTORY}")
set(prefix "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}")

# Every program stripped, the copies inside the judge packages too, and
# without the compiler's .comment: its bytes say nothing the package
# version does not.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${stage}/*")
set(packaged_programs OFF)
foreach(file IN LISTS staged)
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46" OR file MATCHES "\\.exe$")
    execute_process(COMMAND "${CPACK_TAMOR_STRIP}" --remove-section=.comment "${file}" COMMAND_ERROR_IS_FATAL ANY)
    if(file MATCHES "/judge-packages/")
      set(packaged_programs ON)
    endif()
  endif()
endforeach()

if(CPACK_GENERATOR STREQUAL "DEB")
  file(READ "${CPACK_TAMOR_LINTIAN_OVERRIDES}" overrides)
  if(packaged_programs)
    file(READ "${CPACK_TAMOR_LINTIAN_OVERRIDES}.judge-packages" more)
    string(APPEND overrides "${more}")
  endif()
  file(WRITE "${prefix}/share/lintian/overrides/tamor-grader" "${overrides}")
endif()

execute_process(COMMAND chmod -R u=rwX,go=rX "${stage}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find "${stage}" -exec touch -h -d "@${epoch}" {} +
                COMMAND_ERROR_IS_FATAL ANY)
