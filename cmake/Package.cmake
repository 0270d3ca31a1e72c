# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made by CPack (scripts/package.sh runs it).
set(changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
file(STRINGS ${changelog} changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^torvane-alert \\(${PROJECT_VERSION}-([0-9]+)\\) ")
  message(FATAL_ERROR "packaging/debian/changelog must start with the project version ${PROJECT_VERSION}: ${changelog_head}")
endif()
set(TORVANE_DEBIAN_REVISION ${CMAKE_MATCH_1})

# Debian wants the changelog compressed and reproducible.
set(TORVANE_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${TORVANE_CHANGELOG_GZ}
  COMMAND sh -c "gzip -9n < '${changelog}' > '${TORVANE_CHANGELOG_GZ}'"
  DEPENDS ${changelog} VERBATIM)
add_custom_target(torvane_changelog ALL DEPENDS ${TORVANE_CHANGELOG_GZ})
install(FILES ${TORVANE_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(TORVANE_MAINTAINER "The Torvane Alert developers <alert@torvane.net>" CACHE STRING "Maintainer of the package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvane-alert)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Torvane Alert developers")
set(CPACK_PACKAGE_CONTACT ${TORVANE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "security router alerts in the tray")
# CPack puts the summary on the synopsis line and indents each line below; an empty line
# becomes the paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Torvane Alert is the tray companion of a security router. It listens on UDP
for the router's syslog datagrams, checks the router's signed alert lines and
turns each attack, virus or network-block alert into a notice: a pop-up that
slides out of the panel, a tray icon that changes colour and a sound. It keeps
the last 100 alerts in a history, answers the router's identity queries and
also runs headless, printing each notice as a line.

The package also holds torvane-routersim, which plays the router to try the
program or check a set-up.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TORVANE_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TORVANE_PROJECT_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The pop-up's fonts: Liberation Sans Narrow (fonts-liberation) and Liberation Sans for Latin
# texts, WenQuanYi Micro Hei for Chinese. Qt's own translations only change the buttons of
# its dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-liberation2, fonts-wqy-microhei")
# qt6-wayland is recommended, not required: on a Wayland session the program uses Qt's
# Wayland plugin when it is installed and otherwise XWayland (DISPLAY), which every stock
# GNOME and KDE session offers; only a Wayland session without XWayland needs the plugin, and
# then the program says so in one line instead of starting.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
