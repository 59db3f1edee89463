# Installation: the header, the libraries, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

# The libraries are C++ under a C interface. A program linked by the C++ compiler's
# driver gets the C++ run-time from it; one linked by the C compiler's (a C-only
# project, which has no C++ linker) names it here.
if(EMSCRIPTEN)
  set(GLIMWAVE_CXX_RUNTIME c++ c++abi)
else()
  set(GLIMWAVE_CXX_RUNTIME stdc++ m)
endif()
target_link_libraries(glimwave INTERFACE "$<$<NOT:$<LINK_LANGUAGE:CXX>>:${GLIMWAVE_CXX_RUNTIME}>")

install(FILES ${PROJECT_SOURCE_DIR}/include/glimwave.h ${PROJECT_SOURCE_DIR}/include/glimwave_pc.h
              ${PROJECT_SOURCE_DIR}/include/glimwave_dos.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS glimwave glimwave_lib glimwave_pc glimwave_host glimwave_main
        EXPORT glimwaveTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT glimwaveTargets NAMESPACE glimwave:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/glimwave)

# GLIMWAVE_DATA_DIR in the package: the data folder, found from where the package lies.
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/glimwaveConfig.cmake.in
  ${PROJECT_BINARY_DIR}/glimwaveConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/glimwave
  PATH_VARS GLIMWAVE_INSTALL_DATADIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/glimwaveConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/glimwaveConfig.cmake ${PROJECT_BINARY_DIR}/glimwaveConfigVersion.cmake
        ${PROJECT_SOURCE_DIR}/cmake/GlimwaveWebPage.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/glimwave)
# What glimwave_add_web_page() makes a page of.
install(FILES ${PROJECT_SOURCE_DIR}/host/web/shell.html ${PROJECT_SOURCE_DIR}/host/web/page.js
        ${PROJECT_SOURCE_DIR}/host/web/page.css ${PROJECT_SOURCE_DIR}/host/web/make_page.cmake
        ${PROJECT_SOURCE_DIR}/host/web/jspi.js
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/glimwave/web)

# The pkg-config file finds its prefix from where it lies, so that an install moved or
# made with --prefix still describes itself.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(GLIMWAVE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  set(GLIMWAVE_PC_PREFIX "\${pcfiledir}/..")
  string(REPLACE "/" ";" _parts "${CMAKE_INSTALL_LIBDIR}")
  foreach(_p ${_parts})
    string(APPEND GLIMWAVE_PC_PREFIX "/..")
  endforeach()
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/glimwave.pc.in ${PROJECT_BINARY_DIR}/glimwave.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/glimwave.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The font files made with font2gw, their licences and notes.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/fonts/ DESTINATION ${GLIMWAVE_INSTALL_DATADIR}/fonts)
