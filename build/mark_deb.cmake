# Run by CPack once the install tree is staged: writes the bundle kind `deb`
# into the staged program.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/driftpocket")
list(LENGTH programs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one staged program under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}, found: ${programs}")
endif()
execute_process(COMMAND ${CPACK_DRIFTPOCKET_MARK} ${programs} deb COMMAND_ERROR_IS_FATAL ANY)
