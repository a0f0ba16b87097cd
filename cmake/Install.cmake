# Installing the program (cmake --install, GNUInstallDirs) and its Debian
# package (cpack -G DEB). The files the desktop needs are written at build
# time by harbovane_desktop_files from the configuration documents, which the
# program's own reader checks on the way: a document the program could not
# start with fails the build.
include(GNUInstallDirs)

if(NOT HARBOVANE_PACKAGE_NAME MATCHES "^[a-z0-9][a-z0-9+.-]+$")
  message(FATAL_ERROR "HARBOVANE_PACKAGE_NAME \"${HARBOVANE_PACKAGE_NAME}\" is no Debian package name "
                      "(lower-case letters, digits, '+', '-' and '.', at least two)")
endif()
set(HARBOVANE_MAINTAINER "harbovane developers <harbovane@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

set_target_properties(harbovane PROPERTIES OUTPUT_NAME "${HARBOVANE_PACKAGE_NAME}")

set(desktop_dir "${PROJECT_BINARY_DIR}/desktop")
set(window_icon_files)
foreach(size IN LISTS HARBOVANE_WINDOW_ICON_SIZES)
  list(APPEND window_icon_files "${desktop_dir}/window-icon/${size}.png")
endforeach()
add_custom_command(
  OUTPUT "${desktop_dir}/stamp" ${window_icon_files}
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${desktop_dir}/share"
  COMMAND harbovane_desktop_files "${HARBOVANE_CONFIG_DIR}/lumo.json" "${HARBOVANE_CONFIG_DIR}/shell.json"
          "${HARBOVANE_ICON}" "${HARBOVANE_PACKAGE_NAME}"
          "${HARBOVANE_PACKAGE_NAME}" "${HARBOVANE_MAINTAINER}" "${desktop_dir}"
  COMMAND gzip -9nf "${desktop_dir}/changelog"
  COMMAND "${CMAKE_COMMAND}" -E touch "${desktop_dir}/stamp"
  DEPENDS "${HARBOVANE_CONFIG_DIR}/lumo.json" "${HARBOVANE_CONFIG_DIR}/shell.json" "${HARBOVANE_ICON}"
          harbovane_desktop_files
  COMMENT "Checking ${HARBOVANE_CONFIG_DIR} and writing the desktop files"
  VERBATIM)
add_custom_target(harbovane_desktop DEPENDS "${desktop_dir}/stamp")
add_dependencies(harbovane harbovane_desktop)

set(doc_dir "${CMAKE_INSTALL_DATADIR}/doc/${HARBOVANE_PACKAGE_NAME}")
install(TARGETS harbovane RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${desktop_dir}/share/" DESTINATION "${CMAKE_INSTALL_DATADIR}")
install(FILES "${desktop_dir}/changelog.gz" DESTINATION "${doc_dir}")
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
set(CPACK_PROJECT_CONFIG_FILE "${desktop_dir}/package.cmake")
include(CPack)
