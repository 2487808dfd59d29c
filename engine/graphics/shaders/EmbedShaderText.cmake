# cmake -DINPUT=<file> -DOUTPUT=<header> -DNAME=<variable> [-DPREFIX=<first line>] [-DVERSION=<line>
#       -DCHECK=<file>] -P EmbedShaderText.cmake
# Writes the text as a C string. With PREFIX its first line is PREFIX ("ESSL30,NONE,"); with
# VERSION that line comes before the text, and CHECK receives the versioned text for the
# compiler check.
file(READ "${INPUT}" text)
if(DEFINED VERSION AND NOT VERSION STREQUAL "")
  set(text "${VERSION}\n${text}")
endif()
if(DEFINED CHECK AND NOT CHECK STREQUAL "")
  file(WRITE "${CHECK}" "${text}")
endif()
if(DEFINED PREFIX AND NOT PREFIX STREQUAL "")
  set(text "${PREFIX}\n${text}")
endif()
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.\nstatic const char ${NAME}[] = R\"VQSHADER(${text})VQSHADER\";\n")
