# Writes the manual page ryxtext(1) with the built tool: cmake -DTOOL=... -DOUT=... -P
execute_process(COMMAND ${TOOL} --man OUTPUT_FILE ${OUT}.new RESULT_VARIABLE rc)
if(rc)
  file(REMOVE ${OUT}.new)
  message(FATAL_ERROR "${TOOL} --man failed (${rc})")
endif()
file(RENAME ${OUT}.new ${OUT})
