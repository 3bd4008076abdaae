# Makes one translation catalogue: lupdate over FOLDERS into TS, lrelease of
# TS into QM. lupdate's parser notes go to the log only when it fails.
# lupdate follows the sources' includes from INCLUDE_ROOT: without the class
# declarations it names a context by the bare class name, which is not the
# name tr() looks up (the class's qualified meta-object name).
string(REPLACE "|" ";" folders "${FOLDERS}")
get_filename_component(ts_dir "${TS}" DIRECTORY)
get_filename_component(qm_dir "${QM}" DIRECTORY)
file(MAKE_DIRECTORY "${ts_dir}" "${qm_dir}")

# lupdate's parser loses the enclosing namespaces of every class declared
# after an unscoped enum with a fixed underlying type ("enum State : int {"),
# and then names their contexts by the bare class name too. It reads a copy
# of the folders with those types left out; the texts stay as they are.
set(copy_root "${ts_dir}/scanned-${LANGUAGE}")
file(REMOVE_RECURSE "${copy_root}")
set(space "[ \t\r\n]*")
set(fixed_type ":${space}[A-Za-z_][A-Za-z0-9_: \t]*(${space}{)")
set(scanned)
foreach(folder IN LISTS folders)
  file(RELATIVE_PATH relative "${INCLUDE_ROOT}" "${folder}")
  file(GLOB_RECURSE files RELATIVE "${INCLUDE_ROOT}" "${folder}/*.cpp" "${folder}/*.h")
  foreach(file IN LISTS files)
    file(READ "${INCLUDE_ROOT}/${file}" text)
    string(REGEX REPLACE "([^A-Za-z0-9_]enum[ \t\r\n]+[A-Za-z_][A-Za-z0-9_]*)${space}${fixed_type}"
           "\\1\\2" text "${text}")
    string(REGEX REPLACE "([^A-Za-z0-9_]enum)${space}${fixed_type}" "\\1\\2" text "${text}")
    file(WRITE "${copy_root}/${file}" "${text}")
  endforeach()
  list(APPEND scanned "${copy_root}/${relative}")
endforeach()

execute_process(
  COMMAND "${LUPDATE}" -silent -recursive -no-obsolete -locations none -extensions cpp,h
          -I "${copy_root}" -I "${INCLUDE_ROOT}" -target-language "${LANGUAGE}" ${scanned}
          -ts "${TS}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${copy_root}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lupdate failed for ${TS}:\n${out}${err}")
endif()
execute_process(
  COMMAND "${LRELEASE}" -silent "${TS}" -qm "${QM}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT EXISTS "${QM}")
  message(FATAL_ERROR "lrelease failed for ${QM}:\n${out}${err}")
endif()
