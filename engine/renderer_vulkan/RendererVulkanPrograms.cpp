// Shader programs, pipelines and render state of the Vulkan renderer: each program owns a
// pipeline set (modules, layout, a base pipeline and pipelines derived from it per state word),
// samplers are cached by their packed key, and sampler and texture descriptor sets are cached
// per frame by what they hold.
#include "renderer_vulkan/RendererImplementationVulkan.h"

#include "renderer_vulkan/RendererVulkanErrors.h"
#include "renderer_vulkan/RendererVulkanShaderCode.h"

#include <string.h>

namespace {

// Fields of the pipeline state word.
const uint64_t kSetIndexMask = 0xFFFFull;
// The word holds the pipeline set's index in bits 0 to 15, the 30-bit pass key in 16 to 45, blend
// in 46 to 49, compare in 50 to 52, cull in 53 and 54, and single flags from 55 up. Fields must
// not overlap: FindPipeline uses the whole word as its cache key.
const uint32_t kPassKeyShift = 16;
const uint64_t kPassKeyMask = 0x3FFFFFFFull << kPassKeyShift;
const uint32_t kBlendShift = 46;
const uint32_t kCompareShift = 50;
const uint32_t kCullShift = 53;
const uint64_t kColorWriteBit = 1ull << 55;
const uint64_t kDepthTestBit = 1ull << 56;
const uint64_t kDepthWriteBit = 1ull << 57;
const uint64_t kTriangleListBit = 1ull << 58;

// Clears the field, then writes the value cut to the mask, so an oversized value cannot spill into
// its neighbours: 9 in a 3-bit field is stored as 1.
uint64_t SetField(uint64_t word, uint32_t shift, uint64_t mask, uint64_t value) {
    return (word & ~(mask << shift)) | ((value & mask) << shift);
}

// Format codes of a render-pass key without its load and store operations: passes with equal
// codes are compatible, so one pipeline serves them all.
uint32_t PassFormats(uint32_t key) { return key & (7u | 7u << 6 | 7u << 12 | 7u << 18 | 7u << 24); }

// The key has a 6-bit field per attachment with the format code in its low 3 bits, and a code of 0
// means no attachment. Key 0x41 has code 1 in fields 0 and 1 and gives 2. The fifth field, at bit
// 24, is not a colour and is left out.
uint32_t PassColorCount(uint32_t key) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < 4; i++) count += ((key >> (6 * i)) & 7u) != 0;
    return count;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Render state
// ---------------------------------------------------------------------------------------------

void RendererImplementationVulkan::SetBlendMode(int32_t mode) {
    // REPLACE blends nothing: it shares NULL's value.
    uint64_t value = mode == VQ_BLEND_REPLACE || mode < 0 || mode > VQ_BLEND_MIX_ADD ? 0 : static_cast<uint64_t>(mode);
    // The setters only edit the word. No Vulkan object is made until FindPipeline is asked for the
    // finished combination.
    pipeline_state_word_ = SetField(pipeline_state_word_, kBlendShift, 0xF, value);
}

// FindPipeline casts these three bits straight to VkCompareOp, so the numbers passed here must
// follow Vulkan's order, where 3 is less-or-equal.
void RendererImplementationVulkan::SetDepthCompareFunction(int32_t function) {
    pipeline_state_word_ = SetField(pipeline_state_word_, kCompareShift, 7, static_cast<uint64_t>(function));
}

// FindPipeline reads 0 as no culling, 1 as front faces, and both 2 and 3 as back faces.
void RendererImplementationVulkan::SetCullMode(int32_t mode) {
    pipeline_state_word_ = SetField(pipeline_state_word_, kCullShift, 3, static_cast<uint64_t>(mode));
}

void RendererImplementationVulkan::SetColorWriteEnable(bool enable) {
    pipeline_state_word_ = enable ? pipeline_state_word_ | kColorWriteBit : pipeline_state_word_ & ~kColorWriteBit;
}

void RendererImplementationVulkan::SetDepthTestEnable(bool enable) {
    pipeline_state_word_ = enable ? pipeline_state_word_ | kDepthTestBit : pipeline_state_word_ & ~kDepthTestBit;
}

void RendererImplementationVulkan::SetDepthWriteEnable(bool enable) {
    pipeline_state_word_ = enable ? pipeline_state_word_ | kDepthWriteBit : pipeline_state_word_ & ~kDepthWriteBit;
}

// With no shader, or one without a program, the index field becomes 0. That is also a valid set
// index, so the word alone does not tell whether a program is set. Only 16 bits are kept, which
// limits the sets that can be told apart to 65,536.
void RendererImplementationVulkan::SetShaderProgram(vq_shader_t* shader) {
    current_shader_ = shader;
    const vq_vk_program_t* program = shader ? static_cast<const vq_vk_program_t*>(shader->program) : nullptr;
    uint64_t index = program ? program->set_index : 0;
    pipeline_state_word_ = (pipeline_state_word_ & ~kSetIndexMask) | (index & kSetIndexMask);
}

// The key is rebuilt on each change because BindTextureSets compares and hashes the key alone,
// never the separate fields. The stage is not checked here; the callers have done it.
void RendererImplementationVulkan::UpdateSamplerKey(uint32_t stage) {
    SamplerState& s = samplers_state_[stage];
    s.key = VQ_Vulkan_SamplerKey(s.address[0], s.address[1], s.address[2], s.mag, s.min, s.mip, s.compare);
}

