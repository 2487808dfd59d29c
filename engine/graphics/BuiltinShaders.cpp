// The built-in shaders (default, distance field, flat colour): their Shader XML descriptions and the code tables per target and
// level, all built by vqshader from shaders/<name>.xml and its sources at build time; HLSL and
// PSSL have no entries (no compiler here).
#include <stdio.h>
#include <string.h>

#include "graphics/Shaders.h"
#include "shadertool/driver/ShaderCodeSet.h"
#include "shadertool/driver/ShaderTargets.h"

#include "internal_default_essl20_frag.h"
#include "internal_default_essl20_vert.h"
#include "internal_default_essl30_frag.h"
#include "internal_default_essl30_vert.h"
#include "internal_default_spirv_pixel.h"
#include "internal_default_glsl31_frag.h"
#include "internal_default_glsl31_vert.h"
#include "internal_default_spirv_vertex.h"
#include "internal_default_xml.h"
#include "internal_distance_field_essl20_frag.h"
#include "internal_distance_field_essl20_vert.h"
#include "internal_distance_field_essl30_frag.h"
#include "internal_distance_field_essl30_vert.h"
#include "internal_distance_field_spirv_pixel.h"
#include "internal_distance_field_glsl31_frag.h"
#include "internal_distance_field_glsl31_vert.h"
#include "internal_distance_field_spirv_vertex.h"
#include "internal_distance_field_xml.h"
#include "internal_flat_essl20_frag.h"
#include "internal_flat_essl20_vert.h"
#include "internal_flat_essl30_frag.h"
#include "internal_flat_essl30_vert.h"
#include "internal_flat_glsl31_frag.h"
#include "internal_flat_glsl31_vert.h"
#include "internal_flat_spirv_pixel.h"
#include "internal_flat_spirv_vertex.h"
#include "internal_flat_xml.h"

namespace {

// One stage's binary code for a (target, level) pair.
struct BinaryCode {
    uint32_t target;
    uint32_t level;
    // In bytes, as passed to AppendCodeBytes.
    uint32_t size;
    // Points at a built-in array and is not owned.
    const void* code;
};

// Both pointers null end a table. One null alone is allowed and means that the entry lacks that
// stage.
struct BinaryPair {
    const BinaryCode* vertex;
    const BinaryCode* pixel;
};

// Each text starts with a "TARGET,LEVEL," line that VQI_ExtractShaderCode reads, so the table
// itself holds no target or level. Both pointers null end the table.
struct TextPair {
    const char* vertex;
    const char* pixel;
};

// sizeof has to see the generated array itself, not a pointer to it, to give the byte count.
const BinaryCode kDefaultVertexSpirv = {ShaderTool::TARGET_SPIRV, ShaderTool::LEVEL_SPIRV_DEFAULT,
                                        sizeof internal_default_spirv_vertex, internal_default_spirv_vertex};
const BinaryCode kDefaultPixelSpirv = {ShaderTool::TARGET_SPIRV, ShaderTool::LEVEL_SPIRV_DEFAULT,
                                       sizeof internal_default_spirv_pixel, internal_default_spirv_pixel};
const BinaryCode kFieldVertexSpirv = {ShaderTool::TARGET_SPIRV, ShaderTool::LEVEL_SPIRV_DEFAULT,
                                      sizeof internal_distance_field_spirv_vertex,
                                      internal_distance_field_spirv_vertex};
const BinaryCode kFieldPixelSpirv = {ShaderTool::TARGET_SPIRV, ShaderTool::LEVEL_SPIRV_DEFAULT,
                                     sizeof internal_distance_field_spirv_pixel, internal_distance_field_spirv_pixel};

const BinaryCode kFlatVertexSpirv = {ShaderTool::TARGET_SPIRV, ShaderTool::LEVEL_SPIRV_DEFAULT,
                                     sizeof internal_flat_spirv_vertex, internal_flat_spirv_vertex};
const BinaryCode kFlatPixelSpirv = {ShaderTool::TARGET_SPIRV, ShaderTool::LEVEL_SPIRV_DEFAULT,
                                    sizeof internal_flat_spirv_pixel, internal_flat_spirv_pixel};

// The closing null pair stops the search loop and must stay last. SPIR-V is the only target
// listed, so any other binary target finds nothing and no shader is made.
const BinaryPair kDefaultBinary[] = {{&kDefaultVertexSpirv, &kDefaultPixelSpirv}, {nullptr, nullptr}};
const BinaryPair kFieldBinary[] = {{&kFieldVertexSpirv, &kFieldPixelSpirv}, {nullptr, nullptr}};
const BinaryPair kFlatBinary[] = {{&kFlatVertexSpirv, &kFlatPixelSpirv}, {nullptr, nullptr}};

// A text is chosen by the target and level in its first line, so the order of the entries matters
// only if two name the same pair; then the first one wins.
const TextPair kDefaultText[] = {{internal_default_essl20_vert, internal_default_essl20_frag},
                                 {internal_default_essl30_vert, internal_default_essl30_frag},
                                 {internal_default_glsl31_vert, internal_default_glsl31_frag},
                                 {nullptr, nullptr}};
const TextPair kFieldText[] = {{internal_distance_field_essl20_vert, internal_distance_field_essl20_frag},
                               {internal_distance_field_essl30_vert, internal_distance_field_essl30_frag},
                               {internal_distance_field_glsl31_vert, internal_distance_field_glsl31_frag},
                               {nullptr, nullptr}};
const TextPair kFlatText[] = {{internal_flat_essl20_vert, internal_flat_essl20_frag},
                              {internal_flat_essl30_vert, internal_flat_essl30_frag},
                              {internal_flat_glsl31_vert, internal_flat_glsl31_frag},
                              {nullptr, nullptr}};

// Copies the field of a "TARGET,LEVEL,\n" first line that ends at `stop`; false when it does not
// fit a 512-byte field.
bool Field(const char* begin, const char* end, char (&out)[512]) {
    size_t length = (size_t)(end - begin);
    // Equality is refused too, because the closing zero needs a byte: 511 characters are the most
    // that fit.
    if (length >= sizeof out) return false;
    memcpy(out, begin, length);
    out[length] = 0;
    return true;
}

}  // namespace

