# cmake -DDIR=PAGE -DTEMPLATE=sw.js.in -DBROTLI=brotli -P Finish.cmake: writes PAGE/sw.js, which
# caches every file of the page under a name made from their digest, then beside each file its
# brotli (.br) and gzip -9 (.gz) copy. A page changed by hand is finished again the same way.
file(GLOB names RELATIVE ${DIR} ${DIR}/*)
list(FILTER names EXCLUDE REGEX "\\.(br|gz)$|^sw\\.js$")
list(SORT names)
set(digests)
foreach(name ${names})
  file(SHA256 ${DIR}/${name} digest)
  list(APPEND digests ${digest})
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING ${digest} 0 16 ZENK_WEB_VERSION)
# The page is asked for by its folder's address as well as by its name.
list(TRANSFORM names REPLACE "(.+)" "'\\1'" OUTPUT_VARIABLE quoted)
list(JOIN quoted ", " ZENK_WEB_CACHED)
set(ZENK_WEB_CACHED "'./', ${ZENK_WEB_CACHED}")
configure_file(${TEMPLATE} ${DIR}/sw.js @ONLY)

foreach(name ${names} sw.js)
  execute_process(COMMAND ${BROTLI} --force --keep --best ${DIR}/${name} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND gzip -9 --no-name --stdout ${DIR}/${name} OUTPUT_FILE ${DIR}/${name}.gz
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
