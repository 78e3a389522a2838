# Runs first at install time (cmake --install): writes VOGM_FOLDERS_LIST, the
# folders below the prefix that this installation is about to make, so that
# scripts/uninstall removes them, and only them, once their files are gone. A
# folder that was there before (/usr/local/bin) is never listed. Folders an
# earlier installation into the same prefix made stay listed. Like CMake's
# install_manifest.txt the list names the folders without DESTDIR (a staging
# folder), which scripts/uninstall puts in front again.
# Inputs: VOGM_FOLDERS_LIST, VOGM_APPDIR (relative to the prefix),
# VOGM_APPDIR_TREES (the folders installed into the application folder with
# all they hold, each as <source folder>|<its place below the application
# folder>), VOGM_ICON_THEME_DIR (the staged hicolor tree).
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(stage "$ENV{DESTDIR}")

set(candidates bin share share/applications share/icons share/icons/hicolor)
set(folder "${VOGM_APPDIR}")
while(folder)
  list(APPEND candidates "${folder}")
  get_filename_component(folder "${folder}" DIRECTORY)
endwhile()
# Every folder of `source`, as the same folder below `destination`.
function(add_tree_folders source destination)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${source}" "${source}/*")
  set(folders "${candidates}")
  foreach(entry ${entries})
    if(IS_DIRECTORY "${source}/${entry}")
      list(APPEND folders "${destination}/${entry}")
    endif()
  endforeach()
  set(candidates "${folders}" PARENT_SCOPE)
endfunction()

add_tree_folders("${VOGM_ICON_THEME_DIR}" share/icons/hicolor)
foreach(tree ${VOGM_APPDIR_TREES})
  string(REPLACE "|" ";" parts "${tree}")
  list(GET parts 0 source)
  list(GET parts 1 below)
  if(below STREQUAL ".")
    set(destination "${VOGM_APPDIR}")
  else()
    set(destination "${VOGM_APPDIR}/${below}")
    list(APPEND candidates "${destination}")
  endif()
  add_tree_folders("${source}" "${destination}")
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
