# Runs the vqshader command over corpus files and checks exit codes, printed logs and the
# compiled SPIR-V (spirv-val). Arguments: -DVQSHADER= -DFIXTURES= -DOUT= -DSPIRV_VAL=
file(REMOVE_RECURSE "${OUT}")

function(run expected_code)
  execute_process(COMMAND "${VQSHADER}" ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL expected_code)
    message(FATAL_ERROR "vqshader ${ARGN}: exit ${code}, expected ${expected_code}\n${out}\n${err}")
  endif()
  set(last_out "${out}" PARENT_SCOPE)
  set(last_err "${err}" PARENT_SCOPE)
endfunction()

function(expect_text text)
  string(FIND "${last_out}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected in the output:\n${text}\n--- output:\n${last_out}")
  endif()
endfunction()

function(expect_valid_spirv file)
  execute_process(COMMAND "${SPIRV_VAL}" --target-env vulkan1.0 "${file}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "spirv-val rejects ${file}:\n${out}")
  endif()
endfunction()

run(0 --help)
string(FIND "${last_out}" "usage: vqshader" at)
if(at EQUAL -1)
  message(FATAL_ERROR "--help prints no usage")
endif()
run(2 --no-such-option "${FIXTURES}/corpus/lit.xml")
string(FIND "${last_err}" "usage: vqshader" at)
if(at EQUAL -1)
  message(FATAL_ERROR "an unknown option prints no usage")
endif()
run(2 --targets NOPE "${FIXTURES}/corpus/lit.xml")
run(2 --levels SPIRV_DEFAULT,NOPE "${FIXTURES}/corpus/lit.xml")
run(2 --define NOEQUALS "${FIXTURES}/corpus/lit.xml")
run(2)

# Success: the exact log, the text and compiled files, and valid SPIR-V.
run(0 --compile --out "${OUT}" "${FIXTURES}/corpus/lit.xml")
set(expected "Translating Shader XML '${FIXTURES}/corpus/lit.xml'...
  Translating pixel shader for target 'SPIRV'...
    Compiling for level 'SPIRV_DEFAULT'...
  Translating vertex shader for target 'SPIRV'...
    Compiling for level 'SPIRV_DEFAULT'...

Translation SUCCEEDED

")
if(NOT last_out STREQUAL expected)
  message(FATAL_ERROR "log differs:\n${last_out}\n--- expected:\n${expected}")
endif()
foreach(stage vertex pixel)
  foreach(file "${OUT}/lit.${stage}" "${OUT}/SPIRV/bin/lit_DEFAULT.${stage}")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "not written: ${file}")
    endif()
  endforeach()
  expect_valid_spirv("${OUT}/SPIRV/bin/lit_DEFAULT.${stage}")
endforeach()

# Failure of one file: the reader's message, FAILED, exit 1; the next file still runs.
run(1 --targets GLSL31 "${FIXTURES}/missing_source.xml" "${FIXTURES}/corpus/lit.xml")
expect_text("Failed to read the Shader XML:\nError: failed to open or read shader source file")
expect_text("\nTranslation FAILED\n")
expect_text("Translating vertex shader for target 'GLSL31'...\n\nTranslation SUCCEEDED\n")

# A file the XML reader refuses fails with the reader's reason; it is not skipped.
run(1 --targets GLSL31 "${FIXTURES}/broken/truncated_node.xml")
expect_text("Failed to read the Shader XML:\nError: DataManager: File '${FIXTURES}/broken/truncated_node.xml' ends unexpectedly.")
expect_text("\nTranslation FAILED\n")
string(FIND "${last_out}" "SKIPPED" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "a broken file is reported as skipped:\n${last_out}")
endif()

# Several targets into one folder: each target writes below its own folder, none overwrites another.
set(targets ESSL20 ESSL30 GLSL31 HLSL11 HLSL12 PSSL SPIRV)
run(0 --targets ALL --out "${OUT}/all" "${FIXTURES}/corpus/lit.xml")
file(GLOB_RECURSE written RELATIVE "${OUT}/all" "${OUT}/all/*")
list(LENGTH written count)
if(NOT count EQUAL 14)
  message(FATAL_ERROR "7 targets of 2 stages wrote ${count} files: ${written}")
endif()
foreach(target ${targets})
  foreach(stage vertex pixel)
    if(NOT EXISTS "${OUT}/all/${target}/lit.${stage}")
      message(FATAL_ERROR "not written: ${OUT}/all/${target}/lit.${stage}")
    endif()
  endforeach()
endforeach()
file(READ "${OUT}/all/ESSL20/lit.pixel" essl20)
file(READ "${OUT}/all/HLSL11/lit.pixel" hlsl11)
if(essl20 STREQUAL hlsl11)
  message(FATAL_ERROR "ESSL20 and HLSL11 wrote the same text")
endif()

# Compiling with targets that have no compiler: SPIR-V is still compiled and written, the texts of
# the others too, and the run names those it could not compile.
run(1 --targets HLSL12,PSSL,SPIRV --compile --out "${OUT}/mixed" "${FIXTURES}/corpus/lit.xml")
expect_text("Not compiled (vqshader has no compiler for them): HLSL12, PSSL. Their texts were written.\n")
expect_text("Error: target 'HLSL12' does not have a compiler set up.")
expect_text("  Translating vertex shader for target 'SPIRV'...\n    Compiling for level 'SPIRV_DEFAULT'...\n\nTranslation SUCCEEDED\n")
foreach(stage vertex pixel)
  foreach(file "${OUT}/mixed/HLSL12/lit.${stage}" "${OUT}/mixed/PSSL/lit.${stage}" "${OUT}/mixed/SPIRV/lit.${stage}")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "not written: ${file}")
    endif()
  endforeach()
  expect_valid_spirv("${OUT}/mixed/SPIRV/bin/lit_DEFAULT.${stage}")
endforeach()

# A level the compiler does not serve.
run(1 --compile --levels SPIRV_METAL_IOS --out "${OUT}/ios" "${FIXTURES}/corpus/lit.xml")
expect_text("      Error: level 'SPIRV_METAL_IOS' is not supported here.\n")

# Macros only: nothing written, success.
run(0 --list-macros --targets GLSL31 --define EXTRA=3 --out "${OUT}/macros" "${FIXTURES}/corpus/lit.xml")
expect_text("EXTRA")
file(GLOB written "${OUT}/macros/*")
if(written)
  message(FATAL_ERROR "list-macros wrote files: ${written}")
endif()

# An output folder that cannot be made.
run(1 --targets GLSL31 --out "/proc/vqshader_no_folder" "${FIXTURES}/corpus/lit.xml")
expect_text("Error: could not open output file '/proc/vqshader_no_folder/lit.pixel'.")
file(REMOVE_RECURSE "${OUT}")
