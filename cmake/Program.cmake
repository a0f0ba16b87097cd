# harbovane_site_styles(<name> <config_dir>)
# Checks the site style adjustments, those of src/page_scripts/sites/ and the
# configuration folder's own (its site_styles.json), and writes the table of
# them that the style script gets into <name>.json in the current build
# folder. A stylesheet without hosts, or one that does not parse, fails the
# build (src/tools/site_styles.py says how they are written).
function(harbovane_site_styles name config_dir)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${name}.json")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/src/tools/site_styles.py" "${out}" "${out}.d"
            "${PROJECT_SOURCE_DIR}/src/page_scripts/sites" "${config_dir}"
    DEPENDS "${PROJECT_SOURCE_DIR}/src/tools/site_styles.py"
    DEPFILE "${out}.d"
    COMMENT "Checking the site style adjustments of ${config_dir}"
    VERBATIM)
endfunction()

# harbovane_add_program(<name> CONFIG_DIR <dir>)
# Builds the program <name> with lumo.json and shell.json from <dir>, the
# site style adjustments with the folder's own, and the window icon's sizes in
# the section of the program file that holds its configuration
# (src/base/config_section.h; harbovane-new-app writes another there). The
# tests use it for variants with other start addresses or switches; every
# variant shares the one compiled main.cpp.
function(harbovane_add_program name)
  cmake_parse_arguments(ARG "" "CONFIG_DIR" "" ${ARGN})
  harbovane_site_styles(${name}_site_styles "${ARG_CONFIG_DIR}")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${name}_config.cpp")
  set(entries
    "lumo.json=${ARG_CONFIG_DIR}/lumo.json"
    "shell.json=${ARG_CONFIG_DIR}/shell.json"
    "site_styles.json=${CMAKE_CURRENT_BINARY_DIR}/${name}_site_styles.json")
  foreach(size IN LISTS HARBOVANE_WINDOW_ICON_SIZES)
    list(APPEND entries "window_icon/${size}.png=${HARBOVANE_DESKTOP_DIR}/window-icon/${size}.png")
  endforeach()
  add_custom_command(
    OUTPUT "${out}"
    COMMAND harbovane_config_section "${out}" ${entries}
    DEPENDS "${ARG_CONFIG_DIR}/lumo.json" "${ARG_CONFIG_DIR}/shell.json"
            "${CMAKE_CURRENT_BINARY_DIR}/${name}_site_styles.json" "${HARBOVANE_DESKTOP_DIR}/stamp"
            harbovane_config_section
    COMMENT "Packing the configuration of ${name}"
    VERBATIM)
  add_executable(${name} "${out}")
  # The window icons come from the desktop files' step.
  add_dependencies(${name} harbovane_desktop)
  target_link_libraries(${name} PRIVATE harbovane_main)
  # The program finds its web process extension and its modules next to
  # itself in the build tree. Made as the build is configured, once for a
  # folder: made after each program's link, the programs of one folder linked
  # side by side raced to replace the same links, and the loser failed.
  if(NOT CMAKE_CURRENT_BINARY_DIR STREQUAL PROJECT_BINARY_DIR)
    foreach(folder IN ITEMS web-extensions modules)
      file(CREATE_LINK "${PROJECT_BINARY_DIR}/${folder}" "${CMAKE_CURRENT_BINARY_DIR}/${folder}" SYMBOLIC)
    endforeach()
  endif()
endfunction()
