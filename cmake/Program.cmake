# harbovane_add_program(<name> CONFIG_DIR <dir>)
# Builds the program <name> with lumo.json and shell.json from <dir> compiled
# in. The tests use it for variants with other start addresses or switches;
# every variant shares the one compiled main.cpp.
function(harbovane_add_program name)
  cmake_parse_arguments(ARG "" "CONFIG_DIR" "" ${ARGN})
  harbovane_embed(${name}_config NAMESPACE hv::config_files FILES
    "lumo.json=${ARG_CONFIG_DIR}/lumo.json"
    "shell.json=${ARG_CONFIG_DIR}/shell.json")
  add_executable(${name} $<TARGET_OBJECTS:${name}_config>)
  target_link_libraries(${name} PRIVATE harbovane_main)
endfunction()
