# JPEG::JPEG from a libjpeg-turbo that scripts/libjpeg-turbo built with a build's own compiler
# and flags, in place of the system's: FOLDER holds include/ and lib/libjpeg.a. VARIABLE is the
# cache variable that names it, MAKER what makes one, for the message when it is missing.
function(zenk_prebuilt_jpeg folder variable maker)
  if(NOT EXISTS ${folder}/lib/libjpeg.a)
    message(FATAL_ERROR "${variable} must name a libjpeg-turbo build (include/, lib/libjpeg.a); "
                        "${maker} makes one")
  endif()
  add_library(JPEG::JPEG STATIC IMPORTED)
  set_target_properties(JPEG::JPEG PROPERTIES
    IMPORTED_LOCATION ${folder}/lib/libjpeg.a
    INTERFACE_INCLUDE_DIRECTORIES ${folder}/include)
endfunction()
