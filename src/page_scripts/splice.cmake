# Script mode: writes OUT from TEMPLATE, replacing each "@<name>.css@" or
# "@<name>.json@" marker with the text of that file in SOURCE_DIR. The marker
# sits inside a String.raw template literal, so the text must not contain a
# backquote or "${".
file(READ "${TEMPLATE}" text)
string(REGEX MATCHALL "@[a-z_]+\\.(css|json)@" markers "${text}")
foreach(marker IN LISTS markers)
  string(REGEX REPLACE "^@(.*)@$" "\\1" name "${marker}")
  file(READ "${SOURCE_DIR}/${name}" spliced)
  string(FIND "${spliced}" "`" backquote)
  string(FIND "${spliced}" "\${" substitution)
  if(NOT backquote EQUAL -1 OR NOT substitution EQUAL -1)
    message(FATAL_ERROR "${name} contains a backquote or \"\${\", which cannot go into a template literal")
  endif()
  string(REPLACE "${marker}" "${spliced}" text "${text}")
endforeach()
file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
