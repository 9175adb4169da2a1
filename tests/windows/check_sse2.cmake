# SPDX-License-Identifier: BSD-2-Clause
# Checks that PELLUX.DLL's header searches compare 16 bytes a step with SSE2
# (pcmpeqb and pmovmskb, the block test and its mask) and that nothing
# needs more than SSE2 of the processor: no AVX register anywhere, and none
# of the instructions of SSE3, SSSE3, SSE4.1, SSE4.2, POPCNT, LZCNT, BMI1 or
# BMI2 (movdqa, pextrw, pinsrw and the rest of SSE2 are fine).
#
# tzcnt is not on the list: its encoding is rep bsf, which processors
# without BMI1 run as bsf, and GCC writes it for the trailing zeros of a
# value it knows is not 0, where both give the same count. lzcnt's encoding
# is rep bsr, which counts from the other end on those processors, so GCC
# writes it only when told the processor has it.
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
if(code MATCHES "%[yz]mm|%k[0-7]")
  message(FATAL_ERROR "${DLL} uses AVX registers, beyond its SSE2 baseline")
endif()
# VEX-encoded instructions on SSE registers need AVX too (vpcmpeqb %xmm...).
string(REGEX MATCHALL "\tv[a-z0-9]+ [^\n]*%xmm[^\n]*" vex "${code}")
if(vex)
  list(REMOVE_DUPLICATES vex)
  list(JOIN vex "\n" listing)
  message(FATAL_ERROR "${DLL} uses VEX-encoded (AVX) instructions:\n${listing}")
endif()

set(beyond_sse2
  # SSE3
  addsubpd addsubps haddpd haddps hsubpd hsubps lddqu movddup movshdup movsldup fisttp
  # SSSE3
  pshufb phaddw phaddd phaddsw phsubw phsubd phsubsw pmaddubsw pmulhrsw psignb psignw psignd
  pabsb pabsw pabsd palignr
  # SSE4.1
  blendpd blendps blendvpd blendvps pblendvb pblendw dppd dpps extractps insertps movntdqa mpsadbw
  packusdw pcmpeqq pextrb pextrd pextrq pinsrb pinsrd pinsrq phminposuw pmaxsb pmaxsd pmaxud pmaxuw
  pminsb pminsd pminud pminuw pmovsxbw pmovsxbd pmovsxbq pmovsxwd pmovsxwq pmovsxdq pmovzxbw
  pmovzxbd pmovzxbq pmovzxwd pmovzxwq pmovzxdq pmuldq pmulld ptest roundpd roundps roundsd roundss
  # SSE4.2
  pcmpestri pcmpestrm pcmpistri pcmpistrm pcmpgtq crc32
  # POPCNT, LZCNT, MOVBE, BMI1, BMI2
  popcnt lzcnt movbe andn bextr blsi blsmsk blsr bzhi mulx pdep pext rorx sarx shlx shrx)
list(JOIN beyond_sse2 "|" alternatives)
# An integer instruction may carry its operand size (popcntl, crc32b).
string(REGEX MATCHALL "\t(${alternatives})[bwlq]? [^\n]*" found "${code}")
if(found)
  list(REMOVE_DUPLICATES found)
  list(JOIN found "\n" listing)
  message(FATAL_ERROR "${DLL} uses instructions beyond its SSE2 baseline:\n${listing}")
endif()
