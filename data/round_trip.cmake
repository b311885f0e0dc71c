# A compiled skin printed back as source compiles to a skin that prints the same: nothing of the
# skin is lost on the way. Run with -DSKINC=... -DSKIN=... -DWORK=... (a scratch folder).
get_filename_component(stem ${SKIN} NAME_WE)
get_filename_component(folder ${SKIN} DIRECTORY)
execute_process(COMMAND ${SKINC} --dump ${SKIN} OUTPUT_VARIABLE first RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "skinc --dump ${SKIN} failed")
endif()
# The source goes beside a copy of the skin's pictures, where skinc checks them; never into the
# run folder itself, which other tests copy and install while this one runs.
set(pictures ${WORK}/${stem}-pictures)
file(REMOVE_RECURSE ${pictures})
file(COPY ${folder}/ DESTINATION ${pictures})
set(source ${pictures}/${stem}.round_trip.xml)
file(WRITE ${source} "${first}")
execute_process(COMMAND ${SKINC} ${source} -o ${WORK}/${stem}.skin RESULT_VARIABLE rc ERROR_VARIABLE errors)
file(REMOVE_RECURSE ${pictures})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the dump of ${SKIN} does not compile:\n${errors}")
endif()
execute_process(COMMAND ${SKINC} --dump ${WORK}/${stem}.skin OUTPUT_VARIABLE second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "the skin compiled from the dump of ${SKIN} differs from it")
endif()
