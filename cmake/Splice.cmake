# harbovane_splice(<source> <out_var> <file>...)
# Writes the script <source> into the build folder with the stylesheets and
# JSON files <file>... spliced in where it names them (see
# SpliceGenerate.cmake), and sets <out_var> to the written file. Paths are
# relative to the current source folder; regenerated whenever one changes.
function(harbovane_splice source out_var)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${source}")
  set(files)
  foreach(file IN LISTS ARGN)
    list(APPEND files "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
  endforeach()
  string(REPLACE ";" "|" files_arg "${files}")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" "-DTEMPLATE=${CMAKE_CURRENT_SOURCE_DIR}/${source}" "-DFILES=${files_arg}"
            "-DOUT=${out}" -P "${PROJECT_SOURCE_DIR}/cmake/SpliceGenerate.cmake"
    DEPENDS ${source} ${files} "${PROJECT_SOURCE_DIR}/cmake/SpliceGenerate.cmake"
    COMMENT "Splicing files into ${source}"
    VERBATIM)
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()
