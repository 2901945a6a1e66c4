# The core is built as one static library per layer. Each layer compiles against a view of the source
# tree that holds only its own folders and those of the layers below it, so an include that points the
# wrong way does not compile.

set(LARKSPUR_SRC ${CMAKE_CURRENT_SOURCE_DIR}/src)
set(LARKSPUR_VIEWS ${CMAKE_BINARY_DIR}/layer-views)

# larkspur_view(<view> <entry>...): a folder of links, one per entry (a folder or file under src/).
# "platform" stands for the portable seam only: its files, not the folder of a backend below it.
function(larkspur_view view)
  set(dir ${LARKSPUR_VIEWS}/${view})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(entry ${ARGN})
    if(entry STREQUAL "platform")
      file(MAKE_DIRECTORY ${dir}/platform)
      file(GLOB seam CONFIGURE_DEPENDS ${LARKSPUR_SRC}/platform/*.h)
      foreach(f ${seam})
        get_filename_component(n ${f} NAME)
        file(CREATE_LINK ${f} ${dir}/platform/${n} SYMBOLIC)
      endforeach()
    else()
      file(CREATE_LINK ${LARKSPUR_SRC}/${entry} ${dir}/${entry} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# larkspur_glob(<var> RECURSE|FLAT <globs>...): the sources the globs (relative to src/) find, each glob's
# folder claimed (with its subfolders for RECURSE) so that larkspur_check_folders can tell a folder no
# layer builds.
set_property(GLOBAL PROPERTY LARKSPUR_CLAIMED "")
function(larkspur_glob var mode)
  set(files)
  foreach(g ${ARGN})
    get_filename_component(dir ${g} DIRECTORY)
    # A file at the top of src/ is that one file, not every file of that name below it.
    set(how ${mode})
    if(dir STREQUAL "")
      set(how FLAT)
    endif()
    if(how STREQUAL "RECURSE")
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${LARKSPUR_SRC}/${g})
    else()
      file(GLOB found CONFIGURE_DEPENDS ${LARKSPUR_SRC}/${g})
    endif()
    list(APPEND files ${found})
    set_property(GLOBAL APPEND PROPERTY LARKSPUR_CLAIMED "${how}:${dir}")
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# Fails the configure step when a folder of src/ holds sources that no layer claims: a glob would
# otherwise leave them out of the build without a word.
function(larkspur_check_folders)
  file(GLOB_RECURSE all RELATIVE ${LARKSPUR_SRC} CONFIGURE_DEPENDS ${LARKSPUR_SRC}/*.cpp ${LARKSPUR_SRC}/*.h)
  get_property(claimed GLOBAL PROPERTY LARKSPUR_CLAIMED)
  set(orphans)
  foreach(f ${all})
    get_filename_component(dir ${f} DIRECTORY)
    if(dir STREQUAL "" OR dir IN_LIST orphans)
      continue()
    endif()
    set(owned FALSE)
    foreach(c ${claimed})
      string(REGEX REPLACE "^[A-Z]+:" "" cdir "${c}")
      if(dir STREQUAL cdir OR (c MATCHES "^RECURSE:" AND dir MATCHES "^${cdir}/"))
        set(owned TRUE)
        break()
      endif()
    endforeach()
    if(NOT owned)
      list(APPEND orphans ${dir})
    endif()
  endforeach()
  if(orphans)
    list(JOIN orphans ", " text)
    message(FATAL_ERROR "src/${text}: no layer builds this folder; give it to one in cmake/layers.cmake")
  endif()
endfunction()

# larkspur_layer(<name> SOURCES <globs>... SEES <entries>... DEPS <targets>...): the globs reach into
# subfolders.
function(larkspur_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;SEES;DEPS" ${ARGN})
  larkspur_glob(files RECURSE ${L_SOURCES})
  larkspur_view(${name} ${L_SEES})
  add_library(${name} STATIC ${files})
  target_include_directories(${name} PRIVATE ${LARKSPUR_VIEWS}/${name})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
endfunction()

set(BASE_SEES text json support keys)
larkspur_layer(larkspur_base SOURCES text/*.cpp json/*.cpp support/*.cpp keys/*.cpp
  SEES ${BASE_SEES}
  DEPS ICU::uc ICU::i18n fmt::fmt OpenSSL::Crypto Threads::Threads)
larkspur_layer(larkspur_types SOURCES types/*.cpp SEES ${BASE_SEES} types DEPS larkspur_base)
larkspur_layer(larkspur_config SOURCES config/*.cpp SEES ${BASE_SEES} types config
  DEPS larkspur_types larkspur_assets PkgConfig::BROTLI)
target_compile_definitions(larkspur_config PUBLIC LARKSPUR_DEV_URL=$<BOOL:${LARKSPUR_DEV_URL}>)

set(SEAM_SEES ${BASE_SEES} types config platform)
# Only the portable files of the seam; the backends are a layer of their own.
larkspur_glob(SEAM_SOURCES FLAT platform/*.cpp)
larkspur_view(larkspur_platform ${SEAM_SEES})
add_library(larkspur_platform STATIC ${SEAM_SOURCES})
target_include_directories(larkspur_platform PRIVATE ${LARKSPUR_VIEWS}/larkspur_platform)
target_link_libraries(larkspur_platform PUBLIC larkspur_config)

# The texts handed to osascript and to pages, with their escaping: functions of their arguments alone, on
# the base layer only, so that the stand-ins which must recognise them read them without the core above.
# The layer sits under the services because the runners there hand some of them to osascript.
set(SCRIPT_SEES ${BASE_SEES} scripts)
larkspur_layer(larkspur_scripts SOURCES scripts/*.cpp SEES ${SCRIPT_SEES} DEPS larkspur_base)

set(SERVICE_SEES ${SEAM_SEES} scripts net update store runners)
larkspur_layer(larkspur_services SOURCES net/*.cpp update/*.cpp store/*.cpp runners/*.cpp
  SEES ${SERVICE_SEES}
  DEPS larkspur_platform larkspur_scripts CURL::libcurl OpenSSL::SSL)

set(BRIDGE_SEES ${SERVICE_SEES} bridge)
larkspur_layer(larkspur_bridge SOURCES bridge/*.cpp SEES ${BRIDGE_SEES} DEPS larkspur_services)

set(COMMAND_SEES ${BRIDGE_SEES} commands hotkeys hotkeys.h scheduler.h)
larkspur_layer(larkspur_commands SOURCES commands/*.cpp hotkeys/*.cpp scheduler.cpp
  SEES ${COMMAND_SEES}
  DEPS larkspur_bridge)

larkspur_layer(larkspur_app SOURCES app/*.cpp SEES ${COMMAND_SEES} app DEPS larkspur_commands)

# The Linux backend, in two libraries. The desktop facilities (platform/linux: X11 input, taps, shortcuts,
# capture and permissions, the keyring, the applications) see the seam and nothing above it, so the
# stand-ins can use them; the window shell (platform/linux_shell) sees the portable layers up to the
# bridge, never the commands.
larkspur_glob(LINUX_DESKTOP_SOURCES RECURSE platform/linux/*.cpp)
larkspur_view(larkspur_platform_linux ${SEAM_SEES})
file(CREATE_LINK ${LARKSPUR_SRC}/platform/linux ${LARKSPUR_VIEWS}/larkspur_platform_linux/platform/linux SYMBOLIC)
add_library(larkspur_platform_linux STATIC ${LINUX_DESKTOP_SOURCES})
target_include_directories(larkspur_platform_linux PRIVATE ${LARKSPUR_VIEWS}/larkspur_platform_linux)
target_link_libraries(larkspur_platform_linux PUBLIC larkspur_platform PkgConfig::GUI PkgConfig::SECRET)

larkspur_glob(LINUX_SHELL_SOURCES RECURSE platform/linux_shell/*.cpp)
larkspur_view(larkspur_shell_linux ${BRIDGE_SEES})
foreach(backend linux linux_shell)
  file(CREATE_LINK ${LARKSPUR_SRC}/platform/${backend} ${LARKSPUR_VIEWS}/larkspur_shell_linux/platform/${backend} SYMBOLIC)
endforeach()
add_library(larkspur_shell_linux STATIC ${LINUX_SHELL_SOURCES})
target_include_directories(larkspur_shell_linux PRIVATE ${LARKSPUR_VIEWS}/larkspur_shell_linux)
target_link_libraries(larkspur_shell_linux PUBLIC larkspur_bridge larkspur_platform_linux PkgConfig::GUI)

# Everything together, for the entry point, the tests and the benchmarks.
add_library(larkspur_core INTERFACE)
target_include_directories(larkspur_core INTERFACE ${LARKSPUR_SRC})
target_compile_definitions(larkspur_core INTERFACE LARKSPUR_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/..")
target_link_libraries(larkspur_core INTERFACE larkspur_app larkspur_shell_linux)

# The Linux build's stand-ins for programs the core runs by name (osascript, screencapture): on the scripts,
# whose generators they read, and on the Linux desktop facilities, which they use; nothing of the core
# above (no services, bridge or commands).
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-unix-2.0)
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2)
larkspur_view(larkspur_standins ${SCRIPT_SEES} platform standins)
file(CREATE_LINK ${LARKSPUR_SRC}/platform/linux ${LARKSPUR_VIEWS}/larkspur_standins/platform/linux SYMBOLIC)
larkspur_glob(STANDIN_SOURCES FLAT standins/*.cpp)
# Their entry points, one program each, are built by CMakeLists.txt.
larkspur_glob(STANDIN_ENTRY_POINTS FLAT standins/main/*.cpp)
add_library(larkspur_standins STATIC ${STANDIN_SOURCES})
target_include_directories(larkspur_standins PRIVATE ${LARKSPUR_VIEWS}/larkspur_standins)
target_link_libraries(larkspur_standins PUBLIC larkspur_scripts larkspur_platform_linux PkgConfig::GIO PkgConfig::ATSPI)

larkspur_check_folders()
