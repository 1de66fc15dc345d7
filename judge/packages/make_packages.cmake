# Lays out the ready judge packages:
#   cmake -DJUDGE=... -DJUDGE_CMS=... -DSINGLE_SOURCE=... -DSOURCE=... -DLICENSE=... -DOUT=...
#         [-DZIP=zip -DEPOCH=seconds] -P make_packages.cmake
# Each package is copied to other machines on its own, so each carries the
# licence (LICENSE), the DOMjudge zip among its members. SINGLE_SOURCE is
# the adapter in one source file, which the build writes into OUT/source
# itself: that folder is left alone.
# Modes are set here, not taken from the checkout, so that every package
# comes out the same whatever the umask of the machine that built it.
set(exec_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(text_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

foreach(package kattis domjudge cms testlib ejudge dmoj polygon kilonova infoarena nerdarena)
  file(REMOVE_RECURSE "${OUT}/${package}")
endforeach()

function(put file folder name)
  file(MAKE_DIRECTORY "${OUT}/${folder}")
  file(COPY_FILE "${file}" "${OUT}/${folder}/${name}")
  file(CHMOD "${OUT}/${folder}/${name}" FILE_PERMISSIONS ${exec_mode})
endfunction()

# A file that is read, not run: sources, settings, notes.
function(put_text file folder name)
  file(MAKE_DIRECTORY "${OUT}/${folder}")
  file(COPY_FILE "${file}" "${OUT}/${folder}/${name}")
  file(CHMOD "${OUT}/${folder}/${name}" FILE_PERMISSIONS ${text_mode})
endfunction()

function(put_licence folder)
  put_text("${LICENSE}" ${folder} LICENSE)
endfunction()

# Kattis (problemtools): a validator folder with an executable build and a
# run script, as problemtools takes a program that has no source.
put("${SOURCE}/build" kattis/tamor build)
put("${SOURCE}/run-kattis" kattis/tamor run)
put("${JUDGE}" kattis/tamor tamor-judge)
put_licence(kattis/tamor)

# DOMjudge: the compare executable as a zip of build, run and the binary.
put("${SOURCE}/build" domjudge/tamor-compare build)
put("${SOURCE}/run-domjudge" domjudge/tamor-compare run)
put("${JUDGE}" domjudge/tamor-compare tamor-judge)
put_licence(domjudge/tamor-compare)
set(members build run tamor-judge LICENSE)
if(ZIP AND EPOCH)
  # The commit's time on every member, no extra fields (owners, access
  # times), the members in a fixed order: the same bytes on every build.
  execute_process(COMMAND touch -h -d "@${EPOCH}" ${members} WORKING_DIRECTORY "${OUT}/domjudge/tamor-compare"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC "${ZIP}" -X -q -D ../tamor-compare.zip ${members}
                  WORKING_DIRECTORY "${OUT}/domjudge/tamor-compare" COMMAND_ERROR_IS_FATAL ANY)
else()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf ../tamor-compare.zip --format=zip ${members}
                  WORKING_DIRECTORY "${OUT}/domjudge/tamor-compare" COMMAND_ERROR_IS_FATAL ANY)
endif()
file(REMOVE_RECURSE "${OUT}/domjudge/tamor-compare")

# CMS: the binary under the name CMS gives its checker.
put("${JUDGE_CMS}" cms checker)
put_licence(cms)

# testlib-style judges (PCMS2, Codeforces Polygon's invokers) and ejudge:
# a checker script beside the binary.
put("${SOURCE}/checker-testlib" testlib checker)
put("${JUDGE}" testlib tamor-judge)
put_licence(testlib)
put("${SOURCE}/checker-ejudge" ejudge checker)
put("${JUDGE}" ejudge tamor-judge)
put_licence(ejudge)

# DMOJ: the lines of the problem's init.yml beside the source, which DMOJ
# compiles itself.
put_text("${SOURCE}/dmoj-init.yml" dmoj init.yml)
put_text("${SINGLE_SOURCE}" dmoj tamor-judge.cpp)
put_licence(dmoj)

# Judges that compile a testlib-style checker from its source (Polygon,
# Codeforces): the source and a note on setting up the problem.
put_text("${SOURCE}/polygon-README" polygon README)
put_text("${SINGLE_SOURCE}" polygon tamor-judge.cpp)
put_licence(polygon)

# Judges that compile the checker from its source under a name of their
# choosing and take no definition of the admin's: each source carries the
# protocol it speaks on its first lines (judge_source.cmake).
function(put_judge_source judge folder name)
  file(MAKE_DIRECTORY "${OUT}/${folder}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSINGLE_SOURCE=${SINGLE_SOURCE} -DOUTPUT=${OUT}/${folder}/${name}
                          -DJUDGE=${judge} -P "${SOURCE}/judge_source.cmake" COMMAND_ERROR_IS_FATAL ANY)
  file(CHMOD "${OUT}/${folder}/${name}" FILE_PERMISSIONS ${text_mode})
endfunction()

# Kilonova: checker.cpp (standard) or checker_legacy.cpp (legacy).
put_judge_source(kilonova kilonova checker.cpp)
put_judge_source(kilonova-legacy kilonova checker_legacy.cpp)
put_text("${SOURCE}/kilonova-README" kilonova README)
put_licence(kilonova)

# infoarena and NerdArena: the task's evaluator, the attachment
# grader_eval.cpp for a task whose evaluator is eval.cpp.
put_judge_source(infoarena infoarena grader_eval.cpp)
put_text("${SOURCE}/infoarena-README" infoarena README)
put_licence(infoarena)
put_judge_source(nerdarena nerdarena grader_eval.cpp)
put_text("${SOURCE}/nerdarena-README" nerdarena README)
put_licence(nerdarena)
