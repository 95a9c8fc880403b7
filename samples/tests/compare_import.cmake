# Imports RSP with the plug-in through the command-line host and compares
# the CSV it writes with the sample CSV.
#   cmake -DHOSTSIM=... -DPLUGIN=... -DRSP=... -DCSV=... -DOUT=... -P compare_import.cmake
execute_process(COMMAND ${HOSTSIM} --no-options import ${PLUGIN} ${RSP} --csv ${OUT} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "import of ${RSP} ended with exit code ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${CSV} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${CSV} is not what the import of ${RSP} writes (${OUT})")
endif()
