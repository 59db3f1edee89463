# The library's data folder: the fonts and the demonstration's pictures, installed in
# DATADIR/glimwave (share/glimwave). Programs that come with the library find it from
# their own folder (demo/data_path.h), so an install works wherever it is made or
# moved; GLIMWAVE_DATA_DIR in the environment names another one.

set(GLIMWAVE_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/glimwave)
file(RELATIVE_PATH GLIMWAVE_DATA_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/glimwave)

# The build tree holds the same folder beside its programs' folders (build/demo/ and
# build/examples/ beside build/share/glimwave/), so that they run from there as
# installed. With the usual folders (bin/ beside share/) that is this one.
set(GLIMWAVE_BUILD_DATADIR ${PROJECT_BINARY_DIR}/share/glimwave)
file(GLOB _gw_fonts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fonts/*.fnt)
foreach(_gw_font ${_gw_fonts})
  get_filename_component(_gw_name ${_gw_font} NAME)
  configure_file(${_gw_font} ${GLIMWAVE_BUILD_DATADIR}/fonts/${_gw_name} COPYONLY)
endforeach()
foreach(_gw_picture GW_DEMO.PCX KESTOLOG.PCX GLIMWAVE.PCX)
  configure_file(${PROJECT_SOURCE_DIR}/demo/${_gw_picture} ${GLIMWAVE_BUILD_DATADIR}/demo/${_gw_picture} COPYONLY)
endforeach()

# glimwave_uses_data(target): the program looks for the library's files as above.
function(glimwave_uses_data target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/demo)
  target_compile_definitions(${target} PRIVATE GW_DATA_FROM_PROGRAM="${GLIMWAVE_DATA_FROM_PROGRAM}")
endfunction()
