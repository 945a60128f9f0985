# The resources a Windows executable carries: a manifest (per-monitor DPI
# awareness, UTF-8 as the process code page, the themed common controls),
# the version in its file properties, and the icon.
function(korvel_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(KORVEL_RC_NAME ${target})
  set(KORVEL_RC_DESCRIPTION "${description}")
  set(KORVEL_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  set(KORVEL_RC_ICON_LINE "1 ICON \"${PROJECT_SOURCE_DIR}/src/app/assets/korvel_icon.ico\"")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${KORVEL_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${KORVEL_RC_MANIFEST} ${PROJECT_SOURCE_DIR}/src/app/assets/korvel_icon.ico)
endfunction()
