# The Windows build (cmake/mingw-w64-x86_64.cmake): the command line and its tests, one
# static program each, with Debian's mingw-w64. The window, the simulator on a
# pseudo-terminal, the benchmark and the Debian package stay on Linux.
if(TAVLIK_QT_MINGW_PREFIX)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsWindow.cmake)
else()
  set(TAVLIK_BUILD_UI OFF CACHE BOOL "" FORCE)
endif()

# Only the Win32 files include <windows.h>; they all want it the same way.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 UNICODE _UNICODE)
if(NOT TAVLIK_WINDOWS_WINDOW)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# nlohmann/json is headers only: Debian's copy serves every target. Only its folder is
# put on the path, not the whole of /usr/include, which holds the Linux C library's.
if(NOT TARGET nlohmann_json::nlohmann_json)
  set(json_root ${CMAKE_BINARY_DIR}/third/json)
  file(MAKE_DIRECTORY ${json_root})
  file(CREATE_LINK /usr/include/nlohmann ${json_root}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${json_root})
endif()

# The test programs are asked for their cases when ctest runs, through Wine, not at
# the end of the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# GoogleTest from Debian's sources (libgtest-dev ships them), built for Windows.
function(tavlik_windows_gtest)
  if(TARGET GTest::gtest_main)
    return()
  endif()
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/third/googletest EXCLUDE_FROM_ALL)
  # Its own CMakeLists.txt names them GTest::gtest_main and GTest::gmock.
  foreach(lib gtest gtest_main gmock gmock_main)
    target_compile_options(${lib} PRIVATE -w)
  endforeach()
endfunction()
