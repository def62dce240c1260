# Each engine library sees only its own folder and those of the libraries it links, so an
# include that climbs a layer fails to build. A library's include root is a folder of the build
# that holds one link, to the library's own source folder; linking a library passes its root on.
function(zenk_layer target folder)
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${root}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/zenk>)
endfunction()
