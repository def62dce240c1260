# Our warnings, on an interface target that each of our targets links: they stay off the
# libraries built beside ours (GoogleTest in the browser build) and off the projects that use
# the installed engine.
add_library(zenk_warnings INTERFACE)
target_compile_options(zenk_warnings INTERFACE -Wall -Wextra -Wpedantic
                       $<$<BOOL:${ZENK_WERROR}>:-Werror>)

# Links the warnings into every compiled target of FOLDER and of the folders below it that are
# ours, so that no target can be left without them.
function(zenk_link_warnings folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      # Linked for the target's own build alone: target_link_libraries(PRIVATE) would still list
      # it in a static library's link interface, and so in the installed package's targets.
      set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARIES zenk_warnings)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder ${folders})
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${subfolder} ours)
    if(ours)
      zenk_link_warnings(${subfolder})
    endif()
  endforeach()
endfunction()
# Once every folder has made its targets.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL zenk_link_warnings ${PROJECT_SOURCE_DIR})
