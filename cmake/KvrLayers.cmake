# The program's folders are layers, one library each, and an include may only run downwards:
#
#   cli/                                   kvr220-cli, the command-line program (core only)
#   central/ mqtt/                         the central PostgreSQL store and the live events
#                                          published to an MQTT broker (core only): above
#                                          events/, beside operations/, below cli/
#   app/          app/ui/                  the start routine, the program state, the main window
#   db/ link/ events/ registry/ operations/   (and their ui/)   the subsystems
#   base/         base/ui/                 shared routines, settings, language table, messages
#                 base/pdf/                the report device on Qt GUI, without widgets
#
# A folder's top level is its core library, kvr_<folder>, which links Qt Core (and the Core-only
# SerialPort module) but no GUI module; its ui/ folder is kvr_<folder>_ui, which links the core
# and the windows' libraries of the layers below. Each library sees only the headers of the
# folders it links: the headers are staged under the build folder, one root per folder, and a
# library gets the root of its own folder and, through what it links, those of the folders below
# it. An include of a higher (or sideways) folder finds no file and fails to build, and so does a
# core library including a window header. Includes are written from the repository root
# ("base/status.h", "link/ui/frmconkvr.h").

set(KVR_LAYERS_DIR ${CMAKE_BINARY_DIR}/layers)
# Staged afresh at every configure, so that a removed or moved header leaves nothing behind.
file(REMOVE_RECURSE ${KVR_LAYERS_DIR})

# moc runs when a header it already read changes, but a header added to a library goes unseen
# until something else changes. When a library's list of headers differs from the last
# configure's, its moc step is made to run again.
function(kvr_moc_on_new_headers target headers)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_headers.txt)
  set(old "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old)
  endif()
  if(NOT old STREQUAL "${headers}")
    file(WRITE ${list_file} "${headers}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# kvr_layer(<folder> LINKS <core libraries> [UI_LINKS <windows' libraries>] [EXCLUDE <files>])
#   LINKS     what the folder's top level uses: lower core layers and Qt Core modules.
#   UI_LINKS  what its ui/ folder uses besides its own core: lower kvr_*_ui and Qt GUI modules.
#   EXCLUDE   sources of the folder's top level that are not part of its library (a main).
function(kvr_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINKS;UI_LINKS;EXCLUDE")
  set(src ${CMAKE_SOURCE_DIR}/${folder})

  # The core: the folder's top level. Headers are listed too, so that moc finds every Q_OBJECT.
  file(GLOB sources CONFIGURE_DEPENDS ${src}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${src}/*.h)
  foreach(excluded ${arg_EXCLUDE})
    list(REMOVE_ITEM sources ${src}/${excluded})
  endforeach()
  set(core kvr_${folder})
  add_library(${core} STATIC ${sources} ${headers})
  set(root ${KVR_LAYERS_DIR}/${folder})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${core} PUBLIC ${root})
  target_link_libraries(${core} PUBLIC ${arg_LINKS})
  kvr_moc_on_new_headers(${core} "${headers}")

  # The windows: the ui/ folder, staged whole under a root of its own.
  if(IS_DIRECTORY ${src}/ui)
    file(GLOB ui_sources CONFIGURE_DEPENDS ${src}/ui/*.cpp)
    file(GLOB ui_headers CONFIGURE_DEPENDS ${src}/ui/*.h)
    set(ui kvr_${folder}_ui)
    add_library(${ui} STATIC ${ui_sources} ${ui_headers})
    kvr_moc_on_new_headers(${ui} "${ui_headers}")
    set(ui_root ${KVR_LAYERS_DIR}/${folder}-ui)
    file(MAKE_DIRECTORY ${ui_root}/${folder})
    file(CREATE_LINK ${src}/ui ${ui_root}/${folder}/ui SYMBOLIC)
    target_include_directories(${ui} PUBLIC ${ui_root})
    target_link_libraries(${ui} PUBLIC ${core} ${arg_UI_LINKS})
  endif()
endfunction()

# kvr_gui_part(<folder> <part> LINKS <libraries>)
#   A part of a folder that draws with Qt GUI but has no window, kvr_<folder>_<part>, from the
#   folder <folder>/<part>: what the command-line program may use beside the core libraries,
#   and what the windows' library builds on. It links what LINKS names; a library sees its
#   headers only by linking it.
function(kvr_gui_part folder part)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LINKS")
  set(src ${CMAKE_SOURCE_DIR}/${folder}/${part})
  file(GLOB sources CONFIGURE_DEPENDS ${src}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${src}/*.h)
  set(lib kvr_${folder}_${part})
  add_library(${lib} STATIC ${sources} ${headers})
  kvr_moc_on_new_headers(${lib} "${headers}")
  set(root ${KVR_LAYERS_DIR}/${folder}-${part})
  file(MAKE_DIRECTORY ${root}/${folder})
  file(CREATE_LINK ${src} ${root}/${folder}/${part} SYMBOLIC)
  target_include_directories(${lib} PUBLIC ${root})
  target_link_libraries(${lib} PUBLIC kvr_${folder} ${arg_LINKS})
endfunction()
