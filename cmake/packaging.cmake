# SPDX-License-Identifier: GPL-3.0-or-later
# `make package`: a Debian package of what `cmake --install` puts down. Its
# dependencies are read from the programs' shared libraries (dpkg-shlibdeps),
# so they follow whatever the build linked.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvalen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Vix Quorvalen developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copy web sites to the local disk for off-line reading")
set(CPACK_PACKAGE_DESCRIPTION
  "Vix Quorvalen keeps a project of starting addresses, each with rules for which
linked pages and files come with it. Updating the project crawls it over HTTP
and HTTPS with many connections, rewrites the links of the stored pages so
that they point at the local copies, and keeps a database so that the next
update fetches only what is new or stale.
.
It comes as the command-line tool qvl, for scripted and headless use, and
the Qt desktop program quorvalen.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(QVL_PACKAGE_MAINTAINER "Vix Quorvalen developers <maintainers@quorvalen.invalid>"
  CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QVL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Running pages' scripts needs a browser; without one that option says so.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "chromium")
# Opening stored pages falls back to sensible-browser when no desktop
# browser is known.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "sensible-utils")
if(QVL_GUI)
  # The window needs a platform plugin that no library links (xcb, wayland).
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-qpa-plugins")
endif()
# The package's files are root's, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
