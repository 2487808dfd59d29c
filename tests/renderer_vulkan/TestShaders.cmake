# Test shaders: GLSL compiled at build time by glslangValidator, each result checked by
# spirv-val, then embedded into TestShaders.h (one array per variant) for the renderer tests and
# benchmarks. vq_renderer_test_shaders(<target>) adds the header to a target.
find_program(VQ_GLSLANG glslangValidator REQUIRED)
find_program(VQ_SPIRV_VAL spirv-val REQUIRED)

set(VQ_TEST_SHADER_DIR ${CMAKE_SOURCE_DIR}/tests/renderer_vulkan/shaders)
set(VQ_TEST_SHADER_OUT ${CMAKE_BINARY_DIR}/tests/renderer_vulkan/shaders)
# name | source | extra glslangValidator arguments
set(VQ_TEST_SHADERS
  "kQuadVertex7|quad.vert|-DVERTEX_CONSTANTS_BINDING=7"
  "kQuadVertex6|quad.vert|-DVERTEX_CONSTANTS_BINDING=6"
  "kColorPixel|color.frag|"
  "kTexturedPixel|textured.frag|"
  "kTintedPixel|tinted.frag|"
  "kSlot0Pixel|slot0.frag|"
  "kThreeOutputsPixel|three_outputs.frag|"
  "kShadowPixel|shadow.frag|"
  "kInstancedVertex7|instanced.vert|-DVERTEX_CONSTANTS_BINDING=7 -DINSTANCES=256")

set(names "")
set(files "")
foreach(entry IN LISTS VQ_TEST_SHADERS)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 source)
  list(LENGTH parts part_count)
  set(extra "")
  if(part_count GREATER 2)
    list(GET parts 2 extra)
    separate_arguments(extra UNIX_COMMAND "${extra}")
  endif()
  set(spv ${VQ_TEST_SHADER_OUT}/${name}.spv)
  add_custom_command(OUTPUT ${spv}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VQ_TEST_SHADER_OUT}
    COMMAND ${VQ_GLSLANG} -V --target-env vulkan1.0 ${extra} -o ${spv} ${VQ_TEST_SHADER_DIR}/${source}
    COMMAND ${VQ_SPIRV_VAL} --target-env vulkan1.0 ${spv}
    DEPENDS ${VQ_TEST_SHADER_DIR}/${source}
    COMMENT "Compiling test shader ${name}"
    VERBATIM)
  list(APPEND names ${name})
  list(APPEND files ${spv})
endforeach()
string(REPLACE ";" "\\;" names_arg "${names}")
string(REPLACE ";" "\\;" files_arg "${files}")
add_custom_command(OUTPUT ${VQ_TEST_SHADER_OUT}/TestShaders.h
  COMMAND ${CMAKE_COMMAND} -DNAMES=${names_arg} -DFILES=${files_arg} -DOUTPUT=${VQ_TEST_SHADER_OUT}/TestShaders.h
          -P ${CMAKE_SOURCE_DIR}/tests/renderer_vulkan/EmbedSpirv.cmake
  DEPENDS ${files} ${CMAKE_SOURCE_DIR}/tests/renderer_vulkan/EmbedSpirv.cmake
  COMMENT "Embedding test shaders"
  VERBATIM)
add_custom_target(vq_renderer_test_shaders DEPENDS ${VQ_TEST_SHADER_OUT}/TestShaders.h)

function(vq_renderer_test_shaders target)
  if(TARGET ${target})
    add_dependencies(${target} vq_renderer_test_shaders)
    target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/tests/renderer_vulkan/shaders)
  endif()
endfunction()
