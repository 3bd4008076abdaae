# The program's translation catalogues: lupdate collects every translated
# text of the source folders into one catalogue per language, lrelease
# compiles each into "im.<code>.qm" in <build>/lang (the program finds them
# one level above bin/) and they install into <prefix>/lang.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

function(brivola_add_translations target)
  cmake_parse_arguments(ARG "" "" "LANGUAGES;FOLDERS" ${ARGN})
  set(sources)
  set(folders)
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${PROJECT_SOURCE_DIR}/${folder}/*.cpp" "${PROJECT_SOURCE_DIR}/${folder}/*.h")
    list(APPEND sources ${found})
    list(APPEND folders "${PROJECT_SOURCE_DIR}/${folder}")
  endforeach()
  list(JOIN folders "|" folder_list)
  set(outputs)
  foreach(code IN LISTS ARG_LANGUAGES)
    set(ts "${PROJECT_BINARY_DIR}/lang-sources/im.${code}.ts")
    set(qm "${PROJECT_BINARY_DIR}/lang/im.${code}.qm")
    add_custom_command(OUTPUT "${qm}"
      COMMAND ${CMAKE_COMMAND} -DLUPDATE=$<TARGET_FILE:Qt6::lupdate>
              -DLRELEASE=$<TARGET_FILE:Qt6::lrelease> -DLANGUAGE=${code} -DTS=${ts} -DQM=${qm}
              "-DFOLDERS=${folder_list}" "-DINCLUDE_ROOT=${PROJECT_SOURCE_DIR}"
              -P "${PROJECT_SOURCE_DIR}/cmake/BrivolaReleaseTranslation.cmake"
      DEPENDS ${sources} "${PROJECT_SOURCE_DIR}/cmake/BrivolaReleaseTranslation.cmake"
      COMMENT "Translation catalogue im.${code}.qm"
      VERBATIM)
    list(APPEND outputs "${qm}")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
  install(FILES ${outputs} DESTINATION lang)
endfunction()
