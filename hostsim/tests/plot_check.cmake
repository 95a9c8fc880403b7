# scripts/plot on what the command-line host writes: the RPC III sample's
# channels as an import writes them and a diagram's sinks as JSON, each
# rendered to a PNG that must open and hold more than one colour.
#   cmake -DSOURCE=<repository> -DBUILD=<build folder> -DARCH=x86|x64 -DWORK=<scratch folder> -P plot_check.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(host ${BUILD}/bin/hostsim)
if(ARCH STREQUAL "x86")
  set(make_csv ${host} import ${BUILD}/bin/rpc3filter.so ${BUILD}/samples/rpc3/sample.rsp --csv ${WORK}/rpc3.csv)
  set(make_json ${host} diagram ${BUILD}/bin/passblocks.so ${BUILD}/samples/pass.diagram --json ${WORK}/diagram.json)
else()
  # The 64-bit host cannot load the 32-bit filter: the sample's CSV is what
  # its import writes.
  set(make_csv ${CMAKE_COMMAND} -E copy ${BUILD}/samples/rpc3/sample.csv ${WORK}/rpc3.csv)
  set(make_json ${host} diagram ${BUILD}/bin/sigblocks.so ${BUILD}/samples/signal.diagram --json ${WORK}/diagram.json)
endif()
foreach(step make_csv make_json)
  execute_process(COMMAND ${${step}} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${${step}}\nexit code ${rc}\n${out}${err}")
  endif()
endforeach()
foreach(input rpc3.csv diagram.json)
  execute_process(COMMAND /usr/bin/python3 ${SOURCE}/scripts/plot ${WORK}/${input} -o ${WORK}/${input}.png
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "scripts/plot ${input}: exit code ${rc}\n${out}${err}")
  endif()
  execute_process(COMMAND /usr/bin/python3 -c
    "import sys, matplotlib.image as m; p = m.imread(sys.argv[1]); c = p.reshape(-1, p.shape[-1]); \
n = len(set(map(tuple, c[::7].tolist()))); print(p.shape, n, 'colours'); sys.exit(0 if p.shape[0] > 100 and n > 3 else 1)"
    ${WORK}/${input}.png RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${input}.png is blank or does not open: ${out}${err}")
  endif()
  message(STATUS "${input}.png: ${out}")
endforeach()
file(REMOVE_RECURSE "${WORK}")
