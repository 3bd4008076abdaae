# One static library per source folder. Sources are picked up from the folder
# itself (not from sub-folders unless listed in EXTRA_DIRS). TYPE overrides the
# library type (the protocol libraries of the sanitised test build).
function(brivola_add_library name)
  cmake_parse_arguments(ARG "" "TYPE" "DEPS;EXTRA_DIRS;EXCLUDE" ${ARGN})
  if(NOT ARG_TYPE)
    set(ARG_TYPE STATIC)
  endif()
  set(dirs "${CMAKE_CURRENT_SOURCE_DIR}")
  foreach(d IN LISTS ARG_EXTRA_DIRS)
    list(APPEND dirs "${CMAKE_CURRENT_SOURCE_DIR}/${d}")
  endforeach()
  set(srcs "")
  foreach(d IN LISTS dirs)
    file(GLOB found CONFIGURE_DEPENDS "${d}/*.cpp" "${d}/*.h")
    list(APPEND srcs ${found})
  endforeach()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM srcs "${CMAKE_CURRENT_SOURCE_DIR}/${ex}")
  endforeach()
  add_library(${name} ${ARG_TYPE} ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# A Qt Test program that skipped a case and failed none is shown by CTest as
# skipped. It matches the program's closing totals line, not the "SKIP   :"
# lines: CTest takes a skip match over a non-zero exit status, so a run with a
# skipped and a failed case must not match. Set on every test of a Qt Test
# program.
set(BRIVOLA_QTEST_SKIP_REGEX "\nTotals: [0-9]+ passed, 0 failed, [1-9][0-9]* skipped, ")

# Runs a test program on an X server of its own (tests/support/owndisplay.sh).
set(BRIVOLA_OWN_DISPLAY sh "${PROJECT_SOURCE_DIR}/tests/support/owndisplay.sh")

# Every tst_*.cpp in the calling folder becomes one Qt Test executable
# registered with CTest (except those in OWN_REGISTRATION, which the calling
# folder registers itself); every bench_*.cpp becomes a benchmark program that
# CTest does not run. Tests listed after X11 run each on an X server of its
# own, all others on the offscreen platform; each test listed after SCALE2 is
# registered a second time as <name>_scale2, at GUI scale 200 %.
function(brivola_add_tests)
  cmake_parse_arguments(ARG "" "" "LIBS;X11;SCALE2;NO_SANITIZE;OWN_REGISTRATION" ${ARGN})
  if(BRIVOLA_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
    foreach(src IN LISTS tests)
      get_filename_component(tname "${src}" NAME_WE)
      add_executable(${tname} "${src}")
      target_link_libraries(${tname} PRIVATE ${ARG_LIBS} Qt6::Test)
      target_compile_definitions(${tname} PRIVATE
        BRIVOLA_TEST_ARTIFACTS_DEFAULT="${PROJECT_BINARY_DIR}/test-artifacts"
        BRIVOLA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
      if(tname IN_LIST ARG_OWN_REGISTRATION)
        continue()
      endif()
      if(tname IN_LIST ARG_X11)
        set(command ${BRIVOLA_OWN_DISPLAY} "$<TARGET_FILE:${tname}>")
      else()
        set(command ${tname})
      endif()
      add_test(NAME ${tname} COMMAND ${command})
      set_property(TEST ${tname} PROPERTY SKIP_REGULAR_EXPRESSION "${BRIVOLA_QTEST_SKIP_REGEX}")
      if(tname IN_LIST ARG_X11)
        set_tests_properties(${tname} PROPERTIES LABELS "x11")
      else()
        set_tests_properties(${tname} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
      endif()
      if(tname IN_LIST ARG_SCALE2)
        add_test(NAME ${tname}_scale2 COMMAND ${command})
        set_property(TEST ${tname}_scale2 PROPERTY SKIP_REGULAR_EXPRESSION
                     "${BRIVOLA_QTEST_SKIP_REGEX}")
        if(tname IN_LIST ARG_X11)
          set_tests_properties(${tname}_scale2 PROPERTIES LABELS "x11"
                               ENVIRONMENT "BRIVOLA_TEST_GUI_SCALE=4")
        else()
          set_tests_properties(${tname}_scale2 PROPERTIES
                               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;BRIVOLA_TEST_GUI_SCALE=4")
        endif()
      endif()
    endforeach()
  endif()
  if(BRIVOLA_BUILD_BENCHMARKS)
    file(GLOB benches CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/bench_*.cpp")
    foreach(src IN LISTS benches)
      get_filename_component(bname "${src}" NAME_WE)
      add_executable(${bname} "${src}")
      target_link_libraries(${bname} PRIVATE ${ARG_LIBS} Qt6::Test)
    endforeach()
  endif()
endfunction()

# Runs a Qt Test program of the X11 list once more, as <target>_scaled, on a
# screen scaled by a fractional factor (1.5).
function(brivola_add_scaled_run target)
  if(NOT TARGET ${target})
    return()
  endif()
  add_test(NAME ${target}_scaled COMMAND ${BRIVOLA_OWN_DISPLAY} "$<TARGET_FILE:${target}>")
  set_property(TEST ${target}_scaled PROPERTY SKIP_REGULAR_EXPRESSION "${BRIVOLA_QTEST_SKIP_REGEX}")
  set_tests_properties(${target}_scaled PROPERTIES LABELS "x11" ENVIRONMENT "QT_SCALE_FACTOR=1.5")
endfunction()

# Registers the Qt Test program `name` (made by brivola_add_tests with
# OWN_REGISTRATION) to run in a network namespace of its own
# (tests/support/netnsrun.sh), where it starts a private media server, on the
# offscreen platform.
function(brivola_media_server_test name)
  find_library(BRIVOLA_JANUS_AUDIOBRIDGE NAMES janus_audiobridge PATH_SUFFIXES janus/plugins)
  find_library(BRIVOLA_JANUS_HTTP NAMES janus_http PATH_SUFFIXES janus/transports)
  set(plugins "")
  set(transports "")
  if(BRIVOLA_JANUS_AUDIOBRIDGE AND BRIVOLA_JANUS_HTTP)
    get_filename_component(plugins "${BRIVOLA_JANUS_AUDIOBRIDGE}" DIRECTORY)
    get_filename_component(transports "${BRIVOLA_JANUS_HTTP}" DIRECTORY)
  endif()
  add_test(NAME ${name}
    COMMAND sh "${PROJECT_SOURCE_DIR}/tests/support/netnsrun.sh" "$<TARGET_FILE:${name}>")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  set_property(TEST ${name} PROPERTY SKIP_REGULAR_EXPRESSION "${BRIVOLA_QTEST_SKIP_REGEX}")
  target_compile_definitions(${name} PRIVATE
    BRIVOLA_JANUS_PLUGINS="${plugins}" BRIVOLA_JANUS_TRANSPORTS="${transports}")
endfunction()
