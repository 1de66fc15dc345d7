# cmake -DIN=file -DOUT=file.gz -P doc-file.cmake
# Compresses a documentation file as Debian wants it: gzip -9 without name
# or time in the header, so that the bytes depend on the text alone.
execute_process(COMMAND gzip -9n -c INPUT_FILE ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "gzip failed on ${IN}: ${status}")
endif()
