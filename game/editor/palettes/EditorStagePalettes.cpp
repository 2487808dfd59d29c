// The palettes that place ground decals, particle emitters and scriptable surfaces.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/CoreServices.h"
#include "core/vq_api.h"
#include "editor/palettes/EditorPaletteGraphics.h"
#include "editor/palettes/EditorPaletteSupport.h"
#include "editor/palettes/EditorPalettes.h"
#include "filesystem/FileSystemService.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "particles/ModelParticleBatcher.h"
#include "particles/ParticleDraw.h"
#include "render/StageRenderLists.h"
#include "stage/ParticleSystem.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {

// Pi / 4, which is 45 degrees in radians: the slant of text drawn across a button.
const float kQuarterTurn = 0.7853982f;

// Every path of the folder matching the wildcards, in listing order.
template <class F>
void ForEachFile(const char* folder, const char* wildcards, F each) {
    // The list is freed once the loop ends, so `each` has to copy a path it wants to keep, as
    // AppendItem does for the name. A null list yields no calls.
    vq_string_list_t* files = VQ_FileSystem_FindFiles(folder, wildcards, 0);
    for (int i = 0; files && i < files->count; ++i)
        if (files->items[i]) each(files->items[i]);
    if (files) VQ_FreeStringList(files);
}

// A particle system's bitmap quads go to the stage's particle batches and its models to the stage's
// batcher, which the stage flushes in its own pass and empties at its next frame: a preview drawn in
// the UI pass is flushed here, inside the caller's transform, or it is never seen.
void DrawParticlesNow(ParticleSystem* system) {
    Stage* stage = Stage::Get();
    ModelParticleBatcher* batcher = Particles_GetStageBatcher();
    if (!stage || !batcher) {
        system->Draw(0);
        system->Draw(1);
        return;
    }
    // Emptied first so that just this preview is flushed below. Whatever the stage had queued in
    // the batcher and the particle batches is dropped here, so this must not run between the stage
    // filling them and flushing them.
    batcher->BeginFrame();
    for (int i = Stage::BITMAP_BATCH_PARTICLES_LOW; i <= Stage::BITMAP_BATCH_PARTICLES_HIGH; ++i)
        stage->bitmap_batches[i].Clear();
    system->Draw(0);
    system->Draw(1);
    PaletteGfx::SetRenderStateInt(1, 2);
    PaletteGfx::SetRenderStateBool(2, 1);
    PaletteGfx::SetRenderStateBool(4, 1);
    batcher->Draw(0);
    PaletteGfx::SetRenderStateBool(4, 0);
    batcher->Draw(1);
    for (int i = Stage::BITMAP_BATCH_PARTICLES_LOW; i <= Stage::BITMAP_BATCH_PARTICLES_HIGH; ++i) {
        stage->bitmap_batches[i].Flush();
        // Cleared again so that none of the preview's quads are left for the stage's own pass.
        stage->bitmap_batches[i].Clear();
    }
    PaletteGfx::SetRenderStateBool(2, 0);
    PaletteGfx::SetRenderStateInt(1, 0);
}

}  // namespace

// ---- Ground decals ----

EditorGroundDecalPalette::EditorGroundDecalPalette() { SetName("GroundDecalPalette"); }

// The text entry is named "text" and goes through the filter like the pictures, so it heads the
// list just while the filter lets it through. The decals are prototypes that DrawItem and
// CreateObject read from.
void EditorGroundDecalPalette::LoadItems() {
    EditorDecalTemplate text;
    text.decal = std::make_shared<StageGroundDecal>();
    text.decal->id.Set("text");
    text.font = ScreenManager::Data().default_font;
    text.decal->SetTextDecal(text.font, "Text");
    AppendItem("text", text);
    auto add_picture = [this](const char* path) {
        EditorDecalTemplate picture;
        picture.decal = std::make_shared<StageGroundDecal>();
        picture.decal->id.Set(path);
        picture.decal->bitmap.Set(path);
        picture.bitmap = PaletteGfx::GetBitmap(path);
        AppendItem(path, picture);
    };
    ForEachFile("ground-decals/", "*.png", add_picture);
    ForEachFile("ground-decals/", "*.jpg", add_picture);
}

