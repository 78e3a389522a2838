# The program's layers: one static library per layer, each linking only the
# layers below it (see the top-level CMakeLists.txt for the order).
#
# A layer compiles with its own folder as a private include path. What the
# layers above it see is its interface folder, <build>/layers/<name>/, which
# holds one forwarding header per header of the layer's own sources (a line
# that includes the real header). Each layer is one folder, so an include
# against the layering does not compile.

# vogm_layer(<name> SOURCES <file>... [FOLDER <folder>] [LINKS <target>...])
# FOLDER (relative to the source tree) is the private include path; without
# SOURCES that compile (.cpp, .ui, .qrc) the layer is an interface library of
# headers only.
function(vogm_layer name)
  cmake_parse_arguments(L "" "FOLDER" "SOURCES;LINKS" ${ARGN})
  set(interface_dir ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${interface_dir})

  set(headers ${L_SOURCES})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  set(forwarders "")
  foreach(header ${headers})
    get_filename_component(header_name ${header} NAME)
    file(RELATIVE_PATH from_interface ${interface_dir} ${header})
    set(forwarder ${interface_dir}/${header_name})
    set(content "#include \"${from_interface}\"\n")
    set(old "")
    if(EXISTS ${forwarder})
      file(READ ${forwarder} old)
    endif()
    if(NOT old STREQUAL content)
      file(WRITE ${forwarder} "${content}")
    endif()
    list(APPEND forwarders ${forwarder})
  endforeach()
  # A header that left the layer leaves its interface too.
  file(GLOB present ${interface_dir}/*)
  foreach(file ${present})
    if(NOT file IN_LIST forwarders)
      file(REMOVE ${file})
    endif()
  endforeach()

  set(compiled ${L_SOURCES})
  list(FILTER compiled INCLUDE REGEX "\\.(cpp|ui|qrc)$")
  if(compiled)
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${interface_dir})
    if(L_FOLDER)
      target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/${L_FOLDER})
    endif()
    target_link_libraries(${name} PUBLIC ${L_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${interface_dir})
    target_link_libraries(${name} INTERFACE ${L_LINKS})
  endif()
endfunction()

# vogm_folder_layer(<name> <folder> [EXTRA <file>...] [LINKS <target>...])
# A layer of the .cpp, .h and .ui files of one folder.
function(vogm_folder_layer name folder)
  cmake_parse_arguments(L "" "" "EXTRA;LINKS" ${ARGN})
  vogm_glob_sources(sources ${folder})
  vogm_layer(${name} FOLDER ${folder} SOURCES ${sources} ${L_EXTRA} LINKS ${L_LINKS})
endfunction()
