# A judge's ready source: the single source under a head that fixes the
# protocol it speaks, for judges that compile the checker themselves and
# take no definition of the admin's on their compiler line. The head is a
# CMake list of lines: none may hold a semicolon.
#   cmake -DSINGLE_SOURCE=... -DOUTPUT=... -DJUDGE=kilonova|kilonova-legacy|infoarena|nerdarena
#         -P judge_source.cmake

if(JUDGE STREQUAL "kilonova")
  set(protocol KILONOVA_PROTOCOL)
  set(head "// tamor-judge as Kilonova's standard checker: upload it as checker.cpp.\n"
           "// Kilonova calls it as: checker input answer output.\n")
elseif(JUDGE STREQUAL "kilonova-legacy")
  set(protocol KILONOVA_LEGACY_PROTOCOL)
  set(head "// tamor-judge as Kilonova's legacy checker: upload it as checker_legacy.cpp.\n"
           "// Kilonova calls it as: checker output answer input.\n")
elseif(JUDGE STREQUAL "infoarena" OR JUDGE STREQUAL "nerdarena")
  set(protocol INFOARENA_PROTOCOL)
  set(head "// tamor-judge as the task's evaluator on infoarena and NerdArena: upload it\n"
           "// as the attachment grader_EVALUATOR, EVALUATOR being the task's evaluator\n"
           "// (eval.cpp, say). It is run with no arguments where TASK.ok and TASK.out are.\n"
           "\n"
           "// The points it gives a test graded 10 of 10, which 6 and 4 are scaled to:\n"
           "// a multiple of 5 from 0 to 100. The points of all the task's tests add up\n"
           "// to 100 at most: 10 for a task of 10 tests, 5 for one of 20.\n"
           "#define TAMOR_JUDGE_TEST_POINTS 10\n")
else()
  message(FATAL_ERROR "judge_source.cmake: unknown JUDGE '${JUDGE}'")
endif()

file(READ "${SINGLE_SOURCE}" body)
string(JOIN "" text ${head}
       "// Made by the build (judge/packages/judge_source.cmake) from the single\n"
       "// source below: edit the project's sources, never this.\n"
       "#define TAMOR_JUDGE_PROTOCOL ${protocol}\n\n" "${body}")
file(WRITE "${OUTPUT}" "${text}")
