# cmake -DIN=<file> -DOUT=<file> -P WindowsText.cmake, or -DRUN=<command;args> for what
# the command prints: a text file with CR LF line ends, which every Windows editor shows
# as lines.
if(DEFINED RUN)
  set(ENV{WINEDEBUG} -all)
  execute_process(COMMAND ${RUN} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${RUN} failed: ${status}")
  endif()
else()
  file(READ ${IN} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
