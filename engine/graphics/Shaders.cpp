/*
 * Keeps shaders in a fixed table of records, turns their XML into renderer programs and serves
 * their constants, textures and tags. A lookup claims a record, the shared driver reads or
 * translates the XML under one lock, the record's tables are filled, and the renderer creates the
 * program at once or, for some threads, later from a queue that the main thread empties. Setters
 * change the stored constants and mark them dirty. VQG_StartShaderTranslator has to run before
 * files can be loaded; VQG_DestroyShaderPrograms drops the programs but keeps the records, so that
 * a restarted renderer can load them again.
 */
#include "graphics/Shaders.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/Threading.h"
#include "graphics/GraphicsBuffers.h"
#include "graphics/GraphicsContext.h"
#include "graphics/HighLevelRenderer.h"
#include "renderer_vulkan/RendererImplementation.h"
#include "shadertool/driver/Driver.h"
#include "shadertool/driver/PrecompiledCode.h"
#include "shadertool/driver/ShaderXmlData.h"

using ShaderTool::ConstantBlock;
using ShaderTool::ShaderCodeSet;
using ShaderTool::ShaderDescription;

namespace {

// Records never move, so a shader pointer stays good as long as its slot is claimed. A null name
// marks a free slot; slots from g_high_water upwards have not been used since the last reset.
vq_shader_t g_table[VQ_SHADER_TABLE_SIZE];
int32_t g_high_water = 0;

// "ShaderTranslator": one shader read or translated at a time; exists while the renderer runs.
VQMutex* g_translator = nullptr;
// Taken from the renderer when the translator starts; they select the code that is looked up or
// generated.
uint32_t g_target = 0, g_level = 0;

// Programs of loading threads, waiting for the main thread (under RESOURCE_QUEUE).
std::vector<vq_shader_t*> g_waiting;
// Filled together with g_waiting but emptied earlier: the main thread takes the whole queue at
// once, while a shader leaves g_waiting only after its entry has been handled. IsWaiting therefore
// stays true while the program is being created.
std::vector<ShaderTool::CompiledShader*> g_queue;

// LOAD_TRY_AGAIN is the user's answer to the error popup. LOAD_UNCHANGED comes only from a reload
// whose files are up to date, and then the record was not touched.
enum LoadResult { LOAD_OK = 0, LOAD_FAILED = 1, LOAD_TRY_AGAIN = 2, LOAD_UNCHANGED = 3 };

// The caller owns the copy and releases it with free. The result is null for a null text and when
// memory runs out.
char* CopyText(const char* text) {
    if (!text) return nullptr;
    size_t length = strlen(text);
    char* copy = (char*)malloc(length + 1);
    if (copy) memcpy(copy, text, length + 1);
    return copy;
}

// The description, code and log live in the one shared driver, so the lock has to be held from the
// first read until driver.Reset().
struct TranslatorLock {
    TranslatorLock() { VQ_Threading_LockMutex(g_translator); }
    ~TranslatorLock() { VQ_Threading_UnlockMutex(g_translator); }
};

bool IsWaiting(vq_shader_t* shader) {
    EngineMutexScope lock(VQ_MUTEX_RESOURCE_QUEUE);
    return std::find(g_waiting.begin(), g_waiting.end(), shader) != g_waiting.end();
}

// Finds the record of a name or claims a free one; *existing tells which.
vq_shader_t* GetShaderRecord(const char* name, bool* existing) {
    // All requests without a name share one record.
    if (!name) name = "!NONE";
    *existing = false;
    // Search and claim share one lock, so two threads asking for the same new name can't both
    // claim a slot. The second one finds the record, possibly while the first is still loading it.
    EngineMutexScope lock(VQ_MUTEX_GET_SHADER);
    int32_t free_position = -1;
    for (int32_t i = 0; i < g_high_water; i++) {
        if (!g_table[i].name) {
            // The first gap is only remembered, since the name may still follow. With "a", a gap
            // and "b" in the table, a request for "b" returns slot 2 and one for "c" takes slot 1.
            if (free_position < 0) free_position = i;
            continue;
        }
        if (strcmp(g_table[i].name, name) == 0) {
            *existing = true;
            return &g_table[i];
        }
    }
    VQ_Print("Caching shader '%s'...", name);
    int32_t position = free_position >= 0 ? free_position : g_high_water;
    if (position >= VQ_SHADER_TABLE_SIZE) {
        VQ_Popup(1, "Failed to load shader '%s': Velqo is out of free shaders.", name);
        return nullptr;
    }
    if (position == g_high_water) g_high_water++;
    vq_shader_t* shader = &g_table[position];
    *shader = vq_shader_t{};
    shader->name = CopyText(name);
    shader->fixed = VQ_SHADER_FIXED_VALUE;
    shader->index = position;
    return shader;
}

// Empties the tables but leaves the name, index and fixed value, so the slot stays claimed.
// Pointers and counts are cleared after the memory is freed, which makes a second call harmless.
// Without with_program, the program and its loaded flag stay as well.
void FreeShaderRecord(vq_shader_t* shader, bool with_program) {
    if (with_program && shader->program) {
        if (RendererImplementation* renderer = VQG_GetRenderer()) renderer->DestroyShaderProgram(shader);
        shader->program = nullptr;
    }
    if (with_program) shader->flags &= (uint8_t)~VQ_SHADER_FLAG_LOADED;
    for (auto& slot : shader->textures) {
        free(slot.name);
        slot = vq_shader_texture_slot_t{};
    }
    ShaderTool::FreeConstantBlock(&shader->vertex_constants);
    ShaderTool::FreeConstantBlock(&shader->pixel_constants);
    ShaderTool::FreeConstantBlock(&shader->constants);
    for (int32_t i = 0; i < shader->constant_buffer_count; i++) free(shader->constant_buffers[i].name);
    free(shader->constant_buffers);
    shader->constant_buffers = nullptr;
    free(shader->tags);
    shader->tags = nullptr;
    shader->texture_count = shader->constant_buffer_count = 0;
    shader->dependency_time = 0;
}

// Tells a record that was filled once from one that was claimed while no translator existed.
bool HasTables(const vq_shader_t* shader) {
    return shader->vertex_constants.entries || shader->pixel_constants.entries || shader->constants.entries ||
           shader->texture_count || shader->constant_buffer_count || shader->tags;
}

// Copies what the record needs from the driver's description, which is gone after the reset.
// Earlier tables are overwritten and not freed, so the record must come in empty.
void FillShaderConstants(vq_shader_t* shader, const ShaderDescription& d) {
    if (d.tags.Length() > 0) shader->tags = CopyText(d.tags.Get());
    int32_t largest = -1;
    int32_t buffers = d.constantBuffers.Count();
    // The count is kept in a uint8_t, so 255 is the most it can hold. If the allocation fails, the
    // shader simply gets no named buffers.
    if (buffers > 255) buffers = 255;
    if (buffers > 0) {
        shader->constant_buffers =
            (vq_shader_constant_buffer_slot_t*)calloc((size_t)buffers, sizeof(vq_shader_constant_buffer_slot_t));
        if (!shader->constant_buffers) buffers = 0;
    }
    for (int32_t i = 0; i < buffers; i++) {
        shader->constant_buffers[i].name = CopyText(d.constantBuffers[i].id.Get());
        shader->constant_buffers[i].slot = d.constantBuffers[i].slot;
        if (d.constantBuffers[i].slot > largest) largest = d.constantBuffers[i].slot;
    }
    shader->constant_buffer_count = (uint8_t)buffers;
    ShaderTool::BuildConstantBlock(&shader->vertex_constants, d.vertexConstants);
    ShaderTool::BuildConstantBlock(&shader->pixel_constants, d.pixelConstants);
    ShaderTool::BuildConstantBlock(&shader->constants, d.constants);
    // No value has changed since the tables were built. SetConstant and UpdateList clear this flag
    // when they store a different value.
    shader->flags |= VQ_SHADER_FLAG_CONSTANTS_CLEAN;
    int32_t textures = d.textures.Count() < VQ_SHADER_TEXTURE_SLOTS ? d.textures.Count() : VQ_SHADER_TEXTURE_SLOTS;
    for (int32_t i = 0; i < textures; i++) {
        const ShaderTool::TextureEntry& t = d.textures[i];
        vq_shader_texture_slot_t& slot = shader->textures[i];
        slot.name = CopyText(t.id.Get());
        slot.bitmap = t.source;
        slot.address[0] = t.addressU, slot.address[1] = t.addressV, slot.address[2] = t.addressW;
        slot.filter[0] = t.filterMag, slot.filter[1] = t.filterMin, slot.filter[2] = t.filterMip;
        slot.stages = (int32_t)t.stages;
        slot.compare = t.compare ? 1 : 0;
    }
    shader->texture_count = (uint8_t)textures;
    int32_t v = shader->vertex_constants.count > 0 ? 1 : 0, p = shader->pixel_constants.count > 0 ? 1 : 0;
    // Vertex constants and pixel constants each lower the limit by one when present: with both,
    // the highest index allowed is 7 - 1 - 1 = 5, with neither it is 7. This only warns; the load
    // goes on.
    if (largest > 7 - v - p)
        VQ_Popup(2,
                 "One or more constant buffer slots are out of bounds in shader '%s', slot indices in this shader "
                 "must be less than or equal to %i.",
                 shader->name, 7 - v - p);
}

// True means created or queued. For a queued shader the loaded flag is still clear and gets set
// once the main thread has created the program.
bool CreateShaderProgramOrQueue(vq_shader_t* shader, const ShaderDescription& description, const ShaderCodeSet& code) {
    using namespace ShaderTool;
    // A usable set has either a vertex stage or both a ray generation and a miss stage.
    bool vertex = (code.stages & (1u << STAGE_VERTEX)) != 0;
    bool ray_tracing = (code.stages & (1u << STAGE_RGEN)) && (code.stages & (1u << STAGE_RMISS));
    if (!vertex && !ray_tracing) {
        const char* target = TargetName(g_target);
        VQ_Popup(2, "Shader '%s' does not have required code generated, maybe it is not targeted for '%s'?",
                 shader->name, target ? target : "");
        return false;
    }
    RendererImplementation* renderer = VQG_GetRenderer();
    if (!renderer) return false;
    // Other threads may create programs only if the renderer declares that capability; otherwise
    // the work is left to the main thread.
    if (!VQ_Threading_IsMainThread() &&
        !(renderer->GetThreadingCapabilities() & VQ_RENDERER_THREADING_SHADER_PROGRAMS)) {
        EngineMutexScope lock(VQ_MUTEX_RESOURCE_QUEUE);
        // The shader already has an entry that the main thread has yet to finish, so this request
        // counts as queued and adds no second one.
        if (std::find(g_waiting.begin(), g_waiting.end(), shader) != g_waiting.end()) return true;
        g_waiting.push_back(shader);
        g_queue.push_back(new CompiledShader(shader, code, description));
        return true;
    }
    if (renderer->CreateShaderProgram(shader, &description, &code)) {
        shader->flags |= VQ_SHADER_FLAG_LOADED;
        return true;
    }
    shader->flags &= (uint8_t)~VQ_SHADER_FLAG_LOADED;
    VQ_Popup(2, "Failed to load shader '%s' in renderer.", shader->name);
    return false;
}

// Does one attempt and leaves repeating it to the caller. With fill_constants false the existing
// tables are kept, and only the program is made anew.
int LoadShaderRecord(vq_shader_t* shader, bool fill_constants, bool reload) {
    if (!g_translator) {
        // The shader compiler exists only while the renderer runs; renderer start-up loads the
        // claimed shaders then.
        return LOAD_FAILED;
    }
    ShaderTool::Driver& driver = ShaderTool::GetDriver();
    const char* path = shader->name;
    nString error;
    bool have_error = false;
    int result = LOAD_FAILED;
    {
        TranslatorLock lock;
        // Only a reload can end here; a first load always goes on. The destructor of lock still
        // releases the translator on this early return.
        if (driver.Dependencies() && reload && driver.IsUpToDate(path, (uint32_t)shader->dependency_time)) {
            driver.Reset();
            return LOAD_UNCHANGED;
        }
        ShaderCodeSet code;
        bool have_code = false;
        if (!driver.ReadShaderXmlFile(path, reload, true)) {
            driver.Log("Failed to read the Shader XML");
            error = driver.MainLog().text;
            have_error = true;
        } else {
            // Loaded code is used as it is and missing code is translated from the sources. Any
            // other outcome leaves have_code and have_error false, so the call fails without a
            // popup from here.
            ShaderTool::PrecompiledResult precompiled =
                ShaderTool::ReadPrecompiledCode(path, g_target, g_level, driver.Description(), &code);
            if (precompiled == ShaderTool::PRECOMPILED_LOADED) {
                have_code = true;
            } else if (precompiled == ShaderTool::PRECOMPILED_MISSING) {
                bool ok = driver.ReadSources();
                if (ok) {
                    ShaderTool::TranslateOptions options;
                    options.levels = g_level;
                    options.targets = g_target;
                    options.compile = ShaderTool::IsBinaryTarget(g_target);
                    // ReadShaderXmlFile has already filled the description, so the translation
                    // need not read it again.
                    options.descriptionRead = true;
                    ok = driver.TranslateShaderXml(path, options);
                }
                if (ok) {
                    code = driver.Code();
                    have_code = true;
                    // Kept for the next reload, which passes it to IsUpToDate. Precompiled code
                    // leaves the time as it was.
                    shader->dependency_time = (int32_t)driver.NewestDependencyTime(path);
                } else {
                    driver.Log("");
                    error = driver.MainLog().text;
                    have_error = true;
                }
            }
        }
        if (have_code) {
            // The tables come first, so a shader that becomes loaded already has its constants. If
            // creating the program fails they stay in the record.
            if (fill_constants) FillShaderConstants(shader, driver.Description());
            result = CreateShaderProgramOrQueue(shader, driver.Description(), code) ? LOAD_OK : LOAD_FAILED;
        }
        driver.Reset();
    }
    if (!have_error) return result;
    nString text = nString::CreateFormatted("Failed to translate shader '%s':\n%s", path, error.Get());
    // Asked only after the lock is gone, so other threads can translate while the popup waits. The
    // log text was copied to error because the reset came first.
    int answer = VQI_ShowPopup(2, VQ_POPUP_CANCEL_TRY_CONTINUE, text.Get(), 0);
    return answer == VQ_POPUP_RESULT_TRY_AGAIN ? LOAD_TRY_AGAIN : LOAD_FAILED;
}

// 0 selects the common constants, 1 the vertex constants and any other value the pixel constants.
ConstantBlock* List(vq_shader_t* shader, int which) {
    if (!shader) return nullptr;
    return which == 0 ? &shader->constants : which == 1 ? &shader->vertex_constants : &shader->pixel_constants;
}

int32_t ConstantIndex(vq_shader_t* shader, int which, const char* name) {
    ConstantBlock* block = List(shader, which);
    if (!block || !name || block->count == 0) return -1;
    for (int32_t i = 0; i < block->count; i++) {
        if (strcmp(block->entries[i].name.Get(), name) == 0) return i;
    }
    return -1;
}

// Points into the record itself. Writing through the pointer sets no dirty mark, so changes should
// go through SetConstant. A reload replaces the storage and leaves old pointers dangling.
void* ConstantValue(vq_shader_t* shader, int which, int32_t index) {
    ConstantBlock* block = List(shader, which);
    if (!block || index < 0 || index >= block->count) return nullptr;
    return block->entries[index].value;
}

// Copies entry.size bytes, so value must point to at least that many; the public setters ignore
// their intptr_t argument. Shaders that are not loaded and indices out of range are passed over
// silently.
void SetConstant(vq_shader_t* shader, int which, int32_t index, const void* value) {
    if (!VQG_IsShaderLoaded(shader) || !value) return;
    // Comes before the change, so that work already collected goes out with the old value.
    VQG_GetHighLevelRenderer()->FlushPending();
    ConstantBlock* block = List(shader, which);
    if (index < 0 || index >= block->count) return;
    ShaderTool::ConstantBlockEntry& entry = block->entries[index];
    // Storing the same value again leaves the entry and the shader flag alone, so nothing is
    // marked for renewal.
    if (memcmp(entry.value, value, entry.size) == 0) return;
    memcpy(entry.value, value, entry.size);
    entry.dirty = true;
    shader->flags &= (uint8_t)~VQ_SHADER_FLAG_CONSTANTS_CLEAN;
    // The caller has overwritten a transform that is otherwise filled in automatically, so what
    // the renderer remembers about those values no longer holds.
    if (entry.semantic >= ShaderTool::CONSTANT_SEMANTIC_WORLD_TRANSFORM) {
        VQG_GetHighLevelRenderer()->ForgetAutomaticConstants();
    }
}

}  // namespace

