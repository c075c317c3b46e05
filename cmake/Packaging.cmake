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

# What the program is and does, in a user's words, stated once: Debian's description, the manual
# page, the menu entry, the AppStream metadata and the zip's README.txt are made from these.
set(WALKER_SUMMARY "Animated character that walks across the screen, over every window")
# Debian's synopsis and a manual page's NAME line start in lower case.
string(SUBSTRING "${WALKER_SUMMARY}" 0 1 first)
string(SUBSTRING "${WALKER_SUMMARY}" 1 -1 rest)
string(TOLOWER "${first}" first)
set(WALKER_SUMMARY_LOWER "${first}${rest}")
# Paragraphs in lines of at most 80 characters, as Debian asks.
string(CONCAT WALKER_ABOUT
    "A small desktop toy: an animated character, the walker, crosses the screen\n"
    "over every window. A compact control window shows a preview of it and one\n"
    "button that starts and stops it. Started, the walker goes from right to left\n"
    "and drifts toward the height of the mouse pointer. It comes back in from the\n"
    "right edge after it leaves on the left. The control window's title shows\n"
    "where it is.")
string(CONCAT WALKER_ABOUT_X11
    "By default the walker is shown in a window of its own, which stays above the\n"
    "other windows and lets clicks through to them. It is seen with a compositing\n"
    "manager and without one, and in a Wayland session through Xwayland. With\n"
    "--screen it is drawn straight onto the screen instead, where a compositing\n"
    "manager may hide it; in a Wayland session it keeps its window of its own.")
string(CONCAT WALKER_ABOUT_WINDOWS
    "By default the walker is drawn straight onto the screen. With --window it is\n"
    "shown in a window of its own instead, which stays above the other windows and\n"
    "lets clicks through to them.")

# The Debian package whose font has the button's captions: the first font the program asks for
# that Debian has. The package recommends it, and the program names it when no font has them.
set(WALKER_FONT_PACKAGE fonts-wqy-microhei)
# The AppStream component: its id, and where software centres find its screenshot. The project has
# no web site yet, so the address is the maintainer's placeholder domain until one is given.
set(WALKER_APPSTREAM_ID org.example.walker)
set(WALKER_SCREENSHOT_URL "https://walker.example.org/walker-picom.png" CACHE STRING
    "Where the screenshot of the AppStream metadata is published (docs/walker-picom.png)")

set(CPACK_PACKAGE_VENDOR "The walker developers")
set(CPACK_PACKAGE_CONTACT "${WALKER_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${WALKER_SUMMARY_LOWER}")
set(CPACK_PACKAGE_DESCRIPTION "${WALKER_ABOUT}\n\n${WALKER_ABOUT_X11}")
set(CPACK_OUTPUT_FILE_PREFIX ${WALKER_PACKAGE_DIR})

if(WIN32)
  # walker.exe with a README for Windows and the licence, as text files Notepad shows line by line.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME walker)
  set(CPACK_PACKAGE_FILE_NAME walker-${PROJECT_VERSION}-win32)
  set(WALKER_ZIP_FILE ${WALKER_PACKAGE_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip)
  # A text with Windows line ends, in the zip's folder, after the bytes given first.
  function(walker_windows_text from to first)
    file(READ ${from} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${CMAKE_BINARY_DIR}/package-text/${to} "${first}${content}")
    install(FILES ${CMAKE_BINARY_DIR}/package-text/${to} DESTINATION .)
  endfunction()
  configure_file(${PROJECT_SOURCE_DIR}/resources/README-windows.txt.in ${CMAKE_BINARY_DIR}/package-text/README.lf @ONLY)
  # The README holds the captions in Chinese: with the byte order mark, Notepad on every Windows reads it as
  # UTF-8.
  string(ASCII 239 187 191 utf8Mark)
  walker_windows_text(${CMAKE_BINARY_DIR}/package-text/README.lf README.txt "${utf8Mark}")
  walker_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt "")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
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
