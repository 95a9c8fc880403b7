# Two runs of `hostsim isa` into one folder keep both recordings, and a
# folder that cannot take the recording ends the run with its reason.
# The runs name the folder relative to it, so that the recordings' names fit
# the driver's file-name field from any checkout folder.
# -DHOSTSIM=<hostsim> -DDRIVER=<x.so, full path> -DOUT=<folder> -DFIRST=<name> -DSECOND=<name>
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
foreach(run 1 2)
  execute_process(COMMAND "${HOSTSIM}" isa "${DRIVER}" --seconds 1 --out . WORKING_DIRECTORY "${OUT}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run ${run}: exit ${rc}\n${out}${err}")
  endif()
  set(out${run} "${out}")
endforeach()
foreach(name ${FIRST} ${SECOND})
  if(NOT EXISTS "${OUT}/${name}")
    message(FATAL_ERROR "no ${name} in ${OUT}")
  endif()
endforeach()
file(SIZE "${OUT}/${FIRST}" first)
file(SIZE "${OUT}/${SECOND}" second)
if(first EQUAL 0 OR NOT first EQUAL second)
  message(FATAL_ERROR "recordings of ${first} and ${second} bytes")
endif()
if(NOT out1 MATCHES "recording [^\n]*/${FIRST}: [0-9]+ words, 0 differ" OR NOT out2 MATCHES "/${SECOND}: ")
  message(FATAL_ERROR "the runs name other files:\n${out1}\n${out2}")
endif()
# A folder that does not exist.
execute_process(COMMAND "${HOSTSIM}" isa "${DRIVER}" --seconds 1 --out ./missing WORKING_DIRECTORY "${OUT}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "the recording [^\n]*/missing/[^\n]* cannot be created: No such file or directory")
  message(FATAL_ERROR "exit ${rc} into a missing folder:\n${out}${err}")
endif()
file(REMOVE_RECURSE "${OUT}")
