# Checks that PELLUX.DLL's header searches compare 16 bytes a step with SSE2
# (pcmpeqb and pmovmskb, the block test and its mask) and that nothing
# needs more than SSE2 of the processor (no AVX register anywhere).
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${DLL} OUTPUT_VARIABLE code RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump could not disassemble ${DLL}")
endif()
foreach(instruction pcmpeqb pmovmskb)
  string(REGEX MATCHALL "\t${instruction} [^\n]*%xmm" uses "${code}")
  list(LENGTH uses count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no ${instruction} on an SSE register in ${DLL}: the searches run byte by byte")
  endif()
  message(STATUS "${instruction}: ${count}")
endforeach()
if(code MATCHES "%ymm")
  message(FATAL_ERROR "${DLL} uses AVX registers, beyond its SSE2 baseline")
endif()
