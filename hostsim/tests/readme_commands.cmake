# Runs the command lines of the README's section on the command-line host
# for this build's architecture as written, one after the other, in a fresh
# folder where build/<arch> leads to this build; each must exit with 0.
#   cmake -DREADME=<README.md> -DARCH=x86|x64 -DBUILD=<build folder> -DWORK=<scratch folder> -P readme_commands.cmake
file(STRINGS "${README}" lines REGEX "^    build/${ARCH}/bin/hostsim ")
if(NOT lines)
  message(FATAL_ERROR "no command lines of the command-line host in ${README}")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/build")
file(CREATE_LINK "${BUILD}" "${WORK}/build/${ARCH}" SYMBOLIC)
foreach(line IN LISTS lines)
  string(STRIP "${line}" command)
  separate_arguments(args UNIX_COMMAND "${command}")
  execute_process(COMMAND ${args} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${command}\nexit code ${rc}\n${out}${err}")
  endif()
  message(STATUS "exit code 0: ${command}")
endforeach()
file(REMOVE_RECURSE "${WORK}")
