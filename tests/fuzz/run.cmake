# Runs the fuzz target from the seed corpus with the constructor-id dictionary
# and memory limits; fails on any finding (crash, sanitizer report, leak,
# allocation over the limit, time-out).
# cmake -DBUILD_DIR=<fuzz build> -DRUNS=<n> [-DWORK_DIR=...] [-DJOBS=...] -P run.cmake
if(NOT DEFINED BUILD_DIR OR NOT DEFINED RUNS)
  message(FATAL_ERROR "BUILD_DIR and RUNS must be set")
endif()
if(NOT DEFINED WORK_DIR)
  set(WORK_DIR "${BUILD_DIR}/fuzz-work")
endif()
set(fuzzer "${BUILD_DIR}/tests/fuzz/fuzz_decoders")
set(seeds "${BUILD_DIR}/tests/fuzz/seeds")
set(dict "${BUILD_DIR}/generated/tests/fuzz/constructors.dict")

# Each run starts from the seeds alone; inputs it finds go to the work folder.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/corpus" "${WORK_DIR}/artifacts")
execute_process(
  COMMAND "${fuzzer}" -runs=${RUNS} -seed=1 -max_len=4096 -timeout=10
          -rss_limit_mb=2048 -malloc_limit_mb=256 -print_final_stats=1
          -dict=${dict} -artifact_prefix=${WORK_DIR}/artifacts/
          "${WORK_DIR}/corpus" "${seeds}"
  RESULT_VARIABLE result)
file(GLOB findings "${WORK_DIR}/artifacts/*")
if(NOT result EQUAL 0 OR findings)
  message(FATAL_ERROR "the fuzz run found something (exit ${result}): ${findings}")
endif()