void RendererImplementationVulkan::SetSamplerFilter(int32_t stage, int32_t min, int32_t mag, int32_t mip,
                                                    bool compare) {
    // A stage outside the eight slots is ignored, which keeps the array access below in range.
    if (stage < 0 || stage > 7) return;
    SamplerState& s = samplers_state_[stage];
    s.min = min;
    s.mag = mag;
    s.mip = mip;
    s.compare = compare;
    UpdateSamplerKey(static_cast<uint32_t>(stage));
}

void RendererImplementationVulkan::SetSamplerAddressMode(int32_t stage, int32_t u, int32_t v, int32_t w) {
    if (stage < 0 || stage > 7) return;
    SamplerState& s = samplers_state_[stage];
    s.address[0] = u;
    s.address[1] = v;
    s.address[2] = w;
    UpdateSamplerKey(static_cast<uint32_t>(stage));
}

// A non-null argument must point to eight entries, as all eight are read. Null unbinds every
// stage. The pointers are only borrowed, so a texture must outlive its binding.
void RendererImplementationVulkan::SetTextures(void* const* textures) {
    for (int i = 0; i < 8; i++) bound_textures_[i] = textures ? static_cast<vq_vk_texture_t*>(textures[i]) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Samplers
// ---------------------------------------------------------------------------------------------

VkSampler RendererImplementationVulkan::GetSampler(uint32_t key) {
    // The key carries the complete sampler state: address modes for U, V and W in bits 0 to 5, two
    // bits each, then mag, min and mip filter in bits 6 to 8, anisotropy in bit 9 and comparison
    // in bit 10. Key 0xC1 means U repeats, V and W clamp, mag and min are linear and mip is
    // nearest.
    auto found = samplers_.find(key);
    if (found != samplers_.end()) return found->second;
    bool anisotropic = (key >> 9 & 1) != 0;
    auto address = [](uint32_t value) {
        return value == 1   ? VK_SAMPLER_ADDRESS_MODE_REPEAT
               : value == 2 ? VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT
                            : VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    };
    VkSamplerCreateInfo info = {VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    // Anisotropy overrides the three filter bits and makes them all linear, even on a device where
    // max_anisotropy_ is 0 and the sampler falls back to plain trilinear filtering.
    info.magFilter = anisotropic || (key >> 6 & 1) ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.minFilter = anisotropic || (key >> 7 & 1) ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.mipmapMode = anisotropic || (key >> 8 & 1) ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = address(key & 3);
    info.addressModeV = address(key >> 2 & 3);
    info.addressModeW = address(key >> 4 & 3);
    info.mipLodBias = 0.0f;
    info.anisotropyEnable = anisotropic && max_anisotropy_ > 0.0f ? VK_TRUE : VK_FALSE;
    info.maxAnisotropy = info.anisotropyEnable ? max_anisotropy_ : 1.0f;
    info.compareEnable = (key >> 10 & 1) ? VK_TRUE : VK_FALSE;
    // Comparison samplers share one fixed test: a sample passes when the reference value is
    // greater than or equal to the stored depth. The key has no room for another operator.
    info.compareOp = info.compareEnable ? VK_COMPARE_OP_GREATER_OR_EQUAL : VK_COMPARE_OP_ALWAYS;
    info.minLod = 0.0f;
    // High enough to leave the mip range unclamped, so the texture view's own levels set the
    // limit.
    info.maxLod = 1000.0f;
    info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    info.unnormalizedCoordinates = VK_FALSE;
    VkSampler sampler = VK_NULL_HANDLE;
    VkResult result = vkd_.vkCreateSampler(device_, &info, nullptr, &sampler);
    // A failure is not stored in the cache, so the next request for the same key tries again.
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_SAMPLER, result);
        return VK_NULL_HANDLE;
    }
    samplers_[key] = sampler;
    stats_.samplers_created++;
    return sampler;
}

// ---------------------------------------------------------------------------------------------
// Programs
// ---------------------------------------------------------------------------------------------

