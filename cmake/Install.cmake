# SPDX-License-Identifier: GPL-3.0-or-later
# Where everything goes under the install prefix (GNU layout): the two programs, the menu
# entry, the icons, the AppStream metadata, the manual pages, the sounds and the systemd units.
# Only upstream files: the Debian changelog and copyright, and the compression of the manual
# pages, are the package's business (debian/).
include(GNUInstallDirs)

set(TORVANE_APP_ID net.torvane.Alert)
set(TORVANE_PROJECT_URL "https://torvane.net/alert" CACHE STRING "Project web address in the AppStream metadata")

install(TARGETS torvane-alert torvane-routersim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/res/desktop/${TORVANE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/res/icons/app/torvane-alert-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME torvane-alert.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/res/icons/app/torvane-alert.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(TORVANE_METAINFO ${PROJECT_BINARY_DIR}/${TORVANE_APP_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/res/desktop/${TORVANE_APP_ID}.metainfo.xml.in ${TORVANE_METAINFO} @ONLY)
install(FILES ${TORVANE_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages: written as scdoc, installed as plain section 1 pages.
find_program(SCDOC scdoc)
if(SCDOC)
  set(man_pages)
  foreach(page torvane-alert torvane-routersim)
    set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.1.scd)
    set(out ${PROJECT_BINARY_DIR}/man/${page}.1)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND sh -c "${SCDOC} < '${source}' > '${out}'"
      DEPENDS ${source} VERBATIM)
    list(APPEND man_pages ${out})
  endforeach()
  add_custom_target(torvane_man ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "scdoc not found: no manual pages (scripts/install-deps.sh installs it)")
endif()

# systemd units for the headless receiver: a system service and a user one.
# Not the multiarch library directory: systemd looks in lib/systemd under the prefix.
# Debian 12 keeps system units in /lib/systemd/system (debian/rules says so).
set(TORVANE_SYSTEMD_SYSTEM_DIR lib/systemd/system CACHE STRING "Where the system unit goes, under the prefix")
set(TORVANE_SYSTEMD_USER_DIR lib/systemd/user CACHE STRING "Where the user unit goes, under the prefix")
set(TORVANE_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
configure_file(${PROJECT_SOURCE_DIR}/packaging/systemd/torvane-alert.service.in
               ${PROJECT_BINARY_DIR}/systemd/system/torvane-alert.service @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/systemd/user/torvane-alert.service.in
               ${PROJECT_BINARY_DIR}/systemd/user/torvane-alert.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/systemd/system/torvane-alert.service DESTINATION ${TORVANE_SYSTEMD_SYSTEM_DIR})
install(FILES ${PROJECT_BINARY_DIR}/systemd/user/torvane-alert.service DESTINATION ${TORVANE_SYSTEMD_USER_DIR})
