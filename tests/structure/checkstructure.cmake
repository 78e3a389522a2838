# Checks six rules of the program's structure on its sources:
#  1. Only device/writers.cpp sends anything to the mouse or the receiver: no
#     other program file (hidusb/ is the library, tests/ drive it) calls the
#     library's writing functions.
#  2. Only device/ talks to the device library, for reading as for writing:
#     no program file outside it calls an entry point of the library, save
#     the USB-change registration in mainwindow/ (below).
#  3. No trace is left of the machinery that fed pages not yet built.
#  4. The device's state is the device state's: each name the program's code
#     knows it by is declared in device/devicestate.h only, is one of the
#     known names, and is defined in device/devicestate.cpp onto the state as
#     an accessor, never as a reference that anyone could assign around the
#     state's lock; no file exports a reference (extern T &g_...).
#  5. The layers' sources stay in their layers: main.cpp is not in app/, and
#     no file of platform/, records/, app/, signals/ or device/ (the layers
#     below the display's) reaches for the screen, the display's application
#     object or the X keyboard.
#  6. The program's files include its headers by file name alone, never by a
#     path: a name is found only in the file's own folder (its layer) and in
#     the layers it links, so no include runs up the layering.
# Run: cmake -DSOURCE_DIR=<checkout> [-DBINARY_DIR=<build tree>] -P checkstructure.cmake

cmake_minimum_required(VERSION 3.16)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(BINARY_DIR)
  get_filename_component(BINARY_DIR "${BINARY_DIR}" ABSOLUTE)
endif()

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

