# Precompiled headers: one for the libraries and one for the test programs, each built once
# and reused by every target of its kind. GCC takes a precompiled header when the compile
# options match; the definitions a target adds do not touch these headers.
add_library(gestaobar_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(gestaobar_pch PRIVATE Qt6::Core)
target_precompile_headers(gestaobar_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)

# Test programs are built lighter: -O1 and line tables only, enough for a failure's backtrace.
set(GESTAOBAR_TEST_OPTIONS $<$<CONFIG:RelWithDebInfo,Release>:-O1> $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)

# gestaobar_library(NAME DEPS...)
# A subsystem library: every .cpp/.h of the calling folder and its subfolders, the shared
# precompiled Qt headers, and src/ on the include path of whoever links it: includes name their
# folder ("core/db/DataBase.h").
function(gestaobar_library name)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # A subfolder with a CMakeLists.txt of its own builds a library of its own (the delivery map,
  # which alone pulls in the web engine): its sources stay out of this one.
  file(GLOB_RECURSE _own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_list IN LISTS _own_lists)
    get_filename_component(_own_folder ${_list} DIRECTORY)
    foreach(_source IN LISTS _sources)
      string(FIND "${_source}" "${_own_folder}/" _at)
      if(_at EQUAL 0)
        list(REMOVE_ITEM _sources ${_source})
      endif()
    endforeach()
  endforeach()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
  target_precompile_headers(${name} REUSE_FROM gestaobar_pch)
endfunction()

# gestaobar_tests(NAME DEPS...)
# One gtest executable of the calling folder, each test run by CTest in its own process.
function(gestaobar_tests name)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # A folder whose tests are still to come builds nothing.
  if(NOT _sources MATCHES "\\.cpp")
    return()
  endif()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE testsupport ${ARGN})
  target_compile_options(${name} PRIVATE ${GESTAOBAR_TEST_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM gestaobar_test_pch)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# gestaobar_alone(FILE...)
# Sources of the calling folder that a unity build compiles each in a unit of its own: each
# keeps to itself (anonymous namespace, static) a name that another source of its target keeps
# too, and two such sources cannot share a unit. A source whose names are made distinct leaves
# the list.
function(gestaobar_alone)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# gestaobar_sob_demanda(TARGET MACRO LIBRARY_FILE)
# A shared library the target's sources open at the first call of one of its functions
# (core/config/BibliotecaSobDemanda.h) instead of linking it: MACRO gives them its name as the
# running system opens it (its SONAME, "libpq.so.5"), read from the file found at configure.
function(gestaobar_sob_demanda target macro file)
  execute_process(COMMAND ${CMAKE_READELF} -d ${file} OUTPUT_VARIABLE _dynamic)
  if(NOT _dynamic MATCHES "Library soname: \\[([^]]+)\\]")
    message(FATAL_ERROR "${file}: sem SONAME")
  endif()
  target_compile_definitions(${target} PRIVATE ${macro}="${CMAKE_MATCH_1}")
  target_link_libraries(${target} PUBLIC ${CMAKE_DL_LIBS})
endfunction()