// ---- Table ------------------------------------------------------------------------------------------

vq_shader_t* VQ_Graphics_GetShader(const char* path) {
    // Null comes back only when the table is full. A shader that failed to load is returned too
    // and stays in the table, so later calls get the same record without a new attempt;
    // VQG_IsShaderLoaded tells the difference.
    bool existing = false;
    vq_shader_t* shader = GetShaderRecord(path, &existing);
    if (!shader || existing) return shader;
    int result = LoadShaderRecord(shader, true, false);
    while (result == LOAD_FAILED || result == LOAD_TRY_AGAIN) {
        // FillShaderConstants needs empty tables, so the remains of a failed attempt go before the
        // next one. The retry passes reload as true.
        FreeShaderRecord(shader, false);
        if (result != LOAD_TRY_AGAIN) break;
        result = LoadShaderRecord(shader, true, true);
    }
    return shader;
}

bool VQG_IsShaderLoaded(const vq_shader_t* shader) { return shader && (shader->flags & VQ_SHADER_FLAG_LOADED); }

int VQ_Graphics_IsShaderReady(vq_shader_t* shader) {
    if (!shader) return 0;
    // Other threads wait here until the main thread has dealt with their entry. The main thread
    // must not wait, because it is the one that empties the queue.
    if (!VQ_Threading_IsMainThread()) {
        while (IsWaiting(shader)) VQ_Threading_Sleep(1);
    }
    if (!VQG_IsShaderLoaded(shader)) return 0;
    RendererImplementation* renderer = VQG_GetRenderer();
    return renderer && renderer->IsShaderProgramReady(shader) ? 1 : 0;
}

