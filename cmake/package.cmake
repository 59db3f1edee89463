# The Debian package of the install tree: `cpack --preset deb` in the Release build
# (scripts/package.sh) gives glimwave_VERSION_amd64.deb, installed under /usr.

# The documents that go with it, in share/doc/glimwave/.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
        ${PROJECT_SOURCE_DIR}/docs/guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The reference, where the docs target has made it (scripts/package.sh does).
install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)
# Debian looks for the terms in share/doc/PACKAGE/copyright.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

set(GLIMWAVE_PACKAGE_MAINTAINER "The GLIMWAVE authors <maintainers@glimwave.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME glimwave)
set(CPACK_PACKAGE_VENDOR "The GLIMWAVE authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "A graphics library for the 320 x 240, 256-colour planar VGA mode (three pages,
sprites in spare video memory drawn with latch copies, lines, circles, fill, bitmapped
text and font files, blocks, PCX and screen files, a mouse cursor, speaker tones),
with the PC it runs on: a model of the VGA adapter, BIOS, timer, speaker, keyboard and
mouse, shown in a window or run headless. With the demonstration gw_demo, the font
editor gw_fonted, the examples (gw_hello, ...), fonts, the CMake package and a
pkg-config file.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GLIMWAVE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
# What the programs load (found by dpkg-shlibdeps), and what a user's program links:
# the static libraries need libpng, SDL2 and the C++ run-time's development files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpng-dev, libsdl2-dev, libstdc++-12-dev | libstdc++-dev")
# --record needs ffmpeg; users build with pkg-config or CMake.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pkg-config, cmake")
include(CPack)
