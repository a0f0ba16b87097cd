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

# Debian's packaging strips the programs, the web process extension and the
# HTTP module of the compiler's notes as well as of their symbols (what
# dh_strip does); cpack strips, so this runs in its install.
foreach(installed IN ITEMS "harbovane=${CMAKE_INSTALL_BINDIR}" "harbovane-new-app=${CMAKE_INSTALL_BINDIR}"
                           "harbovane_asking_frames=${HARBOVANE_WEB_EXTENSIONS_DIR}"
                           "harbovane_http_module=${HARBOVANE_MODULES_DIR}")
  string(REGEX MATCH "^[^=]*" target "${installed}")
  string(REGEX REPLACE "^[^=]*=" "" dir "${installed}")
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/$<TARGET_FILE_NAME:${target}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()

# The manual page, filled in from the configuration documents (which the
# build step above checks; an unreadable value leaves the product's name).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${HARBOVANE_CONFIG_DIR}/shell.json"
                                                             "${HARBOVANE_CONFIG_DIR}/lumo.json")
file(READ "${HARBOVANE_CONFIG_DIR}/shell.json" shell_json)
file(READ "${HARBOVANE_CONFIG_DIR}/lumo.json" lumo_json)
string(JSON product ERROR_VARIABLE failed GET "${shell_json}" package productName)
if(failed)
  set(product "${HARBOVANE_PACKAGE_NAME}")
endif()
string(JSON identifier ERROR_VARIABLE failed GET "${shell_json}" shell bundle identifier)
string(JSON address ERROR_VARIABLE failed GET "${lumo_json}" windows 0 url)
# Text as roff shows it: backslashes and hyphens escaped.
function(harbovane_roff variable text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
string(TOUPPER "${HARBOVANE_PACKAGE_NAME}" MAN_NAME)
harbovane_roff(MAN_NAME "${MAN_NAME}")
harbovane_roff(MAN_PROGRAM "${HARBOVANE_PACKAGE_NAME}")
harbovane_roff(MAN_PRODUCT_TEXT "${product}")
string(REPLACE "\"" "" MAN_PRODUCT "${MAN_PRODUCT_TEXT}")
harbovane_roff(MAN_PRODUCT_PATH "${product}")
harbovane_roff(MAN_IDENTIFIER "${identifier}")
harbovane_roff(MAN_ADDRESS "${address}")
string(JSON MAN_VERSION ERROR_VARIABLE failed GET "${shell_json}" package version)
set(man_page "${PROJECT_BINARY_DIR}/man/${HARBOVANE_PACKAGE_NAME}.1")
configure_file("${PROJECT_SOURCE_DIR}/packaging/program.1.in" "${man_page}" @ONLY)
add_custom_command(OUTPUT "${man_page}.gz" COMMAND gzip -9nkf "${man_page}" DEPENDS "${man_page}"
                   COMMENT "Compressing the manual page")
add_custom_target(harbovane_man ALL DEPENDS "${man_page}.gz")
install(FILES "${man_page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${HARBOVANE_PACKAGE_NAME}")
set(CPACK_PACKAGE_CONTACT "${HARBOVANE_MAINTAINER}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${HARBOVANE_PACKAGE_NAME}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the libraries the program links, and the two
# programs WebKit's sandbox of the pages runs (bubblewrap for the namespaces,
# xdg-dbus-proxy for the filtered bus), which no library names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap, xdg-dbus-proxy")
# The version and description are read from the configuration at build time.
set(CPACK_PROJECT_CONFIG_FILE "${HARBOVANE_DESKTOP_DIR}/package.cmake")
include(CPack)
