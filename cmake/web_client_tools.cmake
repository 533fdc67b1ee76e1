# The web client is part of the program, so a build that cannot make it stops here
# rather than give a binary whose web UI is missing. npm runs its tools through
# `env node`, so both are looked up on PATH alone, afresh at every configure.
if(FW_WEB_CLIENT)
  find_program(FW_NODE NAMES node PATHS ENV PATH NO_DEFAULT_PATH NO_CACHE)
  find_program(FW_NPM NAMES npm PATHS ENV PATH NO_DEFAULT_PATH NO_CACHE)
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
endif()
