# Runs the web client's build (npm run build in web/, output web/dist) under a lock
# shared by every build folder, so two builds never write web/dist at once. A failed
# client build is a warning: the program then embeds whatever web/dist holds.
file(LOCK "${LOCK_FILE}" GUARD PROCESS TIMEOUT 900)
execute_process(COMMAND "${NPM}" run build WORKING_DIRECTORY "${WEB_DIR}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(WARNING "web client build failed (${result}); embedding web/dist as it is:\n${output}")
  return()
endif()
file(TOUCH "${STAMP}")
