# Builds the web client from WEB_DIR into OUT_DIR with vite (through npm). Every failure
# stops the build: an old or missing client must never be embedded in its place.
#   cmake -DNPM=<npm> -DWEB_DIR=<web> -DOUT_DIR=<dir> -P build_web_client.cmake
if(NOT EXISTS "${WEB_DIR}/node_modules/.package-lock.json")
  message(FATAL_ERROR "The web client's packages are not installed (no web/node_modules): "
                      "run scripts/setup, or `npm ci` in web/.")
endif()
if(NOT EXISTS "${NPM}")
  message(FATAL_ERROR "npm (${NPM}) is gone: install Node.js and npm, or configure with "
                      "-DFW_WEB_CLIENT=OFF.")
endif()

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