int VQ_Graphics_ReloadShader(vq_shader_t* shader) {
    if (!shader || !shader->name) return 0;
    VQG_GetHighLevelRenderer()->FlushPending();
    vq_shader_t copy;
    {
        EngineMutexScope lock(VQ_MUTEX_GET_SHADER);
        // The copy takes over the old tables and program while the record starts afresh in the
        // same place, so pointers held elsewhere stay valid. dependency_time is carried over
        // because the up-to-date check needs it.
        copy = *shader;
        vq_shader_t cleared = {};
        cleared.name = shader->name;
        cleared.fixed = shader->fixed;
        cleared.index = shader->index;
        cleared.dependency_time = shader->dependency_time;
        *shader = cleared;
    }
    int result;
    for (;;) {
        result = LoadShaderRecord(shader, true, true);
        if (result != LOAD_TRY_AGAIN) break;
        FreeShaderRecord(shader, false);
    }
    // Nothing was loaded, so the old contents go back as they were. In the other case they are
    // freed through the copy; both share one name pointer, which FreeShaderRecord leaves alone.
    if (result == LOAD_UNCHANGED) {
        *shader = copy;
    } else {
        // The old version goes, with its program; a failed load leaves the shader not loaded.
        FreeShaderRecord(&copy, true);
    }
    VQG_GetHighLevelRenderer()->ForgetAutomaticConstants();
    // The shader in use has new contents behind the same pointer, so comparing pointers would not
    // show the change.
    if (shader == VQG_GetHighLevelRenderer()->current_shader) VQG_GetHighLevelRenderer()->MarkShaderChanged();
    return result == LOAD_OK ? 1 : 0;
}

