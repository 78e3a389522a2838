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

# The state's files and one page as they are, a writer that calls the library,
# the main window, which registers for USB changes, and a file each of the
# records and of the plain platform layer.
function(fresh_tree)
  file(REMOVE_RECURSE "${tree}")
  foreach(f device/devicestate.h device/devicestate.cpp device/writers.cpp sensor/sensor.cpp mainwindow/dialogmain.cpp
            records/deviceallinfo.h platform/registrystore.cpp)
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

# `name`: in `file`, the text matching `from` becomes `to`; the check must
# fail with a message matching `expected`.
function(expect_replaced_caught name file from to expected)
  fresh_tree()
  file(READ "${tree}/${file}" before)
  string(REGEX REPLACE "${from}" "${to}" after "${before}")
  if(after STREQUAL before)
    string(APPEND failures "  ${name}: the text to change was not found in ${file}\n")
  else()
    file(WRITE "${tree}/${file}" "${after}")
    run_check(result output)
    if(result EQUAL 0)
      string(APPEND failures "  ${name}: passed\n")
    elseif(NOT output MATCHES "${expected}")
      string(APPEND failures "  ${name}: failed without naming the break:\n${output}\n")
    endif()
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
expect_caught("a page asks the library whether the mouse answers" sensor/sensor.cpp
  "static bool Answers(const char *p) { return UsbFinderC_GetDeviceOnLine(p); }"
  "sensor/sensor.cpp calls the device library outside device/: static bool Answers")
expect_caught("a page sets the driver status" sensor/sensor.cpp
  "static void Away() { UsbServer_SetPCDriverStatus(false); }"
  "sensor/sensor.cpp calls the device library outside device/: static void Away")
expect_caught("the main window sets the driver status" mainwindow/dialogmain.cpp
  "static void Away() { UsbServer_SetPCDriverStatus(false); }"
  "mainwindow/dialogmain.cpp calls the device library outside device/: static void Away")
expect_caught("a page registers for USB changes" sensor/sensor.cpp
  "static void Follow() { StartUsbChanged(nullptr, 600); }"
  "sensor/sensor.cpp calls the device library outside device/: static void Follow")
expect_caught("a page opens a connection of its own" sensor/sensor.cpp
  "static void Open(const char *p) { UsbServerC_Start(p, p, nullptr); }"
  "sensor/sensor.cpp calls the device library outside device/: static void Open")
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

expect_caught("a header of the state exports a reference" device/devicestate.h
  "extern QList<DeviceAllInfo> &g_FoundDevices;"
  "device/devicestate.h exports a reference: extern QList<DeviceAllInfo> &g_FoundDevices;")
expect_replaced_caught("a list of the state declared as a reference" device/devicestate.h
  "extern const DeviceListAccessor g_PageDevices;" "extern QList<DeviceAllInfo> &g_PageDevices;"
  "device/devicestate.h exports a reference: extern QList<DeviceAllInfo> &g_PageDevices;")
expect_replaced_caught("a list of the state defined as a reference into it" device/devicestate.cpp
  "const DeviceListAccessor g_PageDevices\\([^\n]*" "QList<DeviceAllInfo> &g_PageDevices = DeviceState::Instance()->pageList;"
  "g_PageDevices is not an accessor onto the state")
expect_caught("a page exports a reference" sensor/sensor.cpp
  "extern int &g_LevelShown;"
  "sensor/sensor.cpp exports a reference: extern int &g_LevelShown;")

expect_caught("a record reaches for the screen" records/deviceallinfo.h
  "#include <QScreen>"
  "records/deviceallinfo.h reaches for the display below the display's layer: #include <QScreen>")
expect_caught("the plain platform layer reaches for the X keyboard" platform/registrystore.cpp
  "#include <X11/XKBlib.h>"
  "platform/registrystore.cpp reaches for the display below the display's layer: #include <X11/XKBlib.h>")
expect_caught("the device layer includes a page's header by its path" device/writers.cpp
  "#include \"../sensor/sensor.h\""
  "device/writers.cpp includes by a path: #include \"../sensor/sensor.h\"")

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
