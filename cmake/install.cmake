# make install: both programs, their manual pages, the desktop entry and the icon, in the
# places GNUInstallDirs names below the prefix (CMAKE_INSTALL_PREFIX, /usr/local unless set).
include(GNUInstallDirs)

install(TARGETS polariskop polariskop-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${MAN_OUTPUTS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/polariskop.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/polariskop.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
install(FILES ${CMAKE_SOURCE_DIR}/data/polariskop.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/formats.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/examples/README.md ${CMAKE_SOURCE_DIR}/examples/first_run.keys
              ${CMAKE_SOURCE_DIR}/examples/menu_tour.keys
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
