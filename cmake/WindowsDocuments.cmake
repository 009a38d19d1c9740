# The documents of the Windows download, made from their sources:
#   cmake -DINPUT=in -DOUTPUT=out -DFORM=text -P WindowsDocuments.cmake
#     a plain text with CR LF line ends, as Windows' own programs write text;
#   cmake -DINPUT=glimrax.1 -DOUTPUT=out -DFORM=manual -P WindowsDocuments.cmake
#     the manual page with its register windows set to 1, so that its Windows
#     parts stand in place of those of POSIX systems.
cmake_minimum_required(VERSION 3.25)
file(READ "${INPUT}" text)
if(FORM STREQUAL "text")
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
elseif(FORM STREQUAL "manual")
  string(REGEX MATCHALL "\n\\.nr windows 0\n" settings "${text}")
  list(LENGTH settings count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${INPUT} sets its register windows ${count} times, not once")
  endif()
  string(REPLACE "\n.nr windows 0\n" "\n.nr windows 1\n" text "${text}")
else()
  message(FATAL_ERROR "FORM is text or manual, not '${FORM}'")
endif()
file(WRITE "${OUTPUT}" "${text}")
