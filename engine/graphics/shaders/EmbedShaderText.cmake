# cmake -DINPUT=<file> -DOUTPUT=<header> -DNAME=<variable> -DPREFIX=<first line> -P EmbedShaderText.cmake
# Writes the shader text as a C string whose first line is PREFIX ("ESSL30,NONE,").
file(READ "${INPUT}" text)
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.\nstatic const char ${NAME}[] = R\"VQSHADER(${PREFIX}\n${text})VQSHADER\";\n")
