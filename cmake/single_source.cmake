# The single source: a program's own sources joined into one file that a
# judge compiles alone, as SQLite's amalgamation and testlib.h are shipped.
# Each header is inlined once, where it is first included, so the result
# follows the same dependency order as the tree; the project's #include
# lines go, each original file is marked where it begins, and the files of
# the two hosts are wrapped in #ifdef _WIN32 / #else here, so that the
# sources themselves stay free of it.
#
# A CMake script rather than a Python one: CMake is the one tool every
# build already has, and the lists it joins are the targets' own, so the
# file cannot drift from what the tree builds.
#
# Two uses:
#   include(cmake/single_source.cmake)
#   tamor_single_source(TARGET OUTPUT POSIX file... WIN32 file... [COLD folder...] [HOT file...])
#       at configure time: gathers TARGET's sources and those of the
#       libraries it links, and adds the build step that writes OUTPUT.
#       POSIX and WIN32 name the sources that differ per system; the build's
#       own system picks one list for its targets, the single source takes
#       both. COLD names the folders whose sources run once per call
#       (messages, explanations, protocols): g++ compiles them without
#       optimising whatever the judge's line asks, which more than halves
#       the time a judge waits for the compiler, while the grading keeps
#       the judge's level. HOT names the files in those folders that work
#       on every block read, which keep it too.
#   cmake -DMANIFEST=file -P cmake/single_source.cmake
#       the build step itself.

if(NOT CMAKE_SCRIPT_MODE_FILE)

  # The targets that target links, itself first, then its libraries in the
  # order they are named, each once.
  function(tamor_link_closure target out)
    set(seen ${target})
    set(queue ${target})
    while(queue)
      list(POP_FRONT queue current)
      get_target_property(linked ${current} LINK_LIBRARIES)
      get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
      foreach(library IN LISTS linked interface)
        if(library AND TARGET ${library} AND NOT library IN_LIST seen)
          get_target_property(type ${library} TYPE)
          if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
            list(APPEND seen ${library})
            list(APPEND queue ${library})
          endif()
        endif()
      endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
  endfunction()

  function(tamor_single_source target output)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "POSIX;WIN32;COLD;HOT")
    foreach(file IN LISTS arg_POSIX arg_WIN32)
      cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${PROJECT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE file)
      list(APPEND platform ${file})
    endforeach()
    list(TRANSFORM arg_POSIX PREPEND ${PROJECT_SOURCE_DIR}/)
    list(TRANSFORM arg_WIN32 PREPEND ${PROJECT_SOURCE_DIR}/)

    tamor_link_closure(${target} targets)
    # The libraries first, the program last: the order in which a reader
    # meets the layers, from the bottom up.
    list(REVERSE targets)
    set(sources "")
    set(include_dirs "")
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    if(NOT definitions)
      set(definitions "")
    endif()
    foreach(current IN LISTS targets)
      get_target_property(files ${current} SOURCES)
      get_target_property(dir ${current} SOURCE_DIR)
      foreach(file IN LISTS files)
        if(file MATCHES "\\$<")
          message(FATAL_ERROR "tamor_single_source: ${current} names a source by a generator expression: ${file}")
        endif()
        cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE file)
        # The host files of this build's system give their place to both lists.
        if(NOT file IN_LIST platform AND NOT file IN_LIST sources)
          list(APPEND sources ${file})
        endif()
      endforeach()
      foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
        get_target_property(dirs ${current} ${property})
        if(dirs)
          list(APPEND include_dirs ${dirs})
        endif()
      endforeach()
      # What the libraries ask of every program that links them.
      get_target_property(wanted ${current} INTERFACE_COMPILE_DEFINITIONS)
      if(wanted)
        list(APPEND definitions ${wanted})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES include_dirs)
    list(REMOVE_DUPLICATES definitions)
    foreach(definition IN LISTS definitions)
      if(definition MATCHES "\\$<")
        message(FATAL_ERROR "tamor_single_source: a definition by a generator expression: ${definition}")
      endif()
    endforeach()

    get_filename_component(name ${output} NAME)
    set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${name}.manifest.cmake)
    set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${name}.d)
    file(CONFIGURE OUTPUT ${manifest} CONTENT [[
set(OUTPUT "@output@")
set(DEPFILE "@depfile@")
set(ROOT "@PROJECT_SOURCE_DIR@")
set(BUILD_ROOT "@PROJECT_BINARY_DIR@")
set(SOURCES "@sources@")
set(POSIX "@arg_POSIX@")
set(WIN32 "@arg_WIN32@")
set(INCLUDE_DIRS "@include_dirs@")
set(DEFINITIONS "@definitions@")
set(COLD "@arg_COLD@")
set(HOT "@arg_HOT@")
]] @ONLY)

    # The headers each file includes are found by the step itself and
    # named in its depfile.
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
      DEPENDS ${sources} ${arg_POSIX} ${arg_WIN32} ${manifest} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
      DEPFILE ${depfile}
      COMMENT "The single source ${output}"
      VERBATIM)
  endfunction()

  return()
endif()

# ---- The build step ----

cmake_minimum_required(VERSION 3.20)
include(${MANIFEST})

set(text "")
set(inlined "")

# Where an include names a file: beside the including file, then in the
# targets' include folders. Empty for anything not the project's own.
function(resolve name from out)
  get_filename_component(here ${from} DIRECTORY)
  foreach(dir IN LISTS here INCLUDE_DIRS)
    if(EXISTS "${dir}/${name}" AND NOT IS_DIRECTORY "${dir}/${name}")
      cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE found)
      set(${out} ${found} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# How a file is named in its marker: its path in the tree, or its name
# alone for a file the build made.
function(shown_name file out)
  cmake_path(IS_PREFIX BUILD_ROOT ${file} NORMALIZE in_build)
  cmake_path(IS_PREFIX ROOT ${file} NORMALIZE in_tree)
  if(in_tree AND NOT in_build)
    cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${ROOT} OUTPUT_VARIABLE relative)
    set(${out} ${relative} PARENT_SCOPE)
  else()
    get_filename_component(name ${file} NAME)
    set(${out} "${name} (made by the build)" PARENT_SCOPE)
  endif()
