# Builds the web client from WEB_DIR into OUT_DIR with vite (through npm). Every failure
# stops the build: an old or missing client must never be embedded in its place.
#   cmake -DNPM=<npm> -DNODE_DIR=<folder of node> -DWEB_DIR=<web> -DOUT_DIR=<dir> -P build_web_client.cmake
if(NOT EXISTS "${WEB_DIR}/node_modules/.package-lock.json")
  message(FATAL_ERROR "The web client's packages are not installed (no web/node_modules): "
                      "run scripts/setup, or `npm ci` in web/.")
endif()
if(NOT EXISTS "${NPM}" OR NOT EXISTS "${NODE_DIR}/node")
  message(FATAL_ERROR "npm (${NPM}) or node (in ${NODE_DIR}) is gone: run scripts/setup and "
                      "configure again, or configure with -DFW_WEB_CLIENT=OFF.")
endif()

# The node that the configure checked runs npm's tools, whatever PATH the build has.
set(ENV{PATH} "${NODE_DIR}:$ENV{PATH}")
execute_process(
  COMMAND "${NPM}" run build --silent -- --outDir "${OUT_DIR}" --emptyOutDir
  WORKING_DIRECTORY "${WEB_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The web client did not build (npm run build in web/: ${result}):\n${output}")
endif()
if(NOT EXISTS "${OUT_DIR}/index.html")
  message(FATAL_ERROR "The web client's build wrote no index.html into ${OUT_DIR}:\n${output}")
endif()
