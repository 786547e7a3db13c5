# Services the tests share, started once per run as CTest fixtures.

# "cups": a cupsd of the tests' own whose queues (Zebra_ZD420, Zebra_Pause_Check,
# Office_Laser, ...) write every job to a file. Each ctest run starts its own in a folder of
# its own under POSTWICK_CUPS_ROOT, so that runs on one build tree at the same time never
# share a scheduler. A test area that prints requires it (FIXTURES cups) and runs through
# cups-env, which points CUPS_SERVER and POSTWICK_TEST_CUPS_JOBS at its run's scheduler.
set(POSTWICK_CUPS_ROOT ${CMAKE_BINARY_DIR}/cups)
# A domain socket path must stay short (a run's folder is named after a pid of up to seven
# digits); a deep build tree keeps its schedulers in /tmp.
string(LENGTH "${POSTWICK_CUPS_ROOT}/run-4194304/cups.sock" socket_length)
if(socket_length GREATER 100)
  string(MD5 build_hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${build_hash}" 0 12 build_hash)
  set(POSTWICK_CUPS_ROOT /tmp/postwick-cups-${build_hash})
endif()
set(POSTWICK_CUPS_LAUNCHER ${CMAKE_CURRENT_SOURCE_DIR}/support/cups/cups-env ${POSTWICK_CUPS_ROOT})

add_test(NAME printing_cups_start
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/cups/cups-start ${POSTWICK_CUPS_ROOT})
set_tests_properties(printing_cups_start PROPERTIES FIXTURES_SETUP cups TIMEOUT 60)
add_test(NAME printing_cups_stop
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/cups/cups-stop ${POSTWICK_CUPS_ROOT})
set_tests_properties(printing_cups_stop PROPERTIES FIXTURES_CLEANUP cups TIMEOUT 60)
