# The Debian package: scripts/package configures with the Debian build flags, builds
# tavlik_installed and runs CPack; dependencies come from the shared libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavlik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/StripPrograms.cmake)
set(CPACK_PACKAGE_CONTACT "${TAVLIK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "program AVR microcontrollers through a serial bootloader")
set(CPACK_PACKAGE_DESCRIPTION [=[
Tavlik writes an Intel HEX program into the flash of an AVR microcontroller
page by page, through the small bootloader resident on the device, over a
serial line. It verifies the program against the file, writes, verifies and
reads back the EEPROM, reads the flash, fuse and lock bytes, writes the boot
lock bits and starts the application program.

The package holds the window (tavlik, in the desktop's Development and
Electronics menus), the command line tavlik-cli for scripts and machines
without a display, and tavlik-sim, a virtual device on a pseudo-terminal for
trying every job without hardware. A udev rule opens USB serial adapters to
the user at the seat. A board package for the Arduino IDE uploads sketches
with tavlik-cli.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TAVLIK_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt at run time, so the shared-library scan cannot see them: the platform
# plugins that draw the window, and Qt's own texts in the user's language.
if(TAVLIK_BUILD_UI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
