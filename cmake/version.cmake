# One version: project()'s. The header's GLIMWAVE_VERSION (which the programs print)
# and the changelog's latest heading repeat it, and the build stops when they do not.
file(STRINGS ${PROJECT_SOURCE_DIR}/include/glimwave.h _gw_header_version
     REGEX "^#define GLIMWAVE_VERSION \"[^\"]*\"")
string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" _gw_header_version "${_gw_header_version}")
if(NOT _gw_header_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "include/glimwave.h says GLIMWAVE_VERSION \"${_gw_header_version}\", "
                      "CMakeLists.txt's project() says ${PROJECT_VERSION}: make them agree")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md _gw_changelog_version REGEX "^## [0-9]" LIMIT_COUNT 1)
string(REGEX REPLACE "^## ([^ ]*).*" "\\1" _gw_changelog_version "${_gw_changelog_version}")
if(NOT _gw_changelog_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's latest version is \"${_gw_changelog_version}\", "
                      "CMakeLists.txt's project() says ${PROJECT_VERSION}: make them agree")
endif()
