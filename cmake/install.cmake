# What `cmake --install` and the Debian package put where. The programs find their data at
# ../share/torvex/data beside themselves, so nothing is read from the source tree once installed.
# Debian keeps games in /usr/games: the package build sets TORVEX_GAME_BINDIR to games.
set(TORVEX_GAME_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Where the game itself is installed, under the prefix")
install(TARGETS torvex RUNTIME DESTINATION ${TORVEX_GAME_BINDIR})
install(TARGETS torvex-sim torvex-raceweb RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/torvex/data
  PATTERN "README.md" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/NOTICE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/torvex)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/torvex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The service's unit, installed but not enabled. Debian 12 keeps units under /lib: the package
# build sets TORVEX_SYSTEMD_UNIT_DIR to that; a plain install puts it under the prefix.
set(TORVEX_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING "Where the systemd unit is installed")
configure_file(${PROJECT_SOURCE_DIR}/packaging/torvex-raceweb.service.in
  ${PROJECT_BINARY_DIR}/packaging/torvex-raceweb.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/torvex-raceweb.service DESTINATION ${TORVEX_SYSTEMD_UNIT_DIR})
# Its settings file, a conffile of the package: the package build sets TORVEX_SYSCONF_DIR to /etc.
set(TORVEX_SYSCONF_DIR ${CMAKE_INSTALL_SYSCONFDIR} CACHE STRING "Where the service's settings are installed")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/raceweb.conf DESTINATION ${TORVEX_SYSCONF_DIR}/torvex-raceweb)

# The licence notices, where Debian looks for them, and the package's changelog.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/torvex)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(torvex_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/torvex)

# The Debian package (scripts/package.sh). Its dependencies are what dpkg-shlibdeps finds the
# programs linked against, and the few they open at run time, which no link shows: the GL and
# EGL drivers and a font.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Torvex developers")
set(CPACK_PACKAGE_CONTACT "Seed 64b328a9 maintainers <maintainers@users.noreply.c-seed-64b328a9.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "single-seater racing game")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Torvex races single-seaters round twenty-nine of the world's circuits:
single races, championships, a garage of cars and liveries, an online
challenge and multiplayer games.

The package also holds torvex-sim, which runs races and seasons without a
window, and torvex-raceweb, the race web service the online challenge talks
to, with its systemd unit (installed, not enabled).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl-mesa0, libgl1-mesa-dri, fonts-dejavu-core | fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/prerm
  ${PROJECT_SOURCE_DIR}/packaging/postrm ${PROJECT_SOURCE_DIR}/packaging/conffiles)
include(CPack)
