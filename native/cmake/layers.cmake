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

# larkspur_layer(<name> SOURCES <globs>... SEES <entries>... DEPS <targets>...)
function(larkspur_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;SEES;DEPS" ${ARGN})
  set(files)
  foreach(g ${L_SOURCES})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${LARKSPUR_SRC}/${g})
    list(APPEND files ${found})
  endforeach()
  larkspur_view(${name} ${L_SEES})
  add_library(${name} STATIC ${files})
  target_include_directories(${name} PRIVATE ${LARKSPUR_VIEWS}/${name})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
endfunction()

set(BASE_SEES text json support keys state.h)
larkspur_layer(larkspur_base SOURCES text/*.cpp json/*.cpp support/*.cpp keys/*.cpp state.cpp
  SEES ${BASE_SEES}
  DEPS ICU::uc ICU::i18n fmt::fmt OpenSSL::Crypto Threads::Threads)
larkspur_layer(larkspur_types SOURCES types/*.cpp SEES ${BASE_SEES} types DEPS larkspur_base)
larkspur_layer(larkspur_config SOURCES config/*.cpp SEES ${BASE_SEES} types config
  DEPS larkspur_types larkspur_assets PkgConfig::BROTLI)
target_compile_definitions(larkspur_config PUBLIC LARKSPUR_DEV_URL=$<BOOL:${LARKSPUR_DEV_URL}>)

set(SEAM_SEES ${BASE_SEES} types config platform)
# Only the portable files of the seam; the backends are a layer of their own.
file(GLOB SEAM_SOURCES CONFIGURE_DEPENDS ${LARKSPUR_SRC}/platform/*.cpp)
larkspur_view(larkspur_platform ${SEAM_SEES})
add_library(larkspur_platform STATIC ${SEAM_SOURCES})
target_include_directories(larkspur_platform PRIVATE ${LARKSPUR_VIEWS}/larkspur_platform)
target_link_libraries(larkspur_platform PUBLIC larkspur_config)

set(SERVICE_SEES ${SEAM_SEES} net update store runners)
larkspur_layer(larkspur_services SOURCES net/*.cpp update/*.cpp store/*.cpp runners/*.cpp
  SEES ${SERVICE_SEES}
  DEPS larkspur_platform CURL::libcurl OpenSSL::SSL)

set(BRIDGE_SEES ${SERVICE_SEES} bridge)
larkspur_layer(larkspur_bridge SOURCES bridge/*.cpp SEES ${BRIDGE_SEES} DEPS larkspur_services)

set(COMMAND_SEES ${BRIDGE_SEES} commands hotkeys hotkeys.h scheduler.h)
larkspur_layer(larkspur_commands SOURCES commands/*.cpp hotkeys/*.cpp scheduler.cpp
  SEES ${COMMAND_SEES}
  DEPS larkspur_bridge)

larkspur_layer(larkspur_app SOURCES app/*.cpp SEES ${COMMAND_SEES} app DEPS larkspur_commands)

# The Linux backend: the seam's interfaces and the portable layers up to the bridge, never the commands.
larkspur_view(larkspur_platform_linux ${BRIDGE_SEES})
file(CREATE_LINK ${LARKSPUR_SRC}/platform/linux ${LARKSPUR_VIEWS}/larkspur_platform_linux/platform/linux SYMBOLIC)
file(GLOB_RECURSE LINUX_SOURCES CONFIGURE_DEPENDS ${LARKSPUR_SRC}/platform/linux/*.cpp)
add_library(larkspur_platform_linux STATIC ${LINUX_SOURCES})
target_include_directories(larkspur_platform_linux PRIVATE ${LARKSPUR_VIEWS}/larkspur_platform_linux)
target_link_libraries(larkspur_platform_linux PUBLIC larkspur_bridge PkgConfig::GUI PkgConfig::SECRET)

# Everything together, for the entry point, the tests and the benchmarks.
add_library(larkspur_core INTERFACE)
target_include_directories(larkspur_core INTERFACE ${LARKSPUR_SRC})
target_compile_definitions(larkspur_core INTERFACE LARKSPUR_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/..")
target_link_libraries(larkspur_core INTERFACE larkspur_app larkspur_platform_linux)

# The Linux build's stand-ins for programs the core runs by name (osascript, screencapture): above the
# commands, whose script generators they read, and beside the Linux backend, whose facilities they use.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-unix-2.0)
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2)
larkspur_view(larkspur_standins ${COMMAND_SEES} standins)
file(CREATE_LINK ${LARKSPUR_SRC}/platform/linux ${LARKSPUR_VIEWS}/larkspur_standins/platform/linux SYMBOLIC)
file(GLOB STANDIN_SOURCES CONFIGURE_DEPENDS ${LARKSPUR_SRC}/standins/*.cpp)
add_library(larkspur_standins STATIC ${STANDIN_SOURCES})
target_include_directories(larkspur_standins PRIVATE ${LARKSPUR_VIEWS}/larkspur_standins)
target_link_libraries(larkspur_standins PUBLIC larkspur_commands larkspur_platform_linux PkgConfig::GIO PkgConfig::ATSPI)
