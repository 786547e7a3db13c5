# Services the tests share, started once per run as CTest fixtures.

# "cups": a cupsd of the tests' own whose queues (Zebra_ZD420, Zebra_Pause_Check,
# Office_Laser, ...) write every job to a file. A test area that prints requires it
# (FIXTURES cups) and gets ${POSTWICK_CUPS_ENVIRONMENT}.
set(POSTWICK_CUPS_STATE ${CMAKE_BINARY_DIR}/cups)
# A domain socket path must stay short; a deep build tree keeps its scheduler in /tmp.
string(LENGTH "${POSTWICK_CUPS_STATE}/cups.sock" socket_length)
if(socket_length GREATER 100)
  string(MD5 build_hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${build_hash}" 0 12 build_hash)
  set(POSTWICK_CUPS_STATE /tmp/postwick-cups-${build_hash})
endif()
set(POSTWICK_CUPS_ENVIRONMENT CUPS_SERVER=${POSTWICK_CUPS_STATE}/cups.sock
                              POSTWICK_TEST_CUPS_JOBS=${POSTWICK_CUPS_STATE}/jobs)

add_test(NAME printing_cups_start
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/cups/cups-start ${POSTWICK_CUPS_STATE})
set_tests_properties(printing_cups_start PROPERTIES FIXTURES_SETUP cups TIMEOUT 60)
add_test(NAME printing_cups_stop
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/cups/cups-stop ${POSTWICK_CUPS_STATE})
set_tests_properties(printing_cups_stop PROPERTIES FIXTURES_CLEANUP cups TIMEOUT 60)
