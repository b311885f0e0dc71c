# Writes the desktop entry at install time, naming the launcher by its full path under the prefix
# that this install uses. Expects MORLENTA_DESKTOP_IN, MORLENTA_DESKTOP_DIR (under the prefix) and
# MORLENTA_LAUNCHER_IN_PREFIX. The entry is written straight into the prefix, never into the build
# folder first: two installs at once into different prefixes would share that file.
set(launcher "${CMAKE_INSTALL_PREFIX}/${MORLENTA_LAUNCHER_IN_PREFIX}")
# Inside the entry's quotes these would need escapes that desktops read differently; refuse them.
string(REGEX MATCH "[\"`$\\\n]" awkward "${launcher}")
if(awkward)
  message(FATAL_ERROR "The install path cannot be written in a desktop entry: ${launcher}")
endif()
string(REPLACE "%" "%%" launcher "${launcher}")
set(MORLENTA_DESKTOP_EXEC "\"${launcher}\"")
set(out "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${MORLENTA_DESKTOP_DIR}/morlenta.desktop")
message(STATUS "Installing: ${out}")
configure_file("${MORLENTA_DESKTOP_IN}" "${out}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${out}")