// ---- Names and constants ----------------------------------------------------------------------------

int32_t VQ_Graphics_GetShaderConstantIndex(vq_shader_t* s, const char* name) { return ConstantIndex(s, 0, name); }
int32_t VQ_Graphics_GetShaderVertexConstantIndex(vq_shader_t* s, const char* name) { return ConstantIndex(s, 1, name); }
int32_t VQ_Graphics_GetShaderPixelConstantIndex(vq_shader_t* s, const char* name) { return ConstantIndex(s, 2, name); }
void* VQ_Graphics_GetShaderConstant(vq_shader_t* s, int32_t index) { return ConstantValue(s, 0, index); }
void* VQ_Graphics_GetShaderVertexConstant(vq_shader_t* s, int32_t index) { return ConstantValue(s, 1, index); }
void* VQ_Graphics_GetShaderPixelConstant(vq_shader_t* s, int32_t index) { return ConstantValue(s, 2, index); }

void VQ_Graphics_SetShaderConstant(vq_shader_t* s, int32_t index, intptr_t, const void* value) {
    SetConstant(s, 0, index, value);
}
void VQ_Graphics_SetShaderVertexConstant(vq_shader_t* s, int32_t index, intptr_t, const void* value) {
    SetConstant(s, 1, index, value);
}
void VQ_Graphics_SetShaderPixelConstant(vq_shader_t* s, int32_t index, intptr_t, const void* value) {
    SetConstant(s, 2, index, value);
}

