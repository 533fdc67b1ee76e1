# The web client is part of the program, so a build that cannot make it stops here
# rather than give a binary whose web UI is missing. Node and npm come from FW_OWN_NODE_DIR
# when scripts/setup installed them there (the system's Node was too old), else from PATH,
# looked up afresh at every configure. npm runs its tools through `env node`, so the
# build puts the found node's folder first on PATH.
set(FW_OWN_NODE_DIR "${CMAKE_SOURCE_DIR}/scripts/node/bin" CACHE PATH
    "Where scripts/setup installs its own Node.js and npm; searched before PATH")
if(FW_WEB_CLIENT)
  set(search_dirs "")
  if(FW_OWN_NODE_DIR AND EXISTS "${FW_OWN_NODE_DIR}/node")
    set(search_dirs "${FW_OWN_NODE_DIR}")
  endif()
  find_program(FW_NODE NAMES node PATHS ${search_dirs} ENV PATH NO_DEFAULT_PATH NO_CACHE)
  set(FW_NPM FW_NPM-NOTFOUND)
  if(FW_NODE)
    get_filename_component(FW_NODE_BIN_DIR "${FW_NODE}" DIRECTORY)
    # The npm beside that node, else the first on PATH.
    find_program(FW_NPM NAMES npm PATHS "${FW_NODE_BIN_DIR}" ENV PATH NO_DEFAULT_PATH NO_CACHE)
  endif()
  set(missing "")
  if(NOT FW_NODE)
    list(APPEND missing node)
  endif()
  if(NOT FW_NPM)
    list(APPEND missing npm)
  endif()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR
      "The web client is part of fernwhistle; building it needs Node.js and npm on PATH "
      "(missing: ${missing}).\n"
      "Install them (scripts/setup does: apt-get install nodejs npm), or configure with "
      "-DFW_WEB_CLIENT=OFF for a binary without the web client.")
  endif()
  execute_process(
    COMMAND "${FW_NODE}" "${CMAKE_SOURCE_DIR}/scripts/node-fits.mjs"
    RESULT_VARIABLE node_fits ERROR_VARIABLE node_why OUTPUT_QUIET)
  if(NOT node_fits EQUAL 0)
    string(STRIP "${node_why}" node_why)
    message(FATAL_ERROR
      "The web client is part of fernwhistle and cannot be built with this Node.js:\n"
      "${node_why}\n"
      "Run scripts/setup, which then installs a newer one into scripts/node/, or put a newer "
      "one first on PATH; or configure with -DFW_WEB_CLIENT=OFF for a binary without the "
      "web client.")
  endif()
endif()
