# Included from the top folder, where CPack makes its "package" target.
# cmake --build build --target package: a Debian package installing under /usr;
# scripts/package.sh builds it as Debian does (hardening flags, no tests).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vistrel)
# What vistrel-stat --version prints, "12.01.14".
set(CPACK_PACKAGE_VERSION ${VISTREL_PACKAGE_VERSION})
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
# compiled database to name file types. libmagic itself is loaded when a type
# is first asked (dlopen), which no library scan can see either.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core, libmagic1, libmagic-mgc")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

# One package for each component of the install rules (packaging/): the
# window, the command-line companion alone for headless machines, and the
# Python module. Built from one source, so one change log serves them all.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL vistrel vistrel-stat)
set(CPACK_DEBIAN_PACKAGE_SOURCE vistrel)
set(CPACK_DEBIAN_VISTREL_PACKAGE_NAME vistrel)
# Each package's synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY, which CPack
# puts before the description of every component.
set(CPACK_DEBIAN_VISTREL_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_VISTREL_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, vistrel-stat (= ${CPACK_PACKAGE_VERSION})")
# vistrel-stat links Qt Core only (libmagic is loaded, see above); --png and --digram run the
# drawing program of the vistrel package, and say so when it is missing.
set(CPACK_DEBIAN_VISTREL-STAT_PACKAGE_NAME vistrel-stat)
set(CPACK_DEBIAN_VISTREL-STAT_PACKAGE_DEPENDS "libmagic1, libmagic-mgc")
set(CPACK_DEBIAN_VISTREL-STAT_PACKAGE_RECOMMENDS "")
set(CPACK_DEBIAN_VISTREL-STAT_PACKAGE_SUGGESTS "vistrel")
string(JOIN "\n" CPACK_DEBIAN_VISTREL-STAT_DESCRIPTION
       "${CPACK_PACKAGE_DESCRIPTION}"
       ""
       "This package holds vistrel-stat and the reference tables without the"
       "window, for machines without a display: it needs no Qt Widgets, X or"
       "Mesa libraries. --png and --digram need the vistrel package.")
if(VISTREL_PYTHON_MODULE)
  list(APPEND CPACK_COMPONENTS_ALL python3-vistrel)
  set(CPACK_DEBIAN_PYTHON3-VISTREL_PACKAGE_NAME python3-vistrel)
  set(CPACK_DEBIAN_PYTHON3-VISTREL_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON3-VISTREL_PACKAGE_DEPENDS "${VISTREL_PYTHON_DEPENDS}, vistrel-stat (= ${CPACK_PACKAGE_VERSION})")
  set(CPACK_DEBIAN_PYTHON3-VISTREL_PACKAGE_RECOMMENDS "")
  string(JOIN "\n" CPACK_DEBIAN_PYTHON3-VISTREL_DESCRIPTION
         "${CPACK_PACKAGE_DESCRIPTION}"
         ""
         "The Python module vistrel counts files as vistrel-stat does: the 256"
         "byte counts as a NumPy array with the figures as a dict, the regions of"
         "like content, and the JSON records of vistrel-stat --format json. It"
         "counts without holding the GIL, so threads count side by side, as the"
         "workers of a Dask cluster do.")
endif()
# Debug symbols in vistrel-dbgsym and the like, where the build keeps them
# (scripts/package.sh builds with -g, as Debian does).
option(VISTREL_DEBUG_PACKAGES "Make -dbgsym packages of the programs' debug information" ${VISTREL_DPKG_BUILDFLAGS})
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ${VISTREL_DEBUG_PACKAGES})
if(VISTREL_DEBUG_PACKAGES)
  # CPack strips the programs itself once it has split their debug
  # information off; stripped first, they would have none to split.
  set(CPACK_STRIP_FILES OFF)
endif()
include(CPack)
