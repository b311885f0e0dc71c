# Installs the build into a temporary prefix and checks what the desktop menu needs: the launcher
# and its splash in the programs' folder, the icon, and an entry whose Exec names that launcher.
set(prefix "${BUILD_DIR}/install-check")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}" RESULT_VARIABLE result
                OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file "${INSTALL_DIR}/MorlentaCommands" "${INSTALL_DIR}/splash.bmp"
        "${DATA_DIR}/icons/hicolor/scalable/apps/morlenta.svg" "${DATA_DIR}/applications/morlenta.desktop")
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(STRINGS "${prefix}/${DATA_DIR}/applications/morlenta.desktop" exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=\"${prefix}/${INSTALL_DIR}/MorlentaCommands\"")
  message(FATAL_ERROR "wrong ${exec}")
endif()
file(STRINGS "${prefix}/${DATA_DIR}/applications/morlenta.desktop" icon REGEX "^Icon=")
if(NOT icon STREQUAL "Icon=morlenta")
  message(FATAL_ERROR "wrong ${icon}")
endif()
file(REMOVE_RECURSE "${prefix}")
