# The Debian package that scripts/package builds: `cpack -G DEB` in a Release build.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orbisco)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Orbisco developers")
set(CPACK_PACKAGE_CONTACT "The Orbisco developers <orbisco@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Game Boy ROM catalogue with integrity and duplicate checks")
set(CPACK_PACKAGE_DESCRIPTION
    "Orbisco catalogues collections of Game Boy and Game Boy Color ROM images.\n"
    "It decodes every cartridge header into a list and an info panel, checks\n"
    "each file's size, global checksum, header complement and Nintendo logo,\n"
    "finds duplicates, and narrows searches by publisher, checksum and hardware\n"
    "features.\n"
    "\n"
    "The package holds the desktop program and orbisco-cli, which runs the same\n"
    "searches in scripts and prints tables, TSV, CSV or JSON.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/orbisco/orbisco)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its window system plugins at run time, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
