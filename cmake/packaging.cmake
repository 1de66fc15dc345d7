# cpack in the build folder: tamor-grader_VERSION_ARCH.deb and
# tamor-grader-VERSION-linux-ARCH.tar.gz from the Linux build,
# tamor-grader-VERSION-windows-x86_64.zip from the Windows build. The same
# commit gives the same package bytes: cpack-staging.cmake fixes the staged
# files' dates, modes and stripping, cpack-repack.cmake the archives' order
# and owners.

# The Debian changelog's newest entry names the version being packaged.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^tamor-grader \\(([^)]*)\\) " OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: the newest entry must be version ${PROJECT_VERSION}, "
                      "the project's: ${changelog_top}")
endif()

set(TAMOR_MAINTAINER "tamor-grader maintainers <maintainers@tamor-grader.example>"
    CACHE STRING "The packages' maintainer, name <address>")

set(CPACK_PACKAGE_NAME tamor-grader)
set(CPACK_PACKAGE_VENDOR "tamor-grader developers")
set(CPACK_PACKAGE_CONTACT "${TAMOR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "grader for a two-part contest task, and its judge adapter")
# The Debian description: lines of at most 80 columns, paragraphs apart.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "tamor-grader grades one test case of a two-part contest task: it compares\n"
  "a contestant's output with the reference answers in the current folder\n"
  "and prints the verdict with a score of 0, 4, 6 or 10, reading both files\n"
  "by the rules of legacy text files.\n"
  "\n"
  "tamor-judge runs the same grading as the checker of a judge system:\n"
  "Kattis, DOMjudge, CMS, testlib (DMOJ, PCMS2) or ejudge. Ready packages\n"
  "for those judges come with it.\n"
  "\n"
  "Both programs are static executables, so that a judge can copy them into\n"
  "a sandbox as they are.")

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack-staging.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack-repack.cmake)
# What cpack-staging.cmake reads.
set(CPACK_TAMOR_SOURCE_DATE_EPOCH "${TAMOR_SOURCE_DATE_EPOCH}")
set(CPACK_TAMOR_STRIP "${CMAKE_STRIP}")
set(CPACK_TAMOR_LINTIAN_OVERRIDES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-${CMAKE_SYSTEM_PROCESSOR})
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Static programs: no shared library to depend on.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
endif()
include(CPack)
