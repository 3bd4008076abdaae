# Makes one translation catalogue: lupdate over FOLDERS into TS, lrelease of
# TS into QM. lupdate's parser notes go to the log only when it fails.
string(REPLACE "|" ";" folders "${FOLDERS}")
get_filename_component(ts_dir "${TS}" DIRECTORY)
get_filename_component(qm_dir "${QM}" DIRECTORY)
file(MAKE_DIRECTORY "${ts_dir}" "${qm_dir}")
execute_process(
  COMMAND "${LUPDATE}" -silent -recursive -no-obsolete -locations none -extensions cpp,h
          -target-language "${LANGUAGE}" ${folders} -ts "${TS}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lupdate failed for ${TS}:\n${out}${err}")
endif()
execute_process(
  COMMAND "${LRELEASE}" -silent "${TS}" -qm "${QM}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT EXISTS "${QM}")
  message(FATAL_ERROR "lrelease failed for ${QM}:\n${out}${err}")
endif()