// Gives the slot declared for the buffer, not its position in the list; -1 means not found.
int32_t VQ_Graphics_GetShaderConstantBufferSlot(vq_shader_t* shader, const char* name) {
    if (!shader || !name) return -1;
    for (int32_t i = 0; i < shader->constant_buffer_count; i++) {
        if (shader->constant_buffers[i].name && strcmp(shader->constant_buffers[i].name, name) == 0)
            return shader->constant_buffers[i].slot;
    }
    return -1;
}

// Gives the position in the list, which is also the texture stage that VQG_ApplyShaderTextureSlots
// fills.
int32_t VQ_Graphics_GetShaderTextureSlot(vq_shader_t* shader, const char* name) {
    if (!shader || !name) return -1;
    for (int32_t i = 0; i < shader->texture_count; i++) {
        if (shader->textures[i].name && strcmp(shader->textures[i].name, name) == 0) return i;
    }
    return -1;
}

// The text belongs to the record and lasts until the shader is reloaded or freed.
const char* VQ_Graphics_GetShaderTags(vq_shader_t* shader) { return shader ? shader->tags : nullptr; }

static bool IsTagSeparator(char c) { return c == ' ' || c == ',' || c == ';'; }

int VQ_Graphics_ShaderHasTag(vq_shader_t* shader, const char* tag) {
    if (!shader || !shader->tags || !tag || !tag[0]) return 0;
    size_t length = strlen(tag);
    // A match counts only as a whole word, and the search goes on one character after a rejected
    // one. For "lit" in "unlit,lit" the match at 2 follows an 'n' and is rejected; the one at 6
    // follows a comma and ends the text.
    for (const char* p = shader->tags; (p = strstr(p, tag)) != nullptr; p++) {
        bool starts = p == shader->tags || IsTagSeparator(p[-1]);
        bool ends = p[length] == 0 || IsTagSeparator(p[length]);
        if (starts && ends) return 1;
    }
    return 0;
}

