# Shows that checkstructure.cmake finds each break of its rules: a copy of the
# files it reads passes, then each case breaks one rule in a fresh copy and
# the check must fail and name the break.
# Run: cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch folder> -P checkstructurefaults.cmake

cmake_minimum_required(VERSION 3.16)

foreach(var SOURCE_DIR WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
set(check "${CMAKE_CURRENT_LIST_DIR}/checkstructure.cmake")
set(tree "${WORK_DIR}/tree")
set(failures "")

# The state's files and one page as they are, and a writer that calls the library.
function(fresh_tree)
  file(REMOVE_RECURSE "${tree}")
  foreach(f device/devicestate.h device/devicestate.cpp device/writers.cpp sensor/sensor.cpp)
    configure_file("${SOURCE_DIR}/${f}" "${tree}/${f}" COPYONLY)
  endforeach()
endfunction()

function(run_check result_var output_var)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -P "${check}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

# `name`: `file` (relative to the tree) gets `text` appended; the check must
# fail with a message matching `expected`.
function(expect_caught name file text expected)
  fresh_tree()
  file(APPEND "${tree}/${file}" "\n${text}\n")
  run_check(result output)
  if(result EQUAL 0)
    string(APPEND failures "  ${name}: passed\n")
  elseif(NOT output MATCHES "${expected}")
    string(APPEND failures "  ${name}: failed without naming the break:\n${output}\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

fresh_tree()
run_check(result output)
if(NOT result EQUAL 0)
  string(APPEND failures "  the unchanged files: failed\n${output}\n")
endif()

expect_caught("a page writes to the mouse" sensor/sensor.cpp
  "static void Bypass() { UsbServer_SetClearSetting(); }"
  "sensor/sensor.cpp writes around device/writers.cpp")
expect_caught("a page sets a receiver option" sensor/sensor.cpp
  "static void Bypass(const char *p) { UsbFinderC_SetLongRangeMode(p, true); }"
  "sensor/sensor.cpp writes around device/writers.cpp")
# (Put together so that this file does not hold the words.)
string(CONCAT trace "Stand" "InFor")
expect_caught("a trace of the unbuilt pages' feed" sensor/sensor.cpp
  "// ${trace}Sensor"
  "sensor/sensor.cpp keeps a trace")
expect_caught("a name of the state's header that is not the state's" device/devicestate.h
  "extern int g_SensorFilledCopy;"
  "declares g_SensorFilledCopy, which is not a name of the device's state")
expect_caught("a name of the state declared elsewhere" sensor/sensor.cpp
  "extern QString &g_SensorName;"
  "sensor/sensor.cpp declares or defines a name of the device's state")
expect_caught("a name of the state with a value of its own" sensor/sensor.cpp
  "QString g_SensorName = QString();"
  "sensor/sensor.cpp declares or defines a name of the device's state")
expect_caught("a second definition in the state's source" device/devicestate.cpp
  "QString g_SensorName;"
  "g_SensorName is defined 2 times")

# A known name that lost its declaration, and one defined as a plain value.
fresh_tree()
file(READ "${tree}/device/devicestate.h" header)
string(REGEX REPLACE "extern const BatteryAccessor g_BatteryStatus;" "" header "${header}")
file(WRITE "${tree}/device/devicestate.h" "${header}")
run_check(result output)
if(result EQUAL 0 OR NOT output MATCHES "g_BatteryStatus is not declared in device/devicestate.h")
  string(APPEND failures "  an undeclared name of the state: not caught\n${output}\n")
endif()
fresh_tree()
file(READ "${tree}/device/devicestate.cpp" source)
string(REGEX REPLACE "\nconst [A-Za-z]+Accessor g_MouseUpdateFound[^\n]*" "\nbool g_MouseUpdateFound = false;" changed "${source}")
if(changed STREQUAL source)
  string(APPEND failures "  the definition of g_MouseUpdateFound was not found to change\n")
endif()
file(WRITE "${tree}/device/devicestate.cpp" "${changed}")
run_check(result output)
if(result EQUAL 0 OR NOT output MATCHES "g_MouseUpdateFound is not an accessor onto the state")
  string(APPEND failures "  a name of the state with a value of its own in the state's source: not caught\n${output}\n")
endif()

file(REMOVE_RECURSE "${tree}")
if(failures)
  message(FATAL_ERROR "The structure check misses breaks of its rules:\n${failures}")
endif()
message(STATUS "structure check: every break caught")
