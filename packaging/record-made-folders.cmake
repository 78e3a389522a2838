# Runs first at install time (cmake --install): writes VOGM_FOLDERS_LIST, the
# folders below the prefix that this installation is about to make, so that
# scripts/uninstall removes them, and only them, once their files are gone. A
# folder that was there before (/usr/local/bin) is never listed. Folders an
# earlier installation into the same prefix made stay listed. Like CMake's
# install_manifest.txt the list names the folders without DESTDIR (a staging
# folder), which scripts/uninstall puts in front again.
# Inputs: VOGM_FOLDERS_LIST, VOGM_APPDIR (relative to the prefix),
# VOGM_ICON_THEME_DIR (the staged hicolor tree).
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(stage "$ENV{DESTDIR}")

set(candidates bin share share/applications share/icons share/icons/hicolor)
set(folder "${VOGM_APPDIR}")
while(folder)
  list(APPEND candidates "${folder}")
  get_filename_component(folder "${folder}" DIRECTORY)
endwhile()
file(GLOB_RECURSE icons LIST_DIRECTORIES true RELATIVE "${VOGM_ICON_THEME_DIR}" "${VOGM_ICON_THEME_DIR}/*")
foreach(icon ${icons})
  if(IS_DIRECTORY "${VOGM_ICON_THEME_DIR}/${icon}")
    list(APPEND candidates "share/icons/hicolor/${icon}")
  endif()
endforeach()

set(made "")
if(EXISTS "${VOGM_FOLDERS_LIST}")
  file(STRINGS "${VOGM_FOLDERS_LIST}" earlier)
  foreach(folder ${earlier})
    string(FIND "${folder}/" "${prefix}/" at)
    if(at EQUAL 0 AND IS_DIRECTORY "${stage}${folder}")
      list(APPEND made "${folder}")
    endif()
  endforeach()
endif()
# The prefix and each folder above it that is not there yet (/opt/vendor of
# the prefix /opt/vendor/veltrane, or /opt in a fresh staging folder).
set(folder "${prefix}")
while(NOT "${folder}" STREQUAL "/" AND NOT "${folder}" STREQUAL "" AND NOT IS_DIRECTORY "${stage}${folder}")
  list(APPEND made "${folder}")
  get_filename_component(folder "${folder}" DIRECTORY)
endwhile()
foreach(folder ${candidates})
  if(NOT IS_DIRECTORY "${stage}${prefix}/${folder}")
    list(APPEND made "${prefix}/${folder}")
  endif()
endforeach()
list(REMOVE_DUPLICATES made)
string(REPLACE ";" "\n" text "${made}")
file(WRITE "${VOGM_FOLDERS_LIST}" "${text}\n")
