# The manual pages, written in scdoc and turned into roff with every build.
find_program(SCDOC scdoc REQUIRED)

set(MAN_PAGES polariskop.1 polariskop-cli.1)
set(MAN_OUTPUTS)
foreach(page ${MAN_PAGES})
  # The source names the version as @PROJECT_VERSION@; it is filled in first.
  configure_file(${CMAKE_SOURCE_DIR}/docs/${page}.scd ${CMAKE_BINARY_DIR}/man/${page}.scd @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/${page}
    COMMAND sh -c "\"$0\" < \"$1\" > \"$2\"" ${SCDOC} ${CMAKE_BINARY_DIR}/man/${page}.scd
            ${CMAKE_BINARY_DIR}/man/${page}
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.scd
    COMMENT "Writing the manual page ${page}"
    VERBATIM)
  list(APPEND MAN_OUTPUTS ${CMAKE_BINARY_DIR}/man/${page})
endforeach()
add_custom_target(manpages ALL DEPENDS ${MAN_OUTPUTS})
