# The fuzzing build (ZENK_FUZZ): every library instrumented for libFuzzer's coverage and checked
# by the address and undefined-behaviour sanitizers, on a libjpeg built the same way by
# scripts/libjpeg-turbo, so that the fuzzer steers by libjpeg's own branches and the sanitizers
# check every access libjpeg makes to the loader's buffers. fuzz/ links the targets with
# libFuzzer itself; everything else in this build is a plain program.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZENK_FUZZ needs clang, whose libFuzzer it links")
endif()
set(ZENK_FUZZ_JPEG "" CACHE PATH "libjpeg-turbo built with the fuzzers' instrumentation")
zenk_prebuilt_jpeg("${ZENK_FUZZ_JPEG}" ZENK_FUZZ_JPEG scripts/fuzz)
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
