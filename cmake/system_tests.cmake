# Tests of the built whole from outside: the manual pages, the installed tree, the Debian
# package, the real window under a virtual X server (also its scaling, and what it costs
# when idle), and the reading example of the file formats. Each script ends with 77 when its
# machine cannot run it, and says why.
set(SYSTEM_TESTS ${CMAKE_SOURCE_DIR}/tests/system)

add_test(NAME manual_pages COMMAND ${SYSTEM_TESTS}/manual_pages.sh ${CMAKE_BINARY_DIR}/man
                                  $<TARGET_FILE:polariskop-cli>)
add_test(NAME install_tree
         COMMAND ${SYSTEM_TESTS}/install_tree.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
add_test(NAME window_smoke
         COMMAND ${SYSTEM_TESTS}/window_smoke.sh $<TARGET_FILE:polariskop>
                 $<TARGET_FILE:polariskop-cli>)
add_test(NAME window_scaling
         COMMAND ${SYSTEM_TESTS}/window_scaling.sh $<TARGET_FILE:polariskop>
                 $<TARGET_FILE:polariskop-cli>)
add_test(NAME window_idle COMMAND ${SYSTEM_TESTS}/window_idle.sh $<TARGET_FILE:polariskop>)
add_test(NAME formats_example
         COMMAND ${SYSTEM_TESTS}/formats_example.sh ${CMAKE_SOURCE_DIR}/docs/formats.md
                 $<TARGET_FILE:polariskop-cli>)
set(SYSTEM_TEST_NAMES manual_pages install_tree window_smoke window_scaling window_idle
                      formats_example)
# The package holds the release programs; a sanitizer build is not packaged.
if(NOT POLARISKOP_SANITIZE)
  add_test(NAME debian_package
           COMMAND ${SYSTEM_TESTS}/debian_package.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  list(APPEND SYSTEM_TEST_NAMES debian_package)
endif()
set_tests_properties(${SYSTEM_TEST_NAMES} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
