# What `make package` ships: a Debian package of the X11 program and a zip of walker.exe, both made
# by CPack from the install rules, with the version of project().

# The name the X11 program and its Debian package are installed under. A plain "walker" is already
# the name of a widely used application launcher on Linux desktops, so the installed one says what
# this program is; its window title and its behaviour do not change.
set(WALKER_INSTALL_NAME desktop-walker)
set(WALKER_MAINTAINER "The walker developers <walker-developers@example.org>" CACHE STRING
    "Maintainer of the packages, as Debian writes it: name <address>")
set(WALKER_PACKAGE_DIR ${PROJECT_SOURCE_DIR}/build/packages CACHE PATH "Where make package puts the packages")

include(GNUInstallDirs)

# The Debian package whose font has the button's captions: the first font the program asks for
# that Debian has. The package recommends it, and the program names it when no font has them.
set(WALKER_FONT_PACKAGE fonts-wqy-microhei)

set(CPACK_PACKAGE_VENDOR "The walker developers")
set(CPACK_PACKAGE_CONTACT "${WALKER_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "little character that walks across the screen, over every window")
# Lines of at most 80 characters, as Debian asks; an empty line starts a paragraph.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A small desktop toy. A compact control window shows a preview of an animated\n"
    "character and one Start/Stop button. Started, the character walks across the\n"
    "whole screen, drawn straight onto it over every window, drifting toward the\n"
    "height of the mouse pointer, and comes back in from the right edge after it\n"
    "leaves on the left. The control window's title shows where it is.\n"
    "\n"
    "The walker is drawn on the X root window, so it shows only where no\n"
    "compositing manager runs, and not in a Wayland session.")
set(CPACK_OUTPUT_FILE_PREFIX ${WALKER_PACKAGE_DIR})

if(WIN32)
  # walker.exe with the README and the licence as text files Notepad shows line by line.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME walker)
  set(CPACK_PACKAGE_FILE_NAME walker-${PROJECT_VERSION}-win32)
  set(WALKER_ZIP_FILE ${WALKER_PACKAGE_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip)
  foreach(text README.md:README.txt LICENSE:LICENSE.txt)
    string(REPLACE ":" ";" names ${text})
    list(GET names 0 from)
    list(GET names 1 to)
    file(READ ${PROJECT_SOURCE_DIR}/${from} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${CMAKE_BINARY_DIR}/package-text/${to} "${content}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${from})
    install(FILES ${CMAKE_BINARY_DIR}/package-text/${to} DESTINATION .)
  endforeach()
else()
  find_program(DPKG_EXECUTABLE dpkg)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME ${WALKER_INSTALL_NAME})
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Dependencies as dpkg-shlibdeps works them out from the libraries the program loads.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ${WALKER_FONT_PACKAGE})
  # The program is stripped into the package; its debug symbols go to a -dbgsym package, as Debian's own.
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
  if(DPKG_EXECUTABLE)
    execute_process(COMMAND ${DPKG_EXECUTABLE} --print-architecture
                    OUTPUT_VARIABLE WALKER_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(CPACK_DEBIAN_FILE_NAME ${WALKER_INSTALL_NAME}_${PROJECT_VERSION}_${WALKER_DEB_ARCHITECTURE}.deb)
    set(WALKER_DEB_FILE ${WALKER_PACKAGE_DIR}/${CPACK_DEBIAN_FILE_NAME})
  endif()

  # The README, the licence as Debian's copyright file, and the changelog Debian asks of every package.
  set(WALKER_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${WALKER_INSTALL_NAME})
  set(WALKER_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/package-text/changelog.gz)
  add_custom_command(
    OUTPUT ${WALKER_CHANGELOG_GZ}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package-text
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/resources/changelog ${CMAKE_BINARY_DIR}/package-text/changelog
    COMMAND gzip -9 -n -f ${CMAKE_BINARY_DIR}/package-text/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/changelog
    COMMENT "Compressing resources/changelog"
    VERBATIM)
  add_custom_target(walker_changelog ALL DEPENDS ${WALKER_CHANGELOG_GZ})
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${WALKER_CHANGELOG_GZ} DESTINATION ${WALKER_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${WALKER_DOCDIR} RENAME copyright)
endif()

include(CPack)
