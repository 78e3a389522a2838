# Runs first at install time (cmake --install): writes VOGM_FOLDERS_LIST,
# the record scripts/uninstall works from: the DESTDIR (made absolute) and
# the prefix of this installation, then the folders below the prefix that it
# is about to make, so that the uninstall removes them, and only them, once
# their files are gone, and refuses a call with another DESTDIR. A folder that
# was there before (/usr/local/bin) is never listed. The folders an earlier
# installation with the same DESTDIR and prefix made stay listed, those above
# the prefix included. Like CMake's install_manifest.txt the list names the
# folders without DESTDIR (a staging folder), which the uninstall puts in
# front again.
# Inputs: VOGM_FOLDERS_LIST, VOGM_APPDIR (relative to the prefix),
# VOGM_APPDIR_TREES (the folders installed into the application folder with
# all they hold, each as <source folder>|<its place below the application
# folder>), VOGM_ICON_THEME_DIR (the staged hicolor tree).
# The prefix in its normal form: absolute (a relative one counts from the
# current folder, like DESTDIR) with "." and ".." resolved by name. Every rule
# after this one installs below it, so the manifest names the files in the
# same form and no folder that a ".." passes through is made on the way.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(CMAKE_INSTALL_PREFIX "${prefix}")
# A relative DESTDIR counts from the current folder, for the installation
# and for the uninstall alike.
set(stage "")
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  get_filename_component(stage "$ENV{DESTDIR}" ABSOLUTE)
  if(stage STREQUAL "/")
    set(stage "")
  endif()
endif()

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

# The folders an earlier record names that are still there: all of them when
# it was made for this DESTDIR and prefix, those below the prefix when it
# names neither (a record of an older installation); none for another
# installation, whose files install_manifest.txt no longer lists either.
set(made "")
if(EXISTS "${VOGM_FOLDERS_LIST}")
  file(STRINGS "${VOGM_FOLDERS_LIST}" earlier)
  list(FIND earlier "destdir=${stage}" destdir_at)
  list(FIND earlier "prefix=${prefix}" prefix_at)
  set(same_target OFF)
  if(destdir_at GREATER -1 AND prefix_at GREATER -1)
    set(same_target ON)
  endif()
  set(older_record ON)
  foreach(line ${earlier})
    if(line MATCHES "^(destdir|prefix)=")
      set(older_record OFF)
    endif()
  endforeach()
  foreach(folder ${earlier})
    string(FIND "${folder}/" "${prefix}/" at)
    if(folder MATCHES "^/" AND IS_DIRECTORY "${stage}${folder}" AND (same_target OR (older_record AND at EQUAL 0)))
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
# Written whole: a new file renamed over the old one. Whatever is at the new
# file's name (a link included) is removed first, never written through.
file(REMOVE "${VOGM_FOLDERS_LIST}.new")
file(WRITE "${VOGM_FOLDERS_LIST}.new"
  "# The installation's DESTDIR and prefix and the folders it made, for scripts/uninstall\n"
  "destdir=${stage}\nprefix=${prefix}\n${text}\n")
file(RENAME "${VOGM_FOLDERS_LIST}.new" "${VOGM_FOLDERS_LIST}")