bool RendererImplementationVulkan::CreateShaderModule(const ShaderTool::ShaderCodeSet* code, int32_t stage,
                                                      VkShaderModule* module) {
    // A negative length is treated as empty, so the cast cannot turn it into a huge size.
    const TextBuffer& buffer = code->code[stage];
    size_t size = buffer.length > 0 ? static_cast<size_t>(buffer.length) : 0;
    // Code from packages and mods reaches the driver only once the validator accepts it.
    if (!VQ_Vulkan_CheckShaderCode(buffer.data, size)) {
        VQ_Vulkan_ReportDirect(VQ_VKERR_CREATE_SHADER_MODULE);
        return false;
    }
    // Vulkan wants the code as aligned 32-bit words, which a byte buffer does not promise, hence
    // the copy. It writes `size` bytes into `size / 4` words, so the length has to be a multiple
    // of 4. The driver has no need of the copy once the module is created.
    std::vector<uint32_t> words(size / 4);
    memcpy(words.data(), buffer.data, size);
    VkShaderModuleCreateInfo info = {VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = size;
    info.pCode = words.data();
    VkResult result = vkd_.vkCreateShaderModule(device_, &info, nullptr, module);
    if (result != VK_SUCCESS) {
        *module = VK_NULL_HANDLE;
        VQ_Vulkan_Report(VQ_VKERR_CREATE_SHADER_MODULE, result);
        return false;
    }
    return true;
}

// Starts from the shared pipeline layout and replaces it only when the program samples with
// comparison and immutable_comparison_samplers_ is on. Then set 1 gets a layout of its own with
// those samplers built in, while sets 0 and 2 stay the shared ones. On failure the caller must
// pass the set to DestroyPipelineSet, which frees whatever was made.
bool RendererImplementationVulkan::CreateProgramLayout(PipelineSet& set,
                                                       const ShaderTool::ShaderDescription* description) {
    set.layout = pipeline_layout_;
    set.sampler_layout = VK_NULL_HANDLE;
    set.immutable_mask = 0;
    if (!immutable_comparison_samplers_) return true;
    // Only the first eight textures count, matching the eight stages and the eight bindings of the
    // set.
    uint32_t count = description->textures.Count() < 8 ? description->textures.Count() : 8;
    VkSampler immutable[8] = {};
    for (uint32_t i = 0; i < count; i++) {
        const ShaderTool::TextureEntry& t = description->textures[i];
        if (!t.compare) continue;
        uint32_t key =
            VQ_Vulkan_SamplerKey(t.addressU, t.addressV, t.addressW, t.filterMag, t.filterMin, t.filterMip, true);
        // The sampler comes from the shader's own description, not from SetSamplerFilter or
        // SetSamplerAddressMode, so those calls do not affect an immutable stage. It stays owned
        // by the sampler cache and is not destroyed with the program.
        immutable[i] = GetSampler(key);
        if (immutable[i] == VK_NULL_HANDLE) return false;
        // One bit per binding: comparison textures at 0 and 2 give a mask of 5. BindTextureSets
        // uses it to skip those bindings when it writes the set.
        set.immutable_mask |= 1u << i;
    }
    if (set.immutable_mask == 0) return true;
    // All eight bindings are declared even if the shader uses fewer, because BindTextureSets
    // writes every binding that is not immutable.
    VkDescriptorSetLayoutBinding bindings[8];
    for (uint32_t b = 0; b < 8; b++) {
        bindings[b] = {};
        bindings[b].binding = b;
        bindings[b].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
        bindings[b].descriptorCount = 1;
        bindings[b].stageFlags = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
        bindings[b].pImmutableSamplers = (set.immutable_mask >> b & 1) ? &immutable[b] : nullptr;
    }
    VkDescriptorSetLayoutCreateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = 8;
    info.pBindings = bindings;
    VkResult result = vkd_.vkCreateDescriptorSetLayout(device_, &info, nullptr, &set.sampler_layout);
    if (result != VK_SUCCESS) {
        set.sampler_layout = VK_NULL_HANDLE;
        VQ_Vulkan_Report(VQ_VKERR_CREATE_DESCRIPTOR_SET_LAYOUT, result);
        return false;
    }
    // The set-1 layout stays with the program: its sampler sets are allocated from it.
    VkDescriptorSetLayout layouts[3] = {set_layouts_[0], set.sampler_layout, set_layouts_[2]};
    VkPipelineLayoutCreateInfo layout = {VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layout.setLayoutCount = 3;
    layout.pSetLayouts = layouts;
    result = vkd_.vkCreatePipelineLayout(device_, &layout, nullptr, &set.layout);
    if (result != VK_SUCCESS) {
        // Going back to the shared layout matters for cleanup: DestroyPipelineSet destroys any
        // layout that is neither null nor the shared one.
        set.layout = pipeline_layout_;
        VQ_Vulkan_Report(VQ_VKERR_CREATE_PIPELINE_LAYOUT, result);
        return false;
    }
    return true;
}

namespace {

// Fixed parts of every pipeline of a set.
struct PipelineParts {
    // The create info and the state structures point at other members of the same object, so a
    // filled PipelineParts must not be copied or moved before vkCreateGraphicsPipelines returns.
    VkPipelineShaderStageCreateInfo stages[2];
    VkPipelineVertexInputStateCreateInfo vertex_input;
    VkVertexInputBindingDescription binding;
    VkPipelineInputAssemblyStateCreateInfo assembly;
    VkPipelineViewportStateCreateInfo viewport;
    VkPipelineRasterizationStateCreateInfo raster;
    VkPipelineMultisampleStateCreateInfo multisample;
    VkPipelineDepthStencilStateCreateInfo depth;
    VkPipelineColorBlendAttachmentState attachments[4];
    VkPipelineColorBlendStateCreateInfo blend;
    VkDynamicState dynamic_states[2];
    VkPipelineDynamicStateCreateInfo dynamic;
    VkGraphicsPipelineCreateInfo info;
};

// Shader stages and vertex input: the same for a program's base pipeline and its derived ones.
// Returns the number of stages.
uint32_t FillStagesAndVertexInput(PipelineParts* p, VkShaderModule vertex, VkShaderModule pixel, uint32_t stride,
                                  uint32_t attribute_count, const VkVertexInputAttributeDescription* attributes) {
    uint32_t stage_count = 1;
    p->stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    p->stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    p->stages[0].module = vertex;
    p->stages[0].pName = "main";
    // Without a pixel module the pipeline has a vertex stage alone, which suits drawing that only
    // writes depth.
    if (pixel != VK_NULL_HANDLE) {
        p->stages[1] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        p->stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
        p->stages[1].module = pixel;
        p->stages[1].pName = "main";
        stage_count = 2;
    }
    p->binding = {0, stride, VK_VERTEX_INPUT_RATE_VERTEX};
    p->vertex_input = {VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    // A shader without vertex inputs declares no buffer binding, so it can be drawn with no vertex
    // buffer bound.
    p->vertex_input.vertexBindingDescriptionCount = attribute_count ? 1 : 0;
    p->vertex_input.pVertexBindingDescriptions = &p->binding;
    p->vertex_input.vertexAttributeDescriptionCount = attribute_count;
    p->vertex_input.pVertexAttributeDescriptions = attributes;
    return stage_count;
}

}  // namespace

// Returns the set's base pipeline if it fits, then a cached derived one, and only then builds a
// new one, which can stall the frame. VK_NULL_HANDLE means the pass is unknown or the build
// failed; neither is cached, so a later call tries again.
VkPipeline RendererImplementationVulkan::FindPipeline(PipelineSet& set, uint64_t word) {
    uint64_t state = word & ~(kSetIndexMask | kPassKeyMask);
    uint32_t key = static_cast<uint32_t>((word & kPassKeyMask) >> kPassKeyShift);
    // The base pipeline stands in for the default state, so default_state_word_ and the fixed
    // state in CreateBasePipeline must describe the same thing. Changing one without the other
    // would draw with the wrong state.
    bool default_state = state == (default_state_word_ & ~(kSetIndexMask | kPassKeyMask));
    // For the base, only the formats have to match. Keys 0x41 and 0x79 differ in bits 3 to 5
    // alone, and both reduce to 0x41. A key of 0 names no pass and accepts the base as well.
    last_draw_base_ = default_state && (key == 0 || PassFormats(key) == PassFormats(set.base_pass_key));
    if (last_draw_base_) return set.base;
    // The lookup uses the full word, including the load and store bits of the pass key, so passes
    // that differ only in those get an entry each.
    auto found = set.derived.find(word);
    if (found != set.derived.end()) return found->second;

    // The render pass is looked up, not created: it must already be in render_passes_ under this
    // key.
    auto pass = render_passes_.find(key);
    if (pass == render_passes_.end()) return VK_NULL_HANDLE;
    PipelineParts p;
    // Zeroing first means each field not set below is off, null or 0, which is what Vulkan expects
    // of unused fields.
    memset(&p, 0, sizeof(p));
    uint32_t stage_count =
        FillStagesAndVertexInput(&p, set.vertex, set.pixel, set.stride, set.attribute_count, set.attributes);
    p.assembly = {VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    p.assembly.topology =
        (word & kTriangleListBit) ? VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST : VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    p.viewport = {VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    p.viewport.viewportCount = 1;
    p.viewport.scissorCount = 1;
    p.raster = {VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    p.raster.polygonMode = VK_POLYGON_MODE_FILL;
    uint32_t cull = static_cast<uint32_t>(word >> kCullShift & 3);
    p.raster.cullMode = cull == 0 ? VK_CULL_MODE_NONE : cull == 1 ? VK_CULL_MODE_FRONT_BIT : VK_CULL_MODE_BACK_BIT;
    p.raster.frontFace = VK_FRONT_FACE_CLOCKWISE;
    p.raster.lineWidth = 1.0f;
    p.multisample = {VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    p.multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    p.depth = {VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    p.depth.depthTestEnable = (word & kDepthTestBit) ? VK_TRUE : VK_FALSE;
    // Vulkan writes depth only while the depth test is enabled, so this bit has no effect unless
    // kDepthTestBit is set too.
    p.depth.depthWriteEnable = (word & kDepthWriteBit) ? VK_TRUE : VK_FALSE;
    p.depth.depthCompareOp = static_cast<VkCompareOp>(word >> kCompareShift & 7);
    uint32_t colors = PassColorCount(key);
    int32_t mode = static_cast<int32_t>(word >> kBlendShift & 0xF);
    // All attachments get the same blend state, which Vulkan requires on devices without the
    // independent blend feature.
    for (uint32_t i = 0; i < colors; i++)
        p.attachments[i] = VQ_Vulkan_BlendAttachment(mode, (word & kColorWriteBit) != 0);
    p.blend = {VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    p.blend.attachmentCount = colors;
    p.blend.pAttachments = colors ? p.attachments : nullptr;
    // Viewport and scissor are set while recording, so a change of target size needs no new
    // pipeline. Only their counts are fixed above.
    p.dynamic_states[0] = VK_DYNAMIC_STATE_VIEWPORT;
    p.dynamic_states[1] = VK_DYNAMIC_STATE_SCISSOR;
    p.dynamic = {VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    p.dynamic.dynamicStateCount = 2;
    p.dynamic.pDynamicStates = p.dynamic_states;
    p.info = {VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    // Marks the pipeline as a child of set.base, which must have been created with the
    // allow-derivatives flag. Since the parent is given by handle, the index below has to be -1.
    p.info.flags = VK_PIPELINE_CREATE_DERIVATIVE_BIT;
    p.info.stageCount = stage_count;
    p.info.pStages = p.stages;
    p.info.pVertexInputState = &p.vertex_input;
    p.info.pInputAssemblyState = &p.assembly;
    p.info.pViewportState = &p.viewport;
    p.info.pRasterizationState = &p.raster;
    p.info.pMultisampleState = &p.multisample;
    p.info.pDepthStencilState = &p.depth;
    p.info.pColorBlendState = &p.blend;
    p.info.pDynamicState = &p.dynamic;
    p.info.layout = set.layout;
    p.info.renderPass = pass->second;
    p.info.subpass = 0;
    p.info.basePipelineHandle = set.base;
    p.info.basePipelineIndex = -1;
    VkPipeline pipeline = VK_NULL_HANDLE;
    double started = report_on_ ? VQ_FrameReport_NowMs() : 0;
    VkResult result = vkd_.vkCreateGraphicsPipelines(device_, VK_NULL_HANDLE, 1, &p.info, nullptr, &pipeline);
    // Counted before the result is checked, so a failed build's time appears in the span too,
    // while stats_.pipelines_created counts successes alone.
    if (report_on_) {
        span_.pipelines++;
        span_.pipeline_ms += VQ_FrameReport_NowMs() - started;
    }
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_GRAPHICS_PIPELINE, result);
        return VK_NULL_HANDLE;
    }
    stats_.pipelines_created++;
    // From here the set owns the pipeline, and DestroyPipelineSet frees it.
    set.derived[word] = pipeline;
    return pipeline;
}

// Builds the pipeline for the default state: triangle list, no culling, normal blending, colour
// writes on, depth test and write off. It needs the modules, vertex attributes and layout already
// in `set`, so it runs last in CreateShaderProgram.
bool RendererImplementationVulkan::CreateBasePipeline(PipelineSet& set, const vq_vk_attachment_desc_t& desc) {
    VkRenderPass pass = GetRenderPass(desc);
    if (pass == VK_NULL_HANDLE) return false;
    // FindPipeline compares this key's formats with the current pass to decide whether the base
    // can be used.
    set.base_pass_key = VQ_Vulkan_RenderPassKey(desc);
    set.color_count = PassColorCount(set.base_pass_key);
    PipelineParts p;
    memset(&p, 0, sizeof(p));
    uint32_t stage_count =
        FillStagesAndVertexInput(&p, set.vertex, set.pixel, set.stride, set.attribute_count, set.attributes);
    p.assembly = {VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    p.assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    p.viewport = {VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    p.viewport.viewportCount = 1;
    p.viewport.scissorCount = 1;
    p.raster = {VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    p.raster.polygonMode = VK_POLYGON_MODE_FILL;
    p.raster.cullMode = VK_CULL_MODE_NONE;
    p.raster.frontFace = VK_FRONT_FACE_CLOCKWISE;
    p.raster.lineWidth = 1.0f;
    p.multisample = {VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    p.multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    p.depth = {VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    // The test and write flags stay false from the memset, so this operator has no effect on the
    // base's drawing. It still mirrors the compare field of the state word.
    p.depth.depthCompareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
    for (uint32_t i = 0; i < set.color_count; i++) p.attachments[i] = VQ_Vulkan_BlendAttachment(VQ_BLEND_NORMAL, true);
    p.blend = {VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    p.blend.attachmentCount = set.color_count;
    p.blend.pAttachments = p.attachments;
    p.dynamic_states[0] = VK_DYNAMIC_STATE_VIEWPORT;
    p.dynamic_states[1] = VK_DYNAMIC_STATE_SCISSOR;
    p.dynamic = {VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    p.dynamic.dynamicStateCount = 2;
    p.dynamic.pDynamicStates = p.dynamic_states;
    p.info = {VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    // Required because FindPipeline names this pipeline as the parent of the derived ones.
    p.info.flags = VK_PIPELINE_CREATE_ALLOW_DERIVATIVES_BIT;
    p.info.stageCount = stage_count;
    p.info.pStages = p.stages;
    p.info.pVertexInputState = &p.vertex_input;
    p.info.pInputAssemblyState = &p.assembly;
    p.info.pViewportState = &p.viewport;
    p.info.pRasterizationState = &p.raster;
    p.info.pMultisampleState = &p.multisample;
    p.info.pDepthStencilState = &p.depth;
    p.info.pColorBlendState = &p.blend;
    p.info.pDynamicState = &p.dynamic;
    p.info.layout = set.layout;
    p.info.renderPass = pass;
    p.info.subpass = 0;
    p.info.basePipelineIndex = -1;
    double started = report_on_ ? VQ_FrameReport_NowMs() : 0;
    VkResult result = vkd_.vkCreateGraphicsPipelines(device_, VK_NULL_HANDLE, 1, &p.info, nullptr, &set.base);
    if (report_on_) {
        span_.pipelines++;
        span_.pipeline_ms += VQ_FrameReport_NowMs() - started;
    }
    if (result != VK_SUCCESS) {
        set.base = VK_NULL_HANDLE;
        VQ_Vulkan_Report(VQ_VKERR_CREATE_GRAPHICS_PIPELINE, result);
        return false;
    }
    stats_.pipelines_created++;
    return true;
}

// Builds everything in a local PipelineSet and publishes it only when complete, so a failure
// leaves no half-made entry in pipeline_sets_. The shader then refers to its set by index through
// a small program object.
bool RendererImplementationVulkan::CreateShaderProgram(vq_shader_t* shader,
                                                       const ShaderTool::ShaderDescription* description,
                                                       const ShaderTool::ShaderCodeSet* code) {
    if (device_ == VK_NULL_HANDLE || !shader || !description || !code) return false;
    const char* name = shader->name ? shader->name : "";
    for (int32_t stage : {ShaderTool::STAGE_RCHIT, ShaderTool::STAGE_RGEN, ShaderTool::STAGE_RMISS}) {
        if (code->code[stage].length > 0) {
            VQ_Vulkan_Log(2, "Vulkan renderer - shader '%s' has ray-tracing code, which this renderer does not run.",
                          name);
            return false;
        }
    }
    // An old program goes before the new one is built, so if building fails the shader is left
    // with none. The checks above return earlier and leave the old program in place.
    if (shader->program) DestroyShaderProgram(shader);

    // Picks the pass the base pipeline is built for. With up to one pixel output it is the
    // swapchain's colour and depth; with two or more, each output up to the fourth is assumed to
    // be RGBA8. Drawing into other formats still works through a derived pipeline.
    vq_vk_attachment_desc_t desc = {};
    desc.color[0] = swapchain_.key_format;
    desc.depth = swapchain_.depth_format;
    uint32_t outputs = description->pixelOutputs.Count();
    if (outputs >= 2)
        for (uint32_t i = 0; i < outputs && i < 4; i++) desc.color[i] = VK_FORMAT_R8G8B8A8_UNORM;

    // Starts out empty so that DestroyPipelineSet can clean up after any step, skipping the
    // handles that were never created.
    PipelineSet set = {};
    bool ok = CreateShaderModule(code, ShaderTool::STAGE_VERTEX, &set.vertex);
    if (ok && code->code[ShaderTool::STAGE_PIXEL].length > 0)
        ok = CreateShaderModule(code, ShaderTool::STAGE_PIXEL, &set.pixel);
    if (ok) {
        uint32_t offset = 0;
        uint32_t inputs = description->vertexInputs.Count();
        // Attributes are packed without gaps, in declaration order, in a single buffer, and the
        // location is the index. Two inputs of 12 and 8 bytes get offsets 0 and 12 and a stride of
        // 20. The vertex data must follow exactly this layout.
        for (uint32_t i = 0; i < inputs && i < ShaderTool::MAX_VERTEX_INPUTS; i++) {
            uint32_t bytes = 0;
            VkFormat format = VQ_Vulkan_VertexFormat(description->vertexInputs[i].semantic, &bytes);
            set.attributes[set.attribute_count++] = {i, 0, format, offset};
            offset += bytes;
        }
        set.stride = offset;
        ok = CreateProgramLayout(set, description) && CreateBasePipeline(set, desc);
    }
    if (!ok) {
        DestroyPipelineSet(set);
        return false;
    }
    // RunPipelineSetReleases measures a set's age from this frame number.
    set.stamp = frame_counter_.load();

    // A null base marks a free slot. A released set keeps its base until it is really destroyed,
    // so its slot is not handed out early.
    uint32_t index = 0;
    while (index < pipeline_sets_.size() && pipeline_sets_[index].base != VK_NULL_HANDLE) index++;
    // Growing the vector may move its elements, so references to a PipelineSet must not be held
    // across this call. Programs store an index for that reason.
    if (index == pipeline_sets_.size()) pipeline_sets_.emplace_back();
    pipeline_sets_[index] = std::move(set);

    vq_vk_program_t* program = new vq_vk_program_t();
    program->set_index = index;
    uint32_t textures = description->textures.Count();
    // Limited to the eight texture stages that the binding arrays can hold.
    program->texture_count = textures < 8 ? textures : 8;
    program->uploaded_frame = -1;
    shader->program = program;
    return true;
}

// Frees the program object at once but only queues its pipeline set, because command buffers the
// device has not finished may still use the pipelines. A second call does nothing, as
// shader->program is null by then.
void RendererImplementationVulkan::DestroyShaderProgram(vq_shader_t* shader) {
    if (!shader || !shader->program) return;
    vq_vk_program_t* program = static_cast<vq_vk_program_t*>(shader->program);
    // The index can lie past the end after RunPipelineSetReleases has cleared all sets; there is
    // then nothing left to queue.
    if (program->set_index < pipeline_sets_.size()) released_sets_.push_back(program->set_index);
    delete program;
    shader->program = nullptr;
    // Keeps current_shader_ from pointing at a shader that no longer has a program.
    if (current_shader_ == shader) current_shader_ = nullptr;
}

// Destroys immediately, so the device must be done with the set. It also accepts partly built and
// already emptied sets.
void RendererImplementationVulkan::DestroyPipelineSet(PipelineSet& set) {
    for (auto& entry : set.derived) vkd_.vkDestroyPipeline(device_, entry.second, nullptr);
    set.derived.clear();
    if (set.base != VK_NULL_HANDLE) vkd_.vkDestroyPipeline(device_, set.base, nullptr);
    // The shared layout belongs to the renderer and other programs still use it, so only a layout
    // made for this program is destroyed.
    if (set.layout != VK_NULL_HANDLE && set.layout != pipeline_layout_)
        vkd_.vkDestroyPipelineLayout(device_, set.layout, nullptr);
    if (set.sampler_layout != VK_NULL_HANDLE) vkd_.vkDestroyDescriptorSetLayout(device_, set.sampler_layout, nullptr);
    if (set.pixel != VK_NULL_HANDLE) vkd_.vkDestroyShaderModule(device_, set.pixel, nullptr);
    if (set.vertex != VK_NULL_HANDLE) vkd_.vkDestroyShaderModule(device_, set.vertex, nullptr);
    // Resetting to empty clears the handles against a second destruction and marks the slot as
    // free for CreateShaderProgram.
    set = PipelineSet{};
}

// Frees queued sets that are old enough, or with `everything` all sets, queued or live. That
// second form has no age check, so the device must be idle.
void RendererImplementationVulkan::RunPipelineSetReleases(bool everything) {
    uint64_t now = frame_counter_.load();
    size_t kept = 0;
    for (size_t i = 0; i < released_sets_.size(); i++) {
        PipelineSet& set = pipeline_sets_[released_sets_[i]];
        // A set stamped in frame 10 is kept during frames 11 and 12 and destroyed from frame 13
        // on, giving earlier frames time to finish on the device.
        if (everything || set.stamp + 3 <= now)
            DestroyPipelineSet(set);
        else
            released_sets_[kept++] = released_sets_[i];
    }
    // Entries still too young were moved to the front in order, so cutting the tail leaves exactly
    // those for the next call.
    released_sets_.resize(kept);
    if (everything) {
        // Queued sets were already emptied in the loop above; destroying them again is harmless
        // because their handles are null.
        for (PipelineSet& set : pipeline_sets_) DestroyPipelineSet(set);
        pipeline_sets_.clear();
    }
}

// Returns 0, the key of no pass, for a null shader, a shader without a program, or an index whose
// set has been cleared.
uint32_t RendererImplementationVulkan::GetProgramBaseRenderPassKey(const vq_shader_t* shader) const {
    const vq_vk_program_t* program = shader ? static_cast<const vq_vk_program_t*>(shader->program) : nullptr;
    if (!program || program->set_index >= pipeline_sets_.size()) return 0;
    return pipeline_sets_[program->set_index].base_pass_key;
}

// ---------------------------------------------------------------------------------------------
// Sampler and texture sets
// ---------------------------------------------------------------------------------------------

VkDescriptorSet RendererImplementationVulkan::FindCachedSet(std::unordered_map<uint32_t, std::vector<CachedSet>>& cache,
                                                            uint32_t hash, const uint32_t* values, uint32_t count,
                                                            VkDescriptorSetLayout layout) {
    // The count and the layout are compared along with the values: the same sampler keys may
    // belong to a program with its own set-1 layout, and a set allocated for one layout cannot
    // stand in for the other.
    auto found = cache.find(hash);
    if (found == cache.end()) return VK_NULL_HANDLE;
    // Equal hashes do not make equal sets: the contents decide.
    for (const CachedSet& entry : found->second)
        if (entry.count == count && entry.layout == layout && memcmp(entry.values, values, count * 4) == 0)
            return entry.set;
    return VK_NULL_HANDLE;
}

// Allocates a sampler set for a program with its own set-1 layout from pools kept per frame
// context. It tries the current pool, moves to the next when that is full, and creates a pool when
// the index passes the last one.
VkDescriptorSet RendererImplementationVulkan::TakeDescriptorSetWithLayout(DescriptorPoolManager&,
                                                                          VkDescriptorSetLayout layout) {
    FrameContext& c = *context_;
    for (;;) {
        if (c.own_layout_pool >= c.own_layout_pools.size()) {
            // Room for 50 sets of eight samplers each, which makes 400 descriptors, so sets and
            // descriptors run out together.
            VkDescriptorPoolSize size = {VK_DESCRIPTOR_TYPE_SAMPLER, 400};
            VkDescriptorPoolCreateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
            info.maxSets = 50;
            info.poolSizeCount = 1;
            info.pPoolSizes = &size;
            VkDescriptorPool pool = VK_NULL_HANDLE;
            VkResult result = vkd_.vkCreateDescriptorPool(device_, &info, nullptr, &pool);
            if (result != VK_SUCCESS) {
                VQ_Vulkan_Report(VQ_VKERR_CREATE_DESCRIPTOR_POOL, result);
                return VK_NULL_HANDLE;
            }
            c.own_layout_pools.push_back(pool);
        }
        VkDescriptorSetAllocateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        info.descriptorPool = c.own_layout_pools[c.own_layout_pool];
        info.descriptorSetCount = 1;
        info.pSetLayouts = &layout;
        VkDescriptorSet set = VK_NULL_HANDLE;
        VkResult result = vkd_.vkAllocateDescriptorSets(device_, &info, &set);
        if (result == VK_SUCCESS) return set;
        // These two results mean the pool is used up, and the loop goes on with the next pool. Any
        // other error is reported and ends the search.
        if (result != VK_ERROR_OUT_OF_POOL_MEMORY && result != VK_ERROR_FRAGMENTED_POOL) {
            VQ_Vulkan_Report(VQ_VKERR_ALLOCATE_DESCRIPTOR_SETS, result);
            return VK_NULL_HANDLE;
        }
        c.own_layout_pool++;
    }
}

// Makes sets 1 (samplers) and 2 (textures) match the current stages for a draw, doing as little as
// possible: nothing if the bindings are unchanged, a cached set if one has the same contents, a
// new set otherwise. `count` must not exceed 8, the size of the arrays. False means the draw lacks
// its descriptors.
bool RendererImplementationVulkan::BindTextureSets(PipelineSet& set, uint32_t count, uint64_t clock) {
    FrameContext& c = *context_;
    uint32_t keys[8], ids[8];
    vq_vk_texture_t* textures[8];
    for (uint32_t i = 0; i < count; i++) {
        keys[i] = samplers_state_[i].key;
        vq_vk_texture_t* t = bound_textures_[i];
        // Id 0 stands for an unbound stage, so all draws with the same gaps share one cached set.
        // The white texture's own id is not used.
        ids[i] = t ? t->id : 0;
        if (t) {
            // Stamping and preparing render targets must stay ahead of the early return below: a
            // texture needs both on each use, even when the bindings have not changed.
            t->stamp = clock;
            if (t->render_target && t->state == 0) PrepareSampledRenderTarget(t);
        } else {
            // A stage the shader samples with nothing bound reads white.
            t = GetWhiteTexture();
            if (!t) return false;
            t->stamp = clock;
        }
        textures[i] = t;
    }
    // The layout is part of the test because a program with another pipeline layout needs its sets
    // bound again, even with equal keys and ids.
    if (bound_layout_ == set.layout && bound_count_ == count && bound_sampler_set_ != VK_NULL_HANDLE &&
        memcmp(bound_keys_, keys, count * 4) == 0 && memcmp(bound_ids_, ids, count * 4) == 0)
        return true;
    // Chooses the layout the sampler set is allocated from and cached under: the program's own if
    // it has immutable samplers, else the shared one.
    VkDescriptorSetLayout sampler_layout = set.sampler_layout ? set.sampler_layout : set_layouts_[1];
    // With force_hash_collisions_ on, all sets land in one bucket, which exercises the content
    // comparison in FindCachedSet.
    uint32_t sampler_hash = force_hash_collisions_ ? 0 : VQ_Vulkan_HashValues(keys, count);
    uint32_t texture_hash = force_hash_collisions_ ? 0 : VQ_Vulkan_HashValues(ids, count);

    // Room for the worst case, eight samplers and eight textures. Each write points into `images`,
    // so that array has to stay in place until vkUpdateDescriptorSets returns.
    VkWriteDescriptorSet writes[16];
    VkDescriptorImageInfo images[16];
    uint32_t write_count = 0;
    VkDescriptorSet sampler_set = FindCachedSet(sampler_set_cache_, sampler_hash, keys, count, sampler_layout);
    if (sampler_set == VK_NULL_HANDLE) {
        sampler_set = set.sampler_layout ? TakeDescriptorSetWithLayout(c.descriptors[1], sampler_layout)
                                         : TakeDescriptorSet(c.descriptors[1]);
        if (sampler_set == VK_NULL_HANDLE) return false;
        // Every binding gets a sampler: the software driver reads all of a bound set's samplers.
        // Stages the shader does not declare take the clamped, nearest one.
        for (uint32_t i = 0; i < 8; i++) {
            // Immutable samplers are part of the layout and are never written.
            if (set.immutable_mask >> i & 1) continue;
            // Key 0 decodes to clamped addressing and nearest filtering without comparison.
            VkSampler sampler = GetSampler(i < count ? keys[i] : 0);
            if (sampler == VK_NULL_HANDLE) return false;
            images[write_count] = {sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
            writes[write_count] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            writes[write_count].dstSet = sampler_set;
            writes[write_count].dstBinding = i;
            writes[write_count].descriptorCount = 1;
            writes[write_count].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
            writes[write_count].pImageInfo = &images[write_count];
            write_count++;
        }
        CachedSet entry = {};
        // Only `count` keys are stored and compared. The remaining bindings always hold the key 0
        // sampler or an immutable one, so they cannot differ between sets of equal count and
        // layout.
        memcpy(entry.values, keys, count * 4);
        entry.count = count;
        entry.layout = sampler_layout;
        entry.set = sampler_set;
        sampler_set_cache_[sampler_hash].push_back(entry);
        stats_.sampler_sets_written++;
    }
    VkDescriptorSet texture_set = FindCachedSet(texture_set_cache_, texture_hash, ids, count, set_layouts_[2]);
    if (texture_set == VK_NULL_HANDLE) {
        texture_set = TakeDescriptorSet(c.descriptors[0]);
        if (texture_set == VK_NULL_HANDLE) return false;
        // Unlike the samplers, only the stages in use are written; bindings from `count` up stay
        // unwritten.
        for (uint32_t i = 0; i < count; i++) {
            // The descriptor names the shader-read layout, so the image has to be in that layout
            // when the draw runs on the device.
            images[write_count] = {VK_NULL_HANDLE, textures[i]->view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
            writes[write_count] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            writes[write_count].dstSet = texture_set;
            writes[write_count].dstBinding = i;
            writes[write_count].descriptorCount = 1;
            writes[write_count].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
            writes[write_count].pImageInfo = &images[write_count];
            write_count++;
        }
        CachedSet entry = {};
        memcpy(entry.values, ids, count * 4);
        entry.count = count;
        entry.layout = set_layouts_[2];
        entry.set = texture_set;
        texture_set_cache_[texture_hash].push_back(entry);
        stats_.texture_sets_written++;
    }
    // Nothing is written when both sets came from the cache. New sets must be written before they
    // are bound, since Vulkan does not allow an ordinary set to change once a command buffer uses
    // it.
    if (write_count) {
        vkd_.vkUpdateDescriptorSets(device_, write_count, writes, 0, nullptr);
        stats_.descriptor_writes += write_count;
    }

    memcpy(bound_keys_, keys, count * 4);
    memcpy(bound_ids_, ids, count * 4);
    bound_count_ = count;
    // Compared before bound_layout_ is updated at the end. A different layout forces both sets to
    // be bound again, as the earlier bindings may not carry over to it.
    bool same_layout = bound_layout_ == set.layout;
    bool sampler_changed = !same_layout || sampler_set != bound_sampler_set_;
    bool texture_changed = !same_layout || texture_set != bound_texture_set_;
    if (!sampler_changed && !texture_changed) return true;
    // With the samplers unchanged, set 2 is bound alone. Otherwise binding starts at set 1 and
    // takes in set 2 only if the texture set changed as well: a new filter on the same textures
    // binds one set. Set 0 is not touched here.
    if (!sampler_changed) {
        vkd_.vkCmdBindDescriptorSets(c.main, VK_PIPELINE_BIND_POINT_GRAPHICS, set.layout, 2, 1, &texture_set, 0,
                                     nullptr);
    } else {
        VkDescriptorSet sets[2] = {sampler_set, texture_set};
        vkd_.vkCmdBindDescriptorSets(c.main, VK_PIPELINE_BIND_POINT_GRAPHICS, set.layout, 1, texture_changed ? 2 : 1,
                                     sets, 0, nullptr);
    }
    // These record what the command buffer now has bound, and the next call's early return relies
    // on them.
    bound_sampler_set_ = sampler_set;
    bound_texture_set_ = texture_set;
    bound_layout_ = set.layout;
    return true;
}