// Looks in the XML database of the shader's file on each call; the record keeps no copy of these
// parameters.
const char* VQ_Graphics_GetShaderUserParameter(vq_shader_t* shader, const char* name) {
    if (!shader || !shader->name || !name) return nullptr;
    const EngineDMDatabase* database = ShaderTool::XmlData::GetDatabase(shader->name);
    if (!database) return nullptr;
    return ShaderTool::XmlData::ArrayValue(ShaderTool::XmlData::FindArray(database, "user"), name, "value");
}

void VQ_Graphics_SetFontShader(vq_shader_t* shader) { VQG_GetHighLevelRenderer()->SetFontShader(shader); }

// ---- Constant buffers -----------------------------------------------------------------------------

uint32_t VQ_Graphics_GetMaximumConstantBufferSize(void) {
    RendererImplementation* renderer = VQG_GetRenderer();
    return renderer ? renderer->GetMaximumConstantBufferSize() : 0;
}

uint32_t VQ_Graphics_GetMaximumConstantBufferSlots(void) { return VQ_CONSTANT_BUFFER_SLOTS; }

void* VQ_Graphics_LockTemporaryConstantBuffer(uint32_t size, uint32_t slot, intptr_t value) {
    uint32_t maximum = VQ_Graphics_GetMaximumConstantBufferSize();
    if (size > maximum) {
        VQ_Popup(2, "Can't lock a temporary constant buffer with size greater than the maximum size (%u bytes).",
                 maximum);
        return nullptr;
    }
    if (slot >= VQ_CONSTANT_BUFFER_SLOTS) {
        VQ_Popup(2, "Slot index %u is out of bounds at temporary constant buffer locking (must be less than %u).", slot,
                 (unsigned)VQ_CONSTANT_BUFFER_SLOTS);
        return nullptr;
    }
    // A size of 0 passes the limit check above and gives null without a popup.
    if (!VQG_IsReady() || size == 0) return nullptr;
    VQG_GetHighLevelRenderer()->FlushPending();
    return VQG_GetRenderer()->AllocateTemporaryConstantBuffer(size, (int32_t)slot);
}

void VQ_Graphics_SetConstantBuffer(vq_constant_buffer_t* buffer, uint32_t slot) {
    if (slot >= VQ_CONSTANT_BUFFER_SLOTS) {
        VQ_Popup(2, "Slot index %u is out of bounds at setting constant buffer (must be less than %u).", slot,
                 (unsigned)VQ_CONSTANT_BUFFER_SLOTS);
        return;
    }
    if (!VQG_IsReady()) return;
    VQG_GetHighLevelRenderer()->FlushPending();
    // A null buffer is handed on as null for the slot.
    VQG_GetRenderer()->SetConstantBuffer(buffer ? buffer->buffer : nullptr, (int32_t)slot);
}

// ---- For the HighLevelRenderer ------------------------------------------------------------------------

void VQG_ApplyShaderTextureSlots(const vq_shader_t* shader, vq_texture_stage_t* stages, bool* textures_changed,
                                 bool* address_changed, bool* filters_changed) {
    // The three flags are only ever raised, so the caller has to clear them first. Stages beyond
    // the shader's own texture count stay untouched.
    int32_t count =
        shader->texture_count < (int32_t)VQ_TEXTURE_STAGES ? shader->texture_count : (int32_t)VQ_TEXTURE_STAGES;
    for (int32_t i = 0; i < count; i++) {
        const vq_shader_texture_slot_t& slot = shader->textures[i];
        vq_texture_stage_t& stage = stages[i];
        // The texture is compared as well, because a bitmap can get a new texture while its
        // pointer stays the same. A slot without a bitmap keeps what the stage has.
        if (slot.bitmap && (slot.bitmap != stage.bitmap || slot.bitmap->texture != stage.texture)) {
            stage.bitmap = slot.bitmap;
            stage.texture = slot.bitmap->texture;
            *textures_changed = true;
        }
        for (int k = 0; k < 3; k++) {
            if (slot.address[k] != 0 && slot.address[k] != stage.address[k]) {
                stage.address[k] = slot.address[k];
                *address_changed = true;
            }
            // Zero means that the shader doesn't set this filter, and the stage keeps its own. In
            // the third entry, the mip filter, a 3 is applied as 2.
            int32_t filter = slot.filter[k];
            if (k == 2 && filter == 3) filter = 2;
            if (filter != 0 && filter != stage.filter[k]) {
                stage.filter[k] = filter;
                *filters_changed = true;
            }
        }
        // Unlike the address and filter values, a 0 is applied here too, so a stage doesn't keep
        // the comparison of an earlier shader.
        if (stage.filter_flag != slot.compare) {
            stage.filter_flag = slot.compare;
            *filters_changed = true;
        }
    }
}

