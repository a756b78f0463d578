# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix thread model,
# which std::thread needs). Used by scripts/build-windows.
# TAVLIK_QT_MINGW_PREFIX, when given, is a Qt built for mingw (scripts/build-qt-mingw).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVLIK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVLIK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVLIK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVLIK_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVLIK_MINGW} ${TAVLIK_QT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests and the installer's help text run the programs through Wine, when it is there.
find_program(TAVLIK_WINE NAMES wine wine64 PATHS /usr/lib/wine)
if(TAVLIK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVLIK_WINE})
endif()
