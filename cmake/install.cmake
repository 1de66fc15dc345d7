# cmake --install: the programs, their manual pages, the README and the judge
# set-up pages (docs/), the licence, the example cases and the judge
# packages, in the GNU layout. The Windows build installs a flat folder
# instead, as its .zip holds it: the .exe, the README, docs/, the licence and
# the examples.
include(GNUInstallDirs)
set(TAMOR_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tamor-grader)
# The judge packages hold programs, which belong under lib/, not share/. A
# fixed lib/tamor-grader, not CMAKE_INSTALL_LIBDIR: that is a multiarch
# folder under /usr on Debian, meant for libraries.
set(TAMOR_PKGLIBDIR lib/tamor-grader)

if(WIN32)
  install(TARGETS tamor-grader DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
  install(DIRECTORY docs examples DESTINATION .)
  return()
endif()

install(TARGETS tamor-grader DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tamor-judge)
  install(TARGETS tamor-judge DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The licence reaches the GNU layout (and so the .deb and the .tar.gz) as
# Debian's copyright file, which holds its text.
install(FILES README.md packaging/copyright DESTINATION ${TAMOR_DOCDIR})
install(DIRECTORY docs examples DESTINATION ${TAMOR_DOCDIR})

# Documentation files compressed as Debian wants them (gzip -9n: no name or
# time in the header, so the bytes depend on the text alone).
set(doc_script ${CMAKE_CURRENT_LIST_DIR}/doc-file.cmake)
add_custom_command(OUTPUT changelog.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/packaging/changelog -DOUT=changelog.gz -P ${doc_script}
  DEPENDS packaging/changelog ${doc_script})
set(doc_files ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${TAMOR_DOCDIR})

# The manual pages: man(7) sources that name the version, the commit's date
# (TAMOR_RELEASE_DATE) and the installed paths.
set(TAMOR_MAN_DOCDIR ${CMAKE_INSTALL_PREFIX}/${TAMOR_DOCDIR})
set(TAMOR_MAN_PKGLIBDIR ${CMAKE_INSTALL_PREFIX}/${TAMOR_PKGLIBDIR})
foreach(page tamor-grader.1 tamor-judge.1)
  configure_file(man/${page}.in man/${page} @ONLY)
  add_custom_command(OUTPUT man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -DIN=man/${page} -DOUT=man/${page}.gz -P ${doc_script}
    DEPENDS ${PROJECT_BINARY_DIR}/man/${page} ${doc_script})
  list(APPEND doc_files ${PROJECT_BINARY_DIR}/man/${page}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(tamor_docs ALL DEPENDS ${doc_files})

# The judge systems' packages, once the build makes them (target
# judge-packages); until then there is nothing to install.
if(TARGET judge-packages)
  add_custom_target(tamor_judge_packages ALL)
  add_dependencies(tamor_judge_packages judge-packages)
endif()
install(DIRECTORY ${PROJECT_BINARY_DIR}/judge-packages/ DESTINATION ${TAMOR_PKGLIBDIR}/judge-packages
        USE_SOURCE_PERMISSIONS OPTIONAL)
