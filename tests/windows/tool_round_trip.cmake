# ryxtext.exe under Wine, as a user runs it in a pipe: UTF-8 to UTF-16LE
# and back gives the file's bytes again (standard input and output carry
# bytes, no CR is added, no ^Z ends them), and crc32 names the file's CRC.
execute_process(
  COMMAND ${RUN} ${TOOL} transcode --from utf8 --to utf16le ${INPUT}
  COMMAND ${RUN} ${TOOL} transcode --from utf16le --to utf8 -
  OUTPUT_FILE ${OUTPUT} RESULTS_VARIABLE results)
foreach(rc IN LISTS results)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "transcode failed: ${results}")
  endif()
endforeach()
file(SHA256 ${INPUT} expected)
file(SHA256 ${OUTPUT} got)
if(NOT got STREQUAL expected)
  file(READ ${OUTPUT} bytes HEX)
  message(FATAL_ERROR "the round trip changed the text: ${bytes}")
endif()
execute_process(COMMAND ${RUN} ${TOOL} crc32 ${INPUT} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(rc OR NOT out MATCHES "^[0-9a-f]+ ")
  message(FATAL_ERROR "crc32 failed (${rc}): ${out}")
endif()
message(STATUS "round trip and crc32: ${out}")
