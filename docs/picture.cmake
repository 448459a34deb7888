# One picture: PROGRAM reads DIALOGUE, and plot_run draws its transcript into PICTURE (making
# the run again with the program beside it, for the exact values).
# The programs talk UTF-8 under C.UTF-8 whatever the builder's locale.
set(ENV{LANG} C.UTF-8)
unset(ENV{LC_ALL})
unset(ENV{LC_CTYPE})
execute_process(
  COMMAND ${PROGRAM}
  COMMAND ${PLOT_RUN} -o ${PICTURE}
  INPUT_FILE ${DIALOGUE}
  RESULTS_VARIABLE statuses
  ERROR_VARIABLE messages)
list(GET statuses 1 plot_status)
if(NOT plot_status EQUAL 0)
  message(FATAL_ERROR "plot_run could not draw ${PICTURE} (status ${plot_status}): ${messages}")
endif()
message(STATUS "${PICTURE}: ${messages}")
