# CPACK_POST_BUILD_SCRIPTS: cpack's .tar.gz and .zip list their members in
# the order the folder gives them, with the builder's owner; they are made
# again from the same staged files, members sorted, owned by root and dated
# as staged (cpack-staging.cmake), compressed without a timestamp. The .deb
# is already sorted and takes its dates from SOURCE_DATE_EPOCH.
get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
get_filename_component(parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.tar\\.gz$")
    execute_process(
      COMMAND tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner -C "${parent}" -cf - "${top}"
      COMMAND gzip -9n
      OUTPUT_FILE "${package}" RESULTS_VARIABLE statuses)
  elseif(package MATCHES "\\.zip$")
    file(REMOVE "${package}")
    # zip keeps local times: UTC makes them the same everywhere. -X leaves
    # out the owner and the extra times.
    execute_process(
      COMMAND find "${top}"
      COMMAND env LC_ALL=C sort
      COMMAND env TZ=UTC zip -X -q -9 -@ "${package}"
      WORKING_DIRECTORY "${parent}" RESULTS_VARIABLE statuses)
  else()
    continue()
  endif()
  if(NOT statuses MATCHES "^0(;0)*$")
    message(FATAL_ERROR "making ${package} again failed: ${statuses}")
  endif()
endforeach()