static void UpdateList(vq_shader_t* shader, ConstantBlock* block, const float* world, const float* view,
                       const float* projection, const float* view_world) {
    for (int32_t i = 0; i < block->count; i++) {
        ShaderTool::ConstantBlockEntry& entry = block->entries[i];
        // A matrix takes 16 floats, 64 bytes. Smaller entries are skipped, as the copy below would
        // run past their end.
        if (entry.semantic < ShaderTool::CONSTANT_SEMANTIC_WORLD_TRANSFORM ||
            entry.semantic > ShaderTool::CONSTANT_SEMANTIC_PROJECTION_TRANSFORM || entry.size < 64 || !entry.value)
            continue;
        float value[16];
        switch (entry.semantic) {
            case ShaderTool::CONSTANT_SEMANTIC_WORLD_TRANSFORM:
                memcpy(value, world, sizeof value);
                break;
            case ShaderTool::CONSTANT_SEMANTIC_WORLD_VIEW_TRANSFORM:
                memcpy(value, view_world, sizeof value);
                break;
            case ShaderTool::CONSTANT_SEMANTIC_WORLD_VIEW_PROJECTION_TRANSFORM:
                // Starts from the finished view_world product, so one multiplication is enough.
                MultiplyMatrix4x4(projection, view_world, value);
                break;
            case ShaderTool::CONSTANT_SEMANTIC_VIEW_TRANSFORM:
                memcpy(value, view, sizeof value);
                break;
            case ShaderTool::CONSTANT_SEMANTIC_VIEW_PROJECTION_TRANSFORM:
                MultiplyMatrix4x4(projection, view, value);
                break;
            // The range check above lets through nothing beyond the projection semantic, which is
            // handled here.
            default:
                memcpy(value, projection, sizeof value);
                break;
        }
        // An unchanged matrix isn't marked dirty, so repeated calls with the same transforms cost
        // only the comparison.
        if (memcmp(entry.value, value, sizeof value) == 0) continue;
        memcpy(entry.value, value, sizeof value);
        entry.dirty = true;
        shader->flags &= (uint8_t)~VQ_SHADER_FLAG_CONSTANTS_CLEAN;
    }
}

void VQG_UpdateAutomaticConstants(vq_shader_t* shader, const float* world, const float* view, const float* projection,
                                  const float* view_world) {
    if (!shader) return;
    UpdateList(shader, &shader->vertex_constants, world, view, projection, view_world);
    UpdateList(shader, &shader->pixel_constants, world, view, projection, view_world);
}

// ---- Renderer start-up and shutdown -------------------------------------------------------------------

void VQG_StartShaderTranslator(RendererImplementation* renderer, bool developer) {
    g_translator = VQ_Threading_CreateMutex("ShaderTranslator");
    // Without a renderer both values are 0.
    g_target = renderer ? renderer->GetShaderTarget() : 0;
    g_level = renderer ? renderer->GetShaderLevel() : 0;
    // Possible only now that the mutex exists; from here on LoadShaderRecord accepts work.
    TranslatorLock lock;
    ShaderTool::GetDriver().Initialize(g_target, g_level, "", developer);
}

void VQG_StopShaderTranslator(void) {
    // No thread may be inside a translation at this point, since its lock would lose the mutex.
    VQ_Threading_DestroyMutex(g_translator);
    // LoadShaderRecord tests this pointer and fails at once while it is null.
    g_translator = nullptr;
}

void VQG_ReloadShadersAfterRendererStart(void) {
    VQG_GetHighLevelRenderer()->ForgetAutomaticConstants();
    for (int32_t i = 0; i < g_high_water; i++) {
        vq_shader_t* shader = &g_table[i];
        if (!shader->name) continue;
        // Only names that end in ".xml" stand for files that can be read again: "fx/blur.xml" has
        // 11 characters and is compared from position 7. The test is case-sensitive, and other
        // records, such as "!NONE", are passed over.
        size_t length = strlen(shader->name);
        if (length < 4 || strcmp(shader->name + length - 4, ".xml") != 0) continue;
        // Constant values survive; a shader claimed before the renderer ran gets its tables now.
        LoadShaderRecord(shader, !HasTables(shader), true);
    }
}