// Places the chosen decal on the ground under the pointer, turned by rand() times 2 pi over 2^31:
// a draw of 1073741824 gives half a turn. The divisor suits a RAND_MAX of 2^31 - 1, with which the
// angles span a full turn.
StageObject* EditorGroundDecalPalette::CreateObject() {
    Item* item = GetSelectedItem();
    Stage* stage = Stage::Get();
    float pointer[2], point[2];
    PaletteSupport::Pointer(pointer);
    if (!item || !item->value.decal || !stage) return nullptr;
    // The early exits leave the last created object as it was, while a creation below that returns
    // null replaces it with null.
    if (!isfinite(pointer[0]) || !isfinite(pointer[1]) || !stage->ScreenToGround(pointer[0], pointer[1], point))
        return nullptr;
    // Placing is editing, not play: the angle comes from rand() and is saved with the stage.
    const float angle = (float)rand() * 6.2831855f / 2147483648.0f;
    const float white[4] = {1, 1, 1, 1};
    StageGroundDecal* decal = nullptr;
    if (item->value.decal->decal_type == StageGroundDecal::kTextDecal)
        decal = stage->CreateTextDecalOnGround(item->value.font, item->value.decal->text.Get(), point[0], point[1],
                                               white, angle, 1.0f);
    else
        decal = stage->CreateDecalOnGround(item->value.bitmap, point[0], point[1], white, angle, 1.0f);
    SetLastCreatedObject(decal);
    return decal;
}

void EditorGroundDecalPalette::DrawItem(Item& item, UIComp* button) {
    PaletteSupport::SetColour(1, 1, 1, 1);
    const StageGroundDecal* decal = item.value.decal.get();
    if (!decal) return;
    if (decal->decal_type == StageGroundDecal::kTextDecal) {
        PaletteSupport::SetTextState(VQ_ALIGN_CENTER, 1, 1, kQuarterTurn, 0);
        float x = 0, y = 0;
        if (item.value.font) PaletteGfx::DrawText(item.value.font, &x, &y, decal->text.Get());
        PaletteSupport::ResetTextState();
        return;
    }
    if (!item.value.bitmap) return;
    PaletteSupport::DrawFitted(item.value.bitmap, button);
    // Compared by address, since `item` is the entry inside the list. The selected picture's name
    // goes under it: on a 100 high button y is 60, and the edge is at 50.
    if (&item != GetSelectedItem()) return;
    PaletteSupport::SetTextState(VQ_ALIGN_HCENTER, 0.6f, 0.6f, 0, 0);
    PaletteSupport::DrawLabel(PaletteSupport::DisplayName(decal->bitmap.Get(), "ground-decals/").c_str(), 0,
                              0.6f * button->unscaled_height);
    PaletteSupport::ResetTextState();
}

// ---- Particle emitters ----

EditorParticleEmitterPalette::EditorParticleEmitterPalette() { SetName("ParticleEmitterPalette"); }

// Clears here, while ReleaseItem still resolves to this class's version.
EditorParticleEmitterPalette::~EditorParticleEmitterPalette() { ClearItems(); }

// An entry is kept even when its effect is null: DrawItem then shows no preview or label and
// CreateObject places an emitter without an effect. The move is needed because the entry holds a
// unique_ptr. Previews are made later, in DrawItem, so loading the folder creates no particle
// systems.
void EditorParticleEmitterPalette::LoadItems() {
    ForEachFile("effects/", "*.xml", [this](const char* path) {
        ParticleEmitterTemplate entry;
        entry.effect = ParticleEffectLibrary::GetEffect(path);
        AppendItem(path, std::move(entry));
    });
}

StageObject* EditorParticleEmitterPalette::CreateObject() {
    Item* item = GetSelectedItem();
    Stage* stage = Stage::Get();
    float point[3];
    if (!item || !stage || !PalettePlacing::PointerAtHeight(0, point)) return nullptr;
    StageParticleEmitter* emitter = stage->CreateParticleEmitter(point);
    if (emitter) {
        // The effect is passed by the item's name, which is its file path.
        emitter->SetEffect(item->value.effect ? item->name.c_str() : nullptr);
        emitter->SetEmitInterval(0.5f);
    }
    SetLastCreatedObject(emitter);
    return emitter;
}

void EditorParticleEmitterPalette::ReleaseItem(Item& item) { item.value.preview.reset(); }

// Clears the depth before a button is drawn, so that depth left by the previous button's models
// cannot hide this preview. State 4 is switched on just for the clear.
void EditorParticleEmitterPalette::BeginItemDraw(UIComp*) {
    PaletteGfx::SetRenderStateBool(4, 1);
    PaletteGfx::ClearDepth(1.0f);
    PaletteGfx::SetRenderStateBool(4, 0);
}

