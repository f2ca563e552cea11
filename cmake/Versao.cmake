# Writes the version source (cmake -P, at every build). Inputs: SOURCE_DIR, OUT, VERSION and
# GIT_EXECUTABLE (may be empty).
#
# The version's date: SOURCE_DATE_EPOCH when the packager sets it, else the time of the last
# commit, else (sources without git) the time of this build. The source is rewritten only when
# its text changes, so a build that changed nothing recompiles nothing.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(GESTAOBAR_DATA_DA_VERSAO "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(GESTAOBAR_DATA_DA_VERSAO "")
  if(GIT_EXECUTABLE)
    execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                    WORKING_DIRECTORY "${SOURCE_DIR}"
                    OUTPUT_VARIABLE GESTAOBAR_DATA_DA_VERSAO
                    OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _resultado
                    ERROR_QUIET)
    if(NOT _resultado EQUAL 0)
      set(GESTAOBAR_DATA_DA_VERSAO "")
    endif()
  endif()
  if(NOT GESTAOBAR_DATA_DA_VERSAO MATCHES "^[0-9]+$")
    string(TIMESTAMP GESTAOBAR_DATA_DA_VERSAO "%s" UTC)
  endif()
endif()
set(GESTAOBAR_VERSAO "${VERSION}")
configure_file("${SOURCE_DIR}/cmake/VersaoGerada.cpp.in" "${OUT}" @ONLY)
