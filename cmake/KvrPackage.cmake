# The Debian packages, made by CPack's DEB generator from the normal build folder:
#
#   cmake --build build --target package    ->  build/packages/<name>_<version>-<release>_<arch>.deb
#
# Each package is a CPack component of its own name, declared with kvr_deb_package(); it holds
# every install() rule given that COMPONENT. Every package gets the copyright file and the Debian
# changelog in its doc folder, and its dependencies are computed from its binaries by
# dpkg-shlibdeps. What each package holds is listed at the end of this file.
#
# Installed, the program finds its templates and manuals in <datadir>/kvr220 (KVR_INSTALLED_DATA,
# relative to the program's folder) and keeps its data in the user's data folder.

set(dist ${CMAKE_SOURCE_DIR}/dist)
set(gz_dir ${CMAKE_BINARY_DIR}/dist)

# The version and the package release come from the first entry of dist/changelog, whose version
# must be the project's.
file(STRINGS ${dist}/changelog top LIMIT_COUNT 1)
if(NOT top MATCHES "^kvr220 \\(([^-)]+)-([^)]+)\\)")
  message(FATAL_ERROR "dist/changelog: no \"kvr220 (<version>-<release>)\" first line")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "dist/changelog is at ${CMAKE_MATCH_1}, the project at ${PROJECT_VERSION}")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dist}/changelog)

# The changelog and the manual pages (every dist/*.1) compressed as Debian keeps them (no name,
# no time stamp).
find_program(GZIP gzip REQUIRED)
file(GLOB man_pages RELATIVE ${dist} CONFIGURE_DEPENDS ${dist}/*.1)
set(gz_files "")
foreach(source changelog ${man_pages})
  set(output ${source}.gz)
  if(source STREQUAL "changelog")
    set(output changelog.Debian.gz)
  endif()
  add_custom_command(OUTPUT ${gz_dir}/${output}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${gz_dir}
                     COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${GZIP} ${dist}/${source}
                             ${gz_dir}/${output}
                     DEPENDS ${dist}/${source} VERBATIM)
  list(APPEND gz_files ${gz_dir}/${output})
endforeach()

# The empty templates the package installs, made apart from the build's own data folder (which a
# run of the program may have filled or keyed with a site key): with the default key.
set(installed_archivi ${gz_dir}/Archivi)
set(installed_templates ${installed_archivi}/Eventiorg.kvr ${installed_archivi}/Eventitmp.kvr
    ${installed_archivi}/AnagraficoOrg.kvr)
add_custom_command(OUTPUT ${installed_templates}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${installed_archivi}
                   COMMAND kvrdb templates ${installed_archivi}
                   DEPENDS kvrdb
                   COMMENT "Making the templates to install")
add_custom_target(kvr_dist ALL DEPENDS ${gz_files} ${installed_templates})

# kvr_deb_package(<name> <summary> <description line>...): a package and its component.
set(KVR_DEB_PACKAGES "")
macro(kvr_deb_package name summary)
  string(TOUPPER ${name} upper)
  # In a macro ARGN is no variable: its quoted expansion keeps the empty lines.
  set(lines "${ARGN}")
  list(JOIN lines "\n" description)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${name})
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${summary}\n${description}")
  install(FILES ${dist}/copyright ${gz_dir}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${name})
  list(APPEND KVR_DEB_PACKAGES ${name})
endmacro()

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# ---------------------------------------------------------------------------------------------
# kvr220: the window program.
kvr_deb_package(kvr220 "event viewer for the KVR220 access-control unit"
  "The PC companion of the KVR220, a stand-alone access-control unit that talks"
  "over RS-232 through a text console. It finds the unit on a serial port, stores"
  "every access event into one encrypted database per day, downloads the events"
  "the unit has stored, shows, searches, prints and exports them, keeps the user"
  "registry, and sets the unit's clock, password and line speed. Italian, French"
  "and English."
  ""
  "Each user's settings and data live in ~/.local/share/kvr220. The capture"
  "service (kvr220-capture.service, or kvr220-capture@.service for one instance"
  "per unit) runs as the package's system user kvr220 in /var/lib/kvr220.")
set(CPACK_DEBIAN_KVR220_PACKAGE_RECOMMENDS "fonts-liberation, qt6-translations-l10n")
set(CPACK_DEBIAN_KVR220_PACKAGE_SUGGESTS "kvr220-sim")
install(TARGETS kvr220 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT kvr220)
# The empty templates (made with the default key) and the manuals.
install(FILES ${installed_templates} DESTINATION ${CMAKE_INSTALL_DATADIR}/kvr220/Archivi
        COMPONENT kvr220)
install(FILES ${KVR_APP_DIR}/Istruzioni/Italiano.pdf ${KVR_APP_DIR}/Istruzioni/Francese.pdf
              ${KVR_APP_DIR}/Istruzioni/Inglese.pdf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kvr220/Istruzioni COMPONENT kvr220)
# The menu entry and its icon: the vector artwork, and the sizes drawn from it.
install(FILES ${dist}/kvr220.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT kvr220)
install(FILES ${CMAKE_SOURCE_DIR}/artwork/icon.svg RENAME kvr220.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT kvr220)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_BINARY_DIR}/artwork/png/icon-${size}.png RENAME kvr220.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT kvr220)
endforeach()
# The command-line companion and the capture service, when the build has them.
if(TARGET kvr220-cli)
  install(TARGETS kvr220-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT kvr220)
endif()
# The capture service: the unit of a one-unit site, the template of one instance per unit, the
# service's system user (sysusers.d), and the maintainer scripts that make the user and keep the
# units in step with systemd (dist/maintainer/).
if(TARGET kvr220-cli)
  install(FILES ${dist}/kvr220-capture.service ${dist}/kvr220-capture@.service
          DESTINATION lib/systemd/system COMPONENT kvr220)
  install(FILES ${dist}/kvr220.sysusers RENAME kvr220.conf DESTINATION lib/sysusers.d
          COMPONENT kvr220)
  set(CPACK_DEBIAN_KVR220_PACKAGE_CONTROL_EXTRA ${dist}/maintainer/postinst
      ${dist}/maintainer/prerm ${dist}/maintainer/postrm)
  # The postinst makes the user with systemd-sysusers, or with adduser where that is missing.
  set(CPACK_DEBIAN_KVR220_PACKAGE_DEPENDS adduser)
endif()
# Every manual page but the simulator's.
foreach(page ${man_pages})
  if(NOT page STREQUAL "kvr220-sim.1")
    install(FILES ${gz_dir}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT kvr220)
  endif()
endforeach()

# ---------------------------------------------------------------------------------------------
# kvr220-sim: the simulated unit, the demo.
kvr_deb_package(kvr220-sim "simulated KVR220 access-control unit"
  "A KVR220 console in software on a pseudo-terminal, to try the KVR220 event"
  "viewer without a unit: it answers in Italian, French or English, keeps users"
  "and stored events, prints live events, and can misbehave on purpose."
  ""
  "The demonstration unit's settings are in /usr/share/kvr220-sim/demo.conf.")
install(TARGETS kvr220-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT kvr220-sim)
install(FILES ${CMAKE_SOURCE_DIR}/sim/demo.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/kvr220-sim
        COMPONENT kvr220-sim)
install(FILES ${CMAKE_SOURCE_DIR}/sim/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kvr220-sim
        COMPONENT kvr220-sim)
install(FILES ${gz_dir}/kvr220-sim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT kvr220-sim)

# ---------------------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvr220)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KVR220 maintainers <kvr220@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${KVR_DEB_PACKAGES})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