# Fails every line of file `f` (relative to SOURCE_DIR) that matches `regex`,
# each as "<f> <what>: <line>".
function(fail_lines f regex what)
  file(STRINGS "${SOURCE_DIR}/${f}" matched_lines REGEX "${regex}")
  foreach(matched_line ${matched_lines})
    string(STRIP "${matched_line}" matched_line)
    fail("${f} ${what}: ${matched_line}")
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The files to look at: every text file of the checkout, without build trees.
file(GLOB top RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(all_files "")
foreach(entry ${top})
  if(entry MATCHES "^(\\.git|build.*)$" OR "${SOURCE_DIR}/${entry}" STREQUAL "${BINARY_DIR}")
    continue()
  endif()
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}")
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${entry}/*")
    list(APPEND all_files ${found})
  else()
    list(APPEND all_files "${entry}")
  endif()
endforeach()
list(FILTER all_files INCLUDE REGEX "\\.(c|cpp|h|hpp|cmake|txt|md|sh|py|ui|ini|qrc|json)$|(^|/)[^./]+$")
set(code_files ${all_files})
list(FILTER code_files INCLUDE REGEX "\\.(c|cpp|h|hpp)$")
set(program_files ${code_files})
list(FILTER program_files EXCLUDE REGEX "^(tests|hidusb)/")

# ---- 1. one writer ----
set(writing_calls "ProtocolDataUpdate|UsbServer_SetCurrentConfig|UsbServer_SetClearSetting|UsbFinderC_Set[A-Za-z0-9_]*")
foreach(f ${program_files})
  if(f STREQUAL "device/writers.cpp")
    continue()
  endif()
  fail_lines("${f}" "(^|[^A-Za-z0-9_])(${writing_calls})[ \t]*\\(" "writes around device/writers.cpp")
endforeach()

# ---- 2. only device/ talks to the device library ----
# Every entry point of hidusb/hidusb.h: finder, connection, reads, report
# decoders, writes, receiver options, pairing, firmware upgrade, and the
# USB-change registration.
set(registration_calls "StartUsbChanged|StopUsbChanged")
set(other_library_calls
  "UsbServerC?_[A-Za-z0-9_]+|UsbFinderC_[A-Za-z0-9_]+|UsbUpgradeC?_[A-Za-z0-9_]+|ProtocolData[A-Za-z0-9_]*|BufferTo[A-Za-z0-9_]+|GetDevice(BatteryStatus|StatusChanged)")
# The USB-change registration stays where the architecture places the
# USB-change callbacks: in mainwindow/, on the GUI thread, whose pages
# register the callback that follows them. The benchmarks (bench/), like the
# tests, drive the program from outside.
foreach(f ${program_files})
  if(f MATCHES "^(device|bench)/")
    continue()
  endif()
  if(f MATCHES "^mainwindow/")
    set(calls "${other_library_calls}")
  else()
    set(calls "${other_library_calls}|${registration_calls}")
  endif()
  fail_lines("${f}" "(^|[^A-Za-z0-9_])(${calls})[ \t]*\\(" "calls the device library outside device/")
endforeach()

# ---- 3. no trace of the machinery that fed unbuilt pages ----
# (The words are put together so that this file does not hold them.)
set(gone "Held" "Calls|held" "calls|Stand" "In|RunBefore" "Emit|BeforeNext" "Emit")
string(CONCAT gone ${gone})
foreach(f ${all_files})
  fail_lines("${f}" "${gone}" "keeps a trace of the unbuilt pages' feed")
endforeach()

# ---- 4. the device's state under its known names ----
set(state_names
  g_FlashDataMap g_CurrentDevice g_CurrentPath g_LoadCacheName g_SaveCacheName
  g_FoundDevices g_PageDevices g_PageDevicesCopy g_DongleRgb g_BatteryStatus
  g_MouseUpdateFound g_ReceiverUpdateFound
  g_SensorName g_SensorDefineNames g_SensorDefineValues
  g_DpiRangeMode g_DpiRangeCount g_DpiRangeMinList g_DpiRangeMaxList
  g_DpiRange1Min g_DpiRange1Max g_DpiRange1Step g_DpiRange2Min g_DpiRange2Max g_DpiRange2Step
  g_DpiRange3Min g_DpiRange3Max g_DpiRange3Step g_DpiRange4Min g_DpiRange4Max g_DpiRange4Step)
string(REPLACE ";" "|" state_alternatives "${state_names}")

# Every extern of the state's header is a known name, and every known name is
# declared there.
file(STRINGS "${SOURCE_DIR}/device/devicestate.h" header_externs REGEX "^[ \t]*extern[ \t]")
set(declared "")
foreach(line ${header_externs})
  string(REGEX MATCHALL "g_[A-Za-z0-9_]+" names "${line}")
  if(NOT names)
    fail("device/devicestate.h declares an extern without a known name: ${line}")
  endif()
  foreach(name ${names})
    if(NOT name IN_LIST state_names)
      fail("device/devicestate.h declares ${name}, which is not a name of the device's state")
    endif()
    list(APPEND declared ${name})
  endforeach()
endforeach()
foreach(name ${state_names})
  if(NOT name IN_LIST declared)
    fail("${name} is not declared in device/devicestate.h")
  endif()
endforeach()

# No other file declares or defines one of them.
foreach(f ${code_files})
  if(f STREQUAL "device/devicestate.h" OR f STREQUAL "device/devicestate.cpp")
    continue()
  endif()
  fail_lines("${f}" "^[ \t]*extern[ \t].*(${state_alternatives})|^[A-Za-z].*[ \t&*](${state_alternatives})[ \t]*(=[^=]|;|\\{|\\[)"
             "declares or defines a name of the device's state")
endforeach()

# Each is defined once, in the state's source, as an accessor (the names of
# the allowance above also as a reference into the state).
file(READ "${SOURCE_DIR}/device/devicestate.cpp" state_source)
string(REGEX REPLACE ";" "," state_source "${state_source}")
string(REPLACE "\n" ";" state_lines "${state_source}")
foreach(name ${state_names})
  set(definition "")
  set(count 0)
  set(previous "")
  foreach(line ${state_lines})
    if(line MATCHES "[ \t&*]${name}[ \t]*(=[^=]|,|\\(|\\{)" AND NOT line MATCHES "^[ \t]")
      set(definition "${line}")
      math(EXPR count "${count} + 1")
    elseif(line MATCHES "^[ \t]+&${name}[ \t]*=" AND previous MATCHES "^[A-Za-z]")
      set(definition "${line}")
      math(EXPR count "${count} + 1")
    endif()
    if(line MATCHES "^[A-Za-z]")
      set(previous "${line}")
    endif()
  endforeach()
  set(onto_state "^const [A-Za-z]+Accessor ${name}[;(,]|= &ReceiverLedStorage\\(\\)")
  if(NOT count EQUAL 1)
    fail("${name} is defined ${count} times in device/devicestate.cpp, not once")
  elseif(NOT definition MATCHES "${onto_state}")
    fail("${name} is not an accessor onto the state: ${definition}")
  endif()
endforeach()

# No file exports a reference: whoever holds one changes what it refers to
# without the owner's lock or signal.
foreach(f ${code_files})
  if(f MATCHES "^(tests|hidusb)/")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${f}" reference_exports REGEX "^[ \t]*extern[ \t][^;(]*&[ \t]*g_")
  foreach(line ${reference_exports})
    string(STRIP "${line}" line)
    fail("${f} exports a reference: ${line}")
  endforeach()
endforeach()

# ---- 5. the layers below the display's stay off the display ----
if(EXISTS "${SOURCE_DIR}/app/main.cpp")
  fail("app/main.cpp exists: the program's main() is main/main.cpp, above every layer")
endif()
foreach(f ${code_files})
  if(f MATCHES "^(platform|records|app|signals|device)/")
    fail_lines("${f}" "QGuiApplication|QScreen|XKBlib" "reaches for the display below the display's layer")
  endif()
endforeach()

# ---- 6. includes by file name ----
foreach(f ${program_files})
  fail_lines("${f}" "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/" "includes by a path")
endforeach()

if(failures)
  message(FATAL_ERROR "The program's structure breaks its rules:\n${failures}")
endif()
list(LENGTH program_files checked)
message(STATUS "structure: ${checked} program files follow the rules")