endfunction()

# Appends file to text, each project header it includes inlined in place of
# its #include the first time and dropped after that. The text is handled
# as one string, never as a CMake list: C++ is full of ';', '[' and ']'.
# A header first included under #if, #ifdef or #ifndef is inlined there,
# under that condition: it may be included nowhere else.
function(inline file)
  set_property(GLOBAL APPEND PROPERTY inlined_files ${file})
  shown_name(${file} name)
  file(READ ${file} body)
  string(REGEX REPLACE "(^|\n)#pragma once\n" "\\1" body "${body}")
  string(APPEND text "// ==== ${name} ====\n")
  set(rest "\n${body}")
  set(depth 0) # of the conditionals open in this file
  while(TRUE)
    string(REGEX MATCH "\n[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"[^\n]*" line "${rest}")
    if(NOT line)
      break()
    endif()
    set(included ${CMAKE_MATCH_1})
    string(FIND "${rest}" "${line}" at)
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(APPEND text "${before}")
    string(REGEX MATCHALL "\n[ \t]*#[ \t]*if(n?def)?[ \t(!]" opened "${before}")
    string(REGEX MATCHALL "\n[ \t]*#[ \t]*endif" closed "${before}")
    list(LENGTH opened opened)
    list(LENGTH closed closed)
    math(EXPR depth "${depth} + ${opened} - ${closed}")
    string(LENGTH "${line}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    resolve(${included} ${file} path)
    if(NOT path)
      message(FATAL_ERROR "${name} includes \"${included}\", which is in none of: ${INCLUDE_DIRS}")
    endif()
    get_property(done GLOBAL PROPERTY inlined_files)
    get_property(under_condition GLOBAL PROPERTY conditional_files)
    if(path IN_LIST under_condition)
      message(FATAL_ERROR "${name} includes \"${included}\", which the single source holds under a condition "
                          "where it was first included: include it there without one, or only there")
    endif()
    if(NOT path IN_LIST done)
      if(depth GREATER 0)
        set_property(GLOBAL APPEND PROPERTY conditional_files ${path})
      endif()
      string(APPEND text "\n")
      inline(${path})
      string(APPEND text "// ==== ${name}, continued ====")
    endif()
  endwhile()
  string(APPEND text "${rest}")
  if(NOT text MATCHES "\n$")
    string(APPEND text "\n")
  endif()
  set(text "${text}" PARENT_SCOPE)
endfunction()

# The project headers a file includes, inlined ahead of it: the host files
# share theirs, and a header first met inside one branch of #ifdef _WIN32
# would be missing from the other.
function(inline_headers_of file)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "\"([^\"]+)\"" ignored "${line}")
    resolve(${CMAKE_MATCH_1} ${file} path)
    get_property(done GLOBAL PROPERTY inlined_files)
    if(path AND NOT path IN_LIST done)
      inline(${path})
    endif()
  endforeach()
  set(text "${text}" PARENT_SCOPE)
endfunction()

string(APPEND text
  "// tamor-judge in one file, made by the build from the sources of the tree\n"
  "// (cmake/single_source.cmake): edit those, never this. Compile it alone:\n"
  "//   g++ -std=c++14 -O2 -o tamor-judge tamor-judge.cpp\n\n")
# The definitions the build gives these sources, which a judge's compiler
# line does not.
if(DEFINITIONS)
  foreach(definition IN LISTS DEFINITIONS)
    string(REGEX REPLACE "^([^=]*)=" "\\1 " definition "${definition}")
    string(APPEND text "#define ${definition}\n")
  endforeach()
  string(APPEND text "\n")
endif()
# GCC alone: clang has no such pragma.
set(cold_begin "#if defined(__GNUC__) && !defined(__clang__) && defined(__OPTIMIZE__)\n#pragma GCC push_options\n#pragma GCC optimize(\"O0\")\n#endif\n")
set(cold_end "#if defined(__GNUC__) && !defined(__clang__) && defined(__OPTIMIZE__)\n#pragma GCC pop_options\n#endif\n")
foreach(file IN LISTS SOURCES)
  cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${ROOT} OUTPUT_VARIABLE relative)
  set(cold FALSE)
  foreach(folder IN LISTS COLD)
    if(relative MATCHES "^${folder}/")
      set(cold TRUE)
    endif()
  endforeach()
  if(relative IN_LIST HOT)
    set(cold FALSE)
  endif()
  if(cold)
    string(APPEND text "${cold_begin}")
  endif()
  inline(${file})
  if(cold)
    string(APPEND text "${cold_end}")
  endif()
endforeach()
foreach(file IN LISTS WIN32 POSIX)
  inline_headers_of(${file})
endforeach()
string(APPEND text "\n#ifdef _WIN32\n")
foreach(file IN LISTS WIN32)
  inline(${file})
endforeach()
string(APPEND text "#else\n")
foreach(file IN LISTS POSIX)
  inline(${file})
endforeach()
string(APPEND text "#endif\n")

file(WRITE ${OUTPUT} "${text}")

# Every file read, for the build to run this again when one changes.
get_property(done GLOBAL PROPERTY inlined_files)
set(depends "")
foreach(file IN LISTS done)
  string(REPLACE " " "\\ " file "${file}")
  string(APPEND depends " ${file}")
endforeach()
file(WRITE ${DEPFILE} "${OUTPUT}:${depends}\n")
