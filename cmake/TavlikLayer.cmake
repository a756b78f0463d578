# tavlik_layer(<name> [USES <layer>...] [LINK <target>...] [POSIX <file>...])
#
# Declares the layer src/<name>/ as the library tavlik_<name>: every .cpp of the folder
# but a program's main*.cpp, or a header-only library when there is none. USES names
# the layers that it may include, which are linked; LINK adds other libraries (Qt).
#
# What only one kind of system has lives in the layer's platform folders: posix/*.cpp is
# built everywhere but on Windows, win32/*.cpp only there, both behind a header of the
# layer's own folder. POSIX names files of the folder itself that Windows leaves out.
# Only win32/ files include <windows.h>.
# A layer may include its own folder, the layers it uses, and whatever those may
# include, since their headers hand out types from below. A layer must be declared
# after the layers it uses, so that nothing can use a layer above it.
#
# docs/ARCHITECTURE.md describes the layers, what each holds and may use, and where new
# code goes; the declarations here are the rule, and the test layers_includes checks
# every #include "x/..." of src/ against them.
function(tavlik_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES;LINK;POSIX")
  set(dir ${PROJECT_SOURCE_DIR}/src/${name})
  if(WIN32)
    set(platform win32)
  else()
    set(platform posix)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/${platform}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main[^/]*\\.cpp$")
  if(WIN32)
    foreach(file ${arg_POSIX})
      list(REMOVE_ITEM sources ${dir}/${file})
    endforeach()
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h ${dir}/${platform}/*.h)

  set(allowed ${name})
  foreach(use ${arg_USES})
    get_property(declared GLOBAL PROPERTY TAVLIK_LAYER_${use}_MAY_INCLUDE SET)
    if(NOT declared)
      message(FATAL_ERROR "Layer ${name} uses ${use}, which is not declared before it")
    endif()
    get_property(below GLOBAL PROPERTY TAVLIK_LAYER_${use}_MAY_INCLUDE)
    list(APPEND allowed ${below})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  list(SORT allowed)
  set_property(GLOBAL PROPERTY TAVLIK_LAYER_${name}_MAY_INCLUDE ${allowed})
  set_property(GLOBAL APPEND PROPERTY TAVLIK_LAYERS ${name})

  if(sources)
    add_library(tavlik_${name} STATIC ${sources} ${headers})
    set(scope PUBLIC)
  else()
    add_library(tavlik_${name} INTERFACE ${headers})
    set(scope INTERFACE)
  endif()
  # Includes name their layer ("rs232/CRs232.h"), so every layer shares the root.
  target_include_directories(tavlik_${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
  list(TRANSFORM arg_USES PREPEND tavlik_)
  target_link_libraries(tavlik_${name} ${scope} ${arg_USES} ${arg_LINK})
endfunction()