// Needs the renderer to be still alive, or the programs are only forgotten. Names, tables and
// constant values stay for VQG_ReloadShadersAfterRendererStart.
void VQG_DestroyShaderPrograms(void) {
    RendererImplementation* renderer = VQG_GetRenderer();
    for (int32_t i = 0; i < g_high_water; i++) {
        vq_shader_t* shader = &g_table[i];
        if (!shader->name) continue;
        if (shader->program && renderer) renderer->DestroyShaderProgram(shader);
        shader->program = nullptr;
        shader->flags &= (uint8_t)~VQ_SHADER_FLAG_LOADED;
    }
}

void VQI_ProcessQueuedShaders(void) {
    std::vector<ShaderTool::CompiledShader*> entries;
    {
        EngineMutexScope lock(VQ_MUTEX_RESOURCE_QUEUE);
        // Takes the whole queue in one step, so loading threads can add entries while the programs
        // are created without the lock. Those wait for the next call.
        entries.swap(g_queue);
    }
    for (ShaderTool::CompiledShader* entry : entries) {
        if (entry->shader && entry->shader->name)
            CreateShaderProgramOrQueue(entry->shader, entry->description, entry->code);
        {
            EngineMutexScope lock(VQ_MUTEX_RESOURCE_QUEUE);
            // Done after the attempt, whether it worked or not: removed earlier, a waiting thread
            // could find the shader not loaded; never removed, it would wait forever.
            auto found = std::find(g_waiting.begin(), g_waiting.end(), entry->shader);
            if (found != g_waiting.end()) g_waiting.erase(found);
        }
        delete entry;
    }
}

// ---- Built-in shaders ---------------------------------------------------------------------------------

vq_shader_t* VQG_CreateShaderFromXmlText(const char* name, const char* xml, const ShaderCodeSet& code) {
    // A record that already has this name is returned as it is, and xml and code are then not
    // used. A new one needs a running translator, since the shared driver reads the text.
    bool existing = false;
    vq_shader_t* shader = GetShaderRecord(name, &existing);
    if (!shader || existing) return shader;
    bool read = false, created = false;
    nString error;
    {
        TranslatorLock lock;
        ShaderTool::Driver& driver = ShaderTool::GetDriver();
        read = driver.Reader().ReadText(xml, true);
        if (read) {
            FillShaderConstants(shader, driver.Description());
            created = CreateShaderProgramOrQueue(shader, driver.Description(), code);
        } else {
            // The error text has to be taken before the reset; the popup follows once the lock is
            // released.
            driver.Log("");
            error = driver.MainLog().text;
        }
        driver.Reset();
    }
    if (!read) VQ_Popup(2, "Failed to translate shader '%s':\n%s", name, error.Get());
    if (created) return shader;
    // Unlike VQ_Graphics_GetShader, a failure gives the slot back, so a later call with the same
    // name tries again.
    VQG_FreeBuiltinShader(shader);
    return nullptr;
}

void VQG_FreeBuiltinShader(vq_shader_t* shader) {
    if (!shader) return;
    VQG_GetHighLevelRenderer()->ForgetAutomaticConstants();
    FreeShaderRecord(shader, true);
    // The name is freed under the lock because a search in another thread may be comparing it. The
    // empty record that remains marks the slot as free, and g_high_water stays where it is.
    EngineMutexScope lock(VQ_MUTEX_GET_SHADER);
    free(shader->name);
    *shader = vq_shader_t{};
}

void VQG_ResetShaderTable(void) {
    {
        // Queued entries point to records that are about to be cleared, so they go first.
        EngineMutexScope lock(VQ_MUTEX_RESOURCE_QUEUE);
        for (auto* entry : g_queue) delete entry;
        g_queue.clear();
        g_waiting.clear();
    }
    for (int32_t i = 0; i < g_high_water; i++) {
        if (!g_table[i].name) continue;
        // The program is dropped without being destroyed, so VQG_DestroyShaderPrograms has to run
        // before this, while the renderer still exists.
        g_table[i].program = nullptr;
        FreeShaderRecord(&g_table[i], false);
        free(g_table[i].name);
        g_table[i] = vq_shader_t{};
    }
    g_high_water = 0;
}

int32_t VQG_CountShaders(void) {
    EngineMutexScope lock(VQ_MUTEX_GET_SHADER);
    int32_t count = 0;
    // Counts claimed slots, including shaders that failed to load; gaps below g_high_water add 0.
    for (int32_t i = 0; i < g_high_water; i++) count += g_table[i].name != nullptr;
    return count;
}
