# Included from the top folder, where CPack makes its "package" target.
# cmake --build build --target package: a Debian package installing under /usr;
# scripts/package.sh builds it as Debian does (hardening flags, no tests).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vistrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${VISTREL_MAKER_LINE}")
set(CPACK_PACKAGE_CONTACT "${VISTREL_EMAIL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show how the bytes of a file are distributed")
# Lines of at most 80 characters, as Debian's control files want them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Vistrel counts the bytes of a file and draws 256 bars, one for each byte"
       "value, scaled to the most frequent one, with the figures of the file in a"
       "status bar: text, machine code, compressed and random data each have a"
       "shape of their own. vistrel-stat prints the same figures on the command"
       "line, as text, JSON or CSV, and draws the same graph as a PNG picture.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VISTREL_MAKER_LINE} <${VISTREL_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VISTREL_WEB}")
# The libraries come from dpkg-shlibdeps; Qt loads its platform plugins
# (X11, offscreen) at run time, which no library scan can see.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# vistrel-stat --png draws its texts in DejaVu Sans; libmagic reads its
# compiled database to name file types.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core, libmagic-mgc")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
