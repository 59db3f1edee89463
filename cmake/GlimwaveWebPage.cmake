# glimwave_add_web_page(target [FILES file ...])
# glimwave_install_web_page(target DESTINATION dir)
#
# Turns a program built with the library into a web page, when the build is made with
# Emscripten: beside the program's target.js and target.wasm, and target.jspi.js and
# target.jspi.wasm (the same program for browsers that suspend WebAssembly on a
# promise: host/web/jspi.js), it writes target.html,
# the page that runs it (the canvas, the sound, the keys and the pointer, the text
# panel for what it prints, downloads for the files it writes). The FILES are packed
# into the program, each by its own name in the current folder, where the program's
# fopen finds them. In a build for any other platform it does nothing, so that one
# CMakeLists.txt serves both.
#
# GLIMWAVE_WEB_LINK_OPTIONS (a cache list, empty unless set) adds link options to every
# page's two builds, after their own.
#
# The page takes the host's options from its address: page.html?speed=pentium&mouse=0,
# and the program's own arguments, each as arg=: page.html?arg=LOGO.PCX.

if(NOT DEFINED GLIMWAVE_WEB_ASSETS)
  if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/web/page.js")
    set(GLIMWAVE_WEB_ASSETS "${CMAKE_CURRENT_LIST_DIR}/web")             # installed
  else()
    set(GLIMWAVE_WEB_ASSETS "${CMAKE_CURRENT_LIST_DIR}/../host/web")     # the source tree
  endif()
endif()
set(GLIMWAVE_WEB_ASSETS "${GLIMWAVE_WEB_ASSETS}" CACHE INTERNAL "The page's shell, script and style")
set(GLIMWAVE_WEB_LINK_OPTIONS "" CACHE STRING "More link options for every page, after the pages' own (a list)")

# glimwave_web_linker_launcher(var): in var, a linker launcher that lets Emscripten's
# JavaScript optimiser find acorn, which Debian keeps where only Debian's own Node.js
# looks; empty where none is needed.
function(glimwave_web_linker_launcher var)
  set(${var} "" PARENT_SCOPE)
  if(NOT DEFINED ENV{NODE_PATH} AND EXISTS /usr/share/nodejs/acorn)
    set(${var} ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs PARENT_SCOPE)
  endif()
endfunction()

function(glimwave_add_web_page target)
  if(NOT EMSCRIPTEN)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 GWP "" "" "FILES")
  if(GWP_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "glimwave_add_web_page(${target}): unexpected ${GWP_UNPARSED_ARGUMENTS}")
  endif()
  string(MAKE_C_IDENTIFIER "glimwave_${target}" factory)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  # The blocking main yields to the browser at each retrace through ASYNCIFY; its
  # saved stack holds the whole call chain down to the adapter. The library is built
  # with bulk memory operations (memory.copy and memory.fill), which every browser with
  # JavaScript Promise Integration, and every one of the last years, has.
  target_link_options(${target} PRIVATE
    -sMODULARIZE=1 -sEXPORT_NAME=${factory} -sENVIRONMENT=web
    -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=131072 -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1
    -sEXIT_RUNTIME=0 -mbulk-memory ${GLIMWAVE_WEB_LINK_OPTIONS})
  foreach(file IN LISTS GWP_FILES)
    get_filename_component(path "${file}" ABSOLUTE)
    get_filename_component(name "${file}" NAME)
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "glimwave_add_web_page(${target}): no file ${path}")
    endif()
    target_link_options(${target} PRIVATE "SHELL:--embed-file \"${path}@/${name}\"")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${path}")
  endforeach()
  glimwave_web_linker_launcher(launcher)
  if(launcher)
    set_target_properties(${target} PROPERTIES C_LINKER_LAUNCHER "${launcher}" CXX_LINKER_LAUNCHER "${launcher}")
  endif()
  set(assets ${GLIMWAVE_WEB_ASSETS}/shell.html ${GLIMWAVE_WEB_ASSETS}/page.js ${GLIMWAVE_WEB_ASSETS}/page.css)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${assets})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${target} -DFACTORY=${factory} -DSCRIPT=${target}.js
            -DJSPI_SCRIPT=${target}.jspi.js
            -DASSETS=${GLIMWAVE_WEB_ASSETS} -DOUT=$<TARGET_FILE_DIR:${target}>/${target}.html
            -P ${GLIMWAVE_WEB_ASSETS}/make_page.cmake
    VERBATIM)
  # The second build is made once the caller has said all it will about the target
  # (a caller may pack more files in after this call).
  # (The target's name is put in now: a deferred call reads its variables when it runs.)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _glimwave_add_jspi_build [[${target}]])")
endfunction()

# The program once more, linked without Asyncify for browsers with JavaScript Promise
# Integration (host/web/jspi.js): target_jspi, written as target.jspi.js and .wasm
# beside the first. It compiles the same sources with the same settings and links the
# same libraries with the same options, the Asyncify ones left out. Building the
# target builds it too.
function(_glimwave_add_jspi_build target)
  set(twin ${target}_jspi)
  get_target_property(sources ${target} SOURCES)
  add_executable(${twin} ${sources})
  foreach(p LINK_LIBRARIES INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES
            LINK_DEPENDS C_STANDARD CXX_STANDARD C_LINKER_LAUNCHER CXX_LINKER_LAUNCHER SUFFIX)
    get_target_property(v ${target} ${p})
    if(v)
      set_property(TARGET ${twin} PROPERTY ${p} "${v}")
    endif()
  endforeach()
  get_target_property(options ${target} LINK_OPTIONS)
  list(FILTER options EXCLUDE REGEX "^-sASYNCIFY")
  set(jspi ${GLIMWAVE_WEB_ASSETS}/jspi.js)
  set_property(TARGET ${twin} PROPERTY LINK_OPTIONS ${options})
  # Export and import names kept, so that jspi.js finds main and the two waits.
  target_link_options(${twin} PRIVATE -sASYNCIFY=0 -lexports.js "SHELL:--pre-js \"${jspi}\"")
  set_property(TARGET ${twin} APPEND PROPERTY LINK_DEPENDS ${jspi})
  set_target_properties(${twin} PROPERTIES OUTPUT_NAME ${target}.jspi)
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(dir)
    set_target_properties(${twin} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${dir}")
  endif()
  add_dependencies(${target} ${twin})
endfunction()

# glimwave_install_web_page(target DESTINATION dir): installs the whole page, target.html,
# target.js and target.wasm, target.jspi.js and target.jspi.wasm (and target.data where
# the program packs its files apart), into dir. In a build for any other platform it does nothing.
function(glimwave_install_web_page target)
  if(NOT EMSCRIPTEN)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 GWP "" "DESTINATION" "")
  if(NOT GWP_DESTINATION OR GWP_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "glimwave_install_web_page(${target} DESTINATION dir)")
  endif()
  set(dir $<TARGET_FILE_DIR:${target}>)
  install(FILES ${dir}/${target}.html ${dir}/${target}.js ${dir}/${target}.wasm ${dir}/${target}.jspi.js
                ${dir}/${target}.jspi.wasm DESTINATION ${GWP_DESTINATION})
  install(FILES ${dir}/${target}.data DESTINATION ${GWP_DESTINATION} OPTIONAL)
endfunction()
