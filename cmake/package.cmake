# make deb: a Debian package of what make install puts in place, below /usr. Its
# dependencies are read from the shared libraries the programs link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME polariskop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "polariskop")
set(CPACK_PACKAGE_CONTACT "polariskop maintainers <root@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ray trace through an optical system with a Savart polariscope")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "polariskop traces light rays through an optical system that ends in a Savart plate "
       "and a square receiver and shows where each ray lands, how much light it carries and "
       "which phase difference the plate gives it: a keyboard-driven program in a window, "
       "and polariskop-cli for key scripts, batch runs and pictures without a window.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