// The target and level named by a text entry's first line, and its code (from the first line
// break on); null when the line is malformed.
const char* VQI_ExtractShaderCode(const char* text, uint32_t* target, uint32_t* level) {
    // Lets the caller pass the empty half of a pair without testing it first.
    if (!text) return nullptr;
    const char* first = strchr(text, ',');
    const char* second = first ? strchr(first + 1, ',') : nullptr;
    const char* line_break = strchr(text, '\n');
    // Both commas must come before the first line break. Otherwise commas from the shader source
    // itself would be taken for the end of the header fields.
    if (!first || !second || !line_break || second > line_break) return nullptr;
    char target_name[512], level_name[512];
    // For "A,B," the fields are "A" and "B". The outputs are written only after both fit, so a
    // failed call leaves target and level unchanged. A level named NONE becomes 0 without going
    // through LevelsFromString.
    if (!Field(text, first, target_name) || !Field(first + 1, second, level_name)) return nullptr;
    *target = ShaderTool::TargetsFromString(target_name);
    *level = strcmp(level_name, "NONE") == 0 ? 0 : ShaderTool::LevelsFromString(level_name);
    // Points into the given text just past the line break, so the header line is not part of the
    // code. Nothing is copied, and the text must outlive the result.
    return line_break + 1;
}

// Picks the vertex and pixel code of a built-in shader for a (target, level) pair.
static bool VQI_SelectBuiltinShaderCode(uint32_t target, uint32_t level, const BinaryPair* binary, const TextPair* text,
                                        ShaderTool::ShaderCodeSet* code) {
    using namespace ShaderTool;
    // Binary targets compare the numbers stored in the table; the others have to parse the header
    // line of each text.
    if (IsBinaryTarget(target)) {
        const BinaryCode* vertex = nullptr;
        const BinaryCode* pixel = nullptr;
        // The loop ends at the pair with both pointers null. The stages are searched separately,
        // so vertex and pixel code may come from different entries, each from its first match.
        for (const BinaryPair* p = binary; p->vertex || p->pixel; p++) {
            if (!vertex && p->vertex && p->vertex->target == target && p->vertex->level == level) vertex = p->vertex;
            if (!pixel && p->pixel && p->pixel->target == target && p->pixel->level == level) pixel = p->pixel;
        }
        // Checked before anything is appended, so a failed search leaves the code set as it was.
        if (!vertex || !pixel) return false;
        AppendCodeBytes(&code->code[STAGE_VERTEX], vertex->code, (int32_t)vertex->size);
        AppendCodeBytes(&code->code[STAGE_PIXEL], pixel->code, (int32_t)pixel->size);
    } else {
        const char* vertex = nullptr;
        const char* pixel = nullptr;
        for (const TextPair* p = text; p->vertex || p->pixel; p++) {
            // Both stages share t and l. A failed extraction leaves earlier values in them, which
            // is why v and f are tested before the comparison.
            uint32_t t = 0, l = 0;
            const char* v = VQI_ExtractShaderCode(p->vertex, &t, &l);
            if (!vertex && v && t == target && l == level) vertex = v;
            const char* f = VQI_ExtractShaderCode(p->pixel, &t, &l);
            if (!pixel && f && t == target && l == level) pixel = f;
        }
        if (!vertex || !pixel) return false;
        AppendString(&code->code[STAGE_VERTEX], vertex);
        AppendString(&code->code[STAGE_PIXEL], pixel);
    }
    // The stage bits are set once both codes are in place, so they do not announce a stage that
    // was not appended.
    code->stages |= (1u << STAGE_VERTEX) | (1u << STAGE_PIXEL);
    return true;
}

// Common path of the three functions below, which differ in name, XML and tables. Selects the code
// for the target and level, builds the shader from the XML with it, and returns null when the
// tables have no match.
static vq_shader_t* CreateBuiltin(const char* name, const char* xml, const BinaryPair* binary, const TextPair* text,
                                  uint32_t target, uint32_t level) {
    ShaderTool::ShaderCodeSet code;
    if (!VQI_SelectBuiltinShaderCode(target, level, binary, text, &code)) return nullptr;
    vq_shader_t* shader = VQG_CreateShaderFromXmlText(name, xml, code);
    // The set is freed whether or not the shader was made, since it was filled only for this call.
    code.Free();
    return shader;
}

vq_shader_t* CreateInternalDefaultShader(uint32_t target, uint32_t level) {
    return CreateBuiltin("internal_default", internal_default_xml, kDefaultBinary, kDefaultText, target, level);
}

// Same selection as the default shader, over the distance field tables; null if the pair of target
// and level is not listed.
vq_shader_t* CreateInternalDistanceFieldShader(uint32_t target, uint32_t level) {
    return CreateBuiltin("internal_distance_field", internal_distance_field_xml, kFieldBinary, kFieldText, target,
                         level);
}

// Same selection again over the flat colour tables. A new target has to be added to all three sets
// of tables, or this shader will be missing where the others exist.
vq_shader_t* CreateInternalFlatShader(uint32_t target, uint32_t level) {
    return CreateBuiltin("internal_flat", internal_flat_xml, kFlatBinary, kFlatText, target, level);
}
