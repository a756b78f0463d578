# The window's Windows build (scripts/build-windows-window): tavlik.exe and its tests
# against a Qt built as DLLs for mingw (scripts/build-qt-mingw), given as
# TAVLIK_QT_MINGW_PREFIX. Qt's DLLs take the C++ runtime as DLLs, so the programs of this
# build folder do too: one runtime in the process, its heap and exceptions shared with
# Qt's. The command line stays the static build of its own folder.
set(TAVLIK_BUILD_UI ON CACHE BOOL "" FORCE)
set(TAVLIK_WINDOWS_WINDOW ON)
# Qt's tools (moc, uic, rcc) are Debian's own, for this machine.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
find_program(TAVLIK_LRELEASE lrelease HINTS ${QT_HOST_PATH}/lib/qt6/bin)
find_program(TAVLIK_LUPDATE lupdate HINTS ${QT_HOST_PATH}/lib/qt6/bin)
enable_language(RC)
