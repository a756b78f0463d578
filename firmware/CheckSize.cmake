# Fails the build when the program in ELF takes more than LIMIT bytes of flash
# (.text and .data, whose initial values live in flash too). On failure the ELF is
# removed, so that no oversized loader is left to be flashed.
execute_process(COMMAND ${AVR_SIZE} -A ${ELF} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "avr-size could not read ${ELF}")
endif()
set(used 0)
foreach(section text data)
  if(table MATCHES "\n\\.${section}[ \t]+([0-9]+)")
    math(EXPR used "${used} + ${CMAKE_MATCH_1}")
  endif()
endforeach()
if(used GREATER LIMIT)
  file(REMOVE ${ELF})
  message(FATAL_ERROR "The boot loader takes ${used} bytes of flash, more than its ${LIMIT}-byte section")
endif()
message(STATUS "Boot loader ${ELF}: ${used} of ${LIMIT} bytes")
file(WRITE ${STAMP} "${used}\n")
