# Installing the program (cmake --install, GNUInstallDirs) and its Debian
# package (cpack -G DEB). The files the desktop needs are written at build
# time by harbovane_desktop_files (src/tools/) from the configuration
# documents, which the program's own reader checks on the way: a document the
# program could not start with fails the build.
include(GNUInstallDirs)

if(NOT HARBOVANE_PACKAGE_NAME MATCHES "^[a-z0-9][a-z0-9+.-]+$")
  message(FATAL_ERROR "HARBOVANE_PACKAGE_NAME \"${HARBOVANE_PACKAGE_NAME}\" is no Debian package name "
                      "(lower-case letters, digits, '+', '-' and '.', at least two)")
endif()
set_target_properties(harbovane PROPERTIES OUTPUT_NAME "${HARBOVANE_PACKAGE_NAME}")
add_dependencies(harbovane harbovane_desktop)

set(doc_dir "${CMAKE_INSTALL_DATADIR}/doc/${HARBOVANE_PACKAGE_NAME}")
install(TARGETS harbovane RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The app maker, beside the program it copies, and the build's check of site
# style adjustments that its --css runs.
install(TARGETS harbovane-new-app RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/src/tools/site_styles.py" DESTINATION "${CMAKE_INSTALL_DATADIR}/harbovane")
install(FILES "${HARBOVANE_DESKTOP_DIR}/harbovane-new-app.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(DIRECTORY "${HARBOVANE_DESKTOP_DIR}/share/" DESTINATION "${CMAKE_INSTALL_DATADIR}")
install(FILES "${HARBOVANE_DESKTOP_DIR}/changelog.gz" DESTINATION "${doc_dir}")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" DESTINATION "${doc_dir}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${HARBOVANE_PACKAGE_NAME}")
set(CPACK_PACKAGE_CONTACT "${HARBOVANE_MAINTAINER}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${HARBOVANE_PACKAGE_NAME}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the libraries the program links, not from a list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The version and description are read from the configuration at build time.
set(CPACK_PROJECT_CONFIG_FILE "${HARBOVANE_DESKTOP_DIR}/package.cmake")
include(CPack)
