# Compiles one source per row (see CMakeLists.txt): "<layer> <header> <name>
# refused" must fail because the header or the name is not found; "<layer>
# <header> <name> compiles" must compile. Then core's link graph must hold neither Qt5::Widgets nor xcb/X11. Run: cmake -DCXX=<compiler> -DINCLUDES_DIR=<dir> -DWORK_DIR=<dir>
#                     -DROWS="<row>|<row>..." -P compilerows.cmake

cmake_minimum_required(VERSION 3.16)

string(REPLACE "|" ";" rows "${ROWS}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(failures "")
foreach(row ${rows})
  string(REPLACE " " ";" fields "${row}")
  list(GET fields 0 layer)
  list(GET fields 1 header)
  list(GET fields 2 name)
  list(GET fields 3 expected)

  file(STRINGS "${INCLUDES_DIR}/${layer}.includes" dirs)
  set(flags "")
  foreach(dir ${dirs})
    list(APPEND flags "-I${dir}")
  endforeach()
  string(MAKE_C_IDENTIFIER "${layer}_${header}" stem)
  set(source "${WORK_DIR}/${stem}.cpp")
  file(WRITE "${source}" "#include \"${header}\"\n[[maybe_unused]] static const auto named = &${name};\n")
  # Qt's headers want position-independent code.
  execute_process(COMMAND "${CXX}" -std=c++17 -fPIC -fsyntax-only ${flags} "${source}"
    RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)

  # GCC and Clang say it in their own words.
  set(not_found -1)
  foreach(words "${header}: No such file or directory" "'${header}' file not found" "has not been declared"
                "was not declared" "undeclared identifier")
    string(FIND "${errors}" "${words}" at)
    if(NOT at EQUAL -1)
      set(not_found ${at})
    endif()
  endforeach()
  if(expected STREQUAL "refused")
    if(result EQUAL 0)
      string(APPEND failures "  ${layer} includes ${header}: it compiled\n")
    elseif(not_found EQUAL -1)
      string(APPEND failures "  ${layer} includes ${header}: failed, but not for want of the header or the name:\n${errors}\n")
    else()
      message(STATUS "${layer} includes ${header}: refused")
    endif()
  else()
    if(NOT result EQUAL 0)
      string(APPEND failures "  ${layer} includes ${header}: does not compile:\n${errors}\n")
    else()
      message(STATUS "${layer} includes ${header}: compiles")
    endif()
  endif()
endforeach()

# The core's link graph (written by CMakeLists.txt).
file(STRINGS "${INCLUDES_DIR}/core.links" core_links)
foreach(link ${core_links})
  if(link MATCHES "Qt5::Widgets|(^|/)lib(xcb|X11)[.]|^(xcb|X11)$")
    string(APPEND failures "  core links ${link}\n")
  endif()
endforeach()
message(STATUS "core links: ${core_links}")

if(failures)
  message(FATAL_ERROR "The layering does not hold:\n${failures}")
endif()
