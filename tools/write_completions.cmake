# Writes the completion scripts the quarvel program prints into DIR: cmake -DPROGRAM=...
# -DDIR=... -P write_completions.cmake (run by the build after the program is linked), or
# included with PROGRAM and DIR set (by the install).
file(MAKE_DIRECTORY "${DIR}")
foreach(entry bash:quarvel zsh:_quarvel fish:quarvel.fish)
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 shell)
  list(GET entry 1 name)
  execute_process(COMMAND "${PROGRAM}" completion ${shell} OUTPUT_FILE "${DIR}/${name}.new"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} completion ${shell} failed: ${status}")
  endif()
  file(RENAME "${DIR}/${name}.new" "${DIR}/${name}")
endforeach()
