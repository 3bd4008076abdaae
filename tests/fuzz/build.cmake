# Configures and builds the fuzz target in its own build folder with clang.
# cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DCC=... -DCXX=... -P build.cmake
foreach(var SOURCE_DIR BUILD_DIR CC CXX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

if(NOT EXISTS "${BUILD_DIR}/CMakeCache.txt")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -G Ninja
            -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX}
            -DCMAKE_BUILD_TYPE= "-DCMAKE_CXX_FLAGS=-O1 -g"
            -DBRIVOLA_BUILD_TESTS=ON -DBRIVOLA_BUILD_FUZZERS=ON -DBRIVOLA_SANITIZE=OFF
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE "${BUILD_DIR}/CMakeCache.txt")
    message(FATAL_ERROR "configuring the fuzz build failed")
  endif()
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target fuzz_decoders
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the fuzz target failed")
endif()
