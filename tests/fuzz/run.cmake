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
set(samples "${BUILD_DIR}/tests/fuzz/samples")
set(dict "${BUILD_DIR}/generated/tests/fuzz/constructors.dict")

# Each run starts from the seeds alone; inputs it finds go to the work folder.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/corpus" "${WORK_DIR}/artifacts")

# First the seeds and the generated samples once each: every road's reader
# must take at least one of them whole (the target's per-road counters at
# exit). The mutations then start from the seed lists alone, which keeps the
# run short; the long run starts from both.
execute_process(
  COMMAND "${fuzzer}" -runs=0 -max_len=1048576 -timeout=10 -rss_limit_mb=2048
          -malloc_limit_mb=256 -artifact_prefix=${WORK_DIR}/artifacts/ "${seeds}" "${samples}"
  RESULT_VARIABLE result
  ERROR_VARIABLE seed_log)
file(WRITE "${WORK_DIR}/seeds.log" "${seed_log}")
string(REGEX MATCHALL "road [0-9]+: [0-9]+ inputs, [0-9]+ read whole" counts "${seed_log}")
if(NOT result EQUAL 0 OR NOT counts)
  message(FATAL_ERROR "running the seeds failed (exit ${result}), see ${WORK_DIR}/seeds.log")
endif()
foreach(line IN LISTS counts)
  message(STATUS "${line}")
  if(line MATCHES ", 0 read whole$")
    message(FATAL_ERROR "no seed reaches the reader of ${line}")
  endif()
endforeach()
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