void EditorParticleEmitterPalette::DrawItem(Item& item, UIComp* button) {
    PaletteSupport::SetColour(1, 1, 1, 1);
    ParticleEmitterTemplate& entry = item.value;
    if (!entry.effect) return;
    // The preview is a particle system of its own with pools, so the effect library clears it
    // with every other system before it deletes the components its particles name.
    if (!entry.preview) entry.preview.reset(new ParticleSystem());
    const float origin[3] = {0, 0, 0};
    const float radius = entry.preview->GetBoundingRadius(origin);
    // Fits the diameter to the button: width 64 and radius 80 give 64 / 160 = 0.4. The stored
    // scale can shrink but not grow, so the preview does not pulse as its particles spread and
    // die.
    float fit = radius > 0 ? button->unscaled_width / (2.0f * radius) : 1.0f;
    fit = fit > 0 ? (fit < 1 ? fit : 1) : 0;
    if (fit < entry.preview_scale) entry.preview_scale = fit;
    // Spawns again once the last particle is gone, which makes the effect loop in its button.
    if (entry.preview->GetParticleCount() == 0) {
        const float angles[3] = {0, 0, 0};
        const float no_delay = 0;
        ParticleEffectLibrary::SpawnEffect(entry.effect, entry.preview.get(), origin, angles, &no_delay, nullptr,
                                           false);
    }
    // A fixed step per draw, so the preview's speed follows the frame rate and not the clock.
    entry.preview->Update(0.01f);
    float scale[16] = {
        entry.preview_scale, 0, 0, 0, 0, entry.preview_scale, 0, 0, 0, 0, entry.preview_scale, 0, 0, 0, 0, 1};
    PaletteGfx::PushWorldTransform(scale);
    DrawParticlesNow(entry.preview.get());
    PaletteGfx::PopWorldTransform();
    // The label needs white, normal blending and depth 0, whatever the particles left behind.
    PaletteSupport::ResetTextState();
    const float zero = 0;
    PaletteGfx::SetDepth(&zero);
    // "effects/fire_big-red.xml" reads "fire big red".
    std::string label =
        PaletteSupport::ReplaceChars(PaletteSupport::DisplayName(item.name.c_str(), "effects/"), "_-", ' ');
    PaletteSupport::DrawButtonLabel(label, button, 0.36f * button->unscaled_height);
}

// ---- Scriptable surfaces ----

EditorScriptableSurfacePalette::EditorScriptableSurfacePalette() { SetName("ScriptableSurfacePalette"); }

// The path serves twice: as the name the filter searches and as the script handed to the surface.
void EditorScriptableSurfacePalette::LoadItems() {
    ForEachFile("scriptable-surfaces/", "*.nut", [this](const char* path) { AppendItem(path, std::string(path)); });
}

StageObject* EditorScriptableSurfacePalette::CreateObject() {
    Item* item = GetSelectedItem();
    Stage* stage = Stage::Get();
    float point[3];
    if (!item || !stage || !PalettePlacing::PointerAtHeight(0, point)) return nullptr;
    StageScriptableSurface* surface = stage->CreateScriptableSurface(point);
    if (surface) surface->SetScript(item->value.c_str());
    SetLastCreatedObject(surface);
    return surface;
}

void EditorScriptableSurfacePalette::DrawItem(Item& item, UIComp* button) {
    PaletteSupport::SetColour(1, 1, 1, 1);
    if (item.value.empty()) return;
    const std::string label = PaletteSupport::DisplayName(item.value.c_str(), "scriptable-surfaces/");
    PaletteSupport::SetTextState(VQ_ALIGN_CENTER, 0.6f, 0.6f, kQuarterTurn, 0);
    PaletteSupport::DrawLabel(label.c_str(), 0, 0);
    // The selected entry repeats its name level and below the button, since 0.6 of the height lies
    // past the edge at 0.5; the new text state replaces the slant.
    if (&item == GetSelectedItem()) {
        PaletteSupport::SetColour(1, 1, 1, 1);
        PaletteSupport::SetTextState(VQ_ALIGN_HCENTER, 0.6f, 0.6f, 0, 0);
        PaletteSupport::DrawLabel(label.c_str(), 0, 0.6f * button->unscaled_height);
    }
    PaletteSupport::ResetTextState();
}
