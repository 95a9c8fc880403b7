# Runs the command-line host's timer verb and checks its exit code and what
# it printed (standard output and error together).
#   cmake -DHOSTSIM=<hostsim> -DLIB=<rtservices.so> -DARGS="--type;5" -DRC=2 -DEXPECT=<regex> -P cli_timer.cmake
# The thread timer spins in the real-time class where the process may use
# it: under prlimit, a timer that never stops ends the host after 20 s of
# running without a pause instead of holding its core.
find_program(PRLIMIT prlimit)
set(bound)
if(PRLIMIT)
  set(bound "${PRLIMIT}" --rttime=20000000:20000000)
endif()
execute_process(COMMAND ${bound} "${HOSTSIM}" timer "${LIB}" ${ARGS}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL RC)
  message(FATAL_ERROR "exit code ${rc}, expected ${RC}\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "output does not match ${EXPECT}\n${out}${err}")
endif()
message(STATUS "exit code ${rc}\n${out}${err}")
