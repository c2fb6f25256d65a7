# Makes a manual page from its template: the version, and the command section
# the command line prints from its own table (--manual-commands LANGUAGE).
#   cmake -DPROGRAM=... -DLANGUAGE=en|ru -DTEMPLATE=... -DOUTPUT=... -DVERSION=... -P ManualPage.cmake
file(READ ${TEMPLATE} page)
if(page MATCHES "@VELT_CLI_COMMANDS@")
  execute_process(COMMAND ${PROGRAM} --manual-commands ${LANGUAGE}
                  OUTPUT_VARIABLE commands RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR commands STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --manual-commands ${LANGUAGE} failed: ${status}")
  endif()
  string(REGEX REPLACE "\n$" "" commands "${commands}")
  string(REPLACE "@VELT_CLI_COMMANDS@" "${commands}" page "${page}")
endif()
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
