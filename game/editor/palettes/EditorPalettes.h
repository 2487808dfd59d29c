#pragma once
// The stage editor's ten palettes, each an EditorPaletteTemplate instance with its own items,
// drawing and placing: actors, lights, sound sources, markers and cameras (Add Objects tab),
// ground and wall tiles (the Ground and Walls tabs, which paint instead of placing), ground
// decals, particle emitters and scriptable surfaces. The editor screen owns one of each.
#include <memory>
#include <string>

#include "editor/palettes/EditorPaletteTemplate.h"
#include "stage/Stage.h"
#include "stage/StageCamera.h"

class ActorType;
class GroundTileType;
class ParticleEffect;
class ParticleSystem;

class EditorActorPalette : public EditorPaletteTemplate<ActorType*, Actor> {
public:
    EditorActorPalette();
    void LoadItems() override;
    StageObject* CreateObject() override;
    void DrawItem(Item& item, UIComp* button) override;
    // The label of an actor type file: no "actors/", no extension.
    static std::string Label(const char* file);
};

// One light template: the light and its cone angle in radians (the stage's light keeps no cone,
// so the angle stays with the template and its label).
struct EditorLightTemplate {
    std::shared_ptr<StageLight> light;
    float cone_angle = 3.14159265f;
};

// Light templates of "editor.xml" ("light_templates").
class EditorLightPalette : public EditorPaletteTemplate<EditorLightTemplate, StageLight> {
public:
    EditorLightPalette();
    void LoadItems() override;
    StageObject* CreateObject() override;
    void DrawItem(Item& item, UIComp* button) override;
    // "r,g,b,a": a missing field 1, an empty one 0; false (and white) when a field is not a finite
    // number.
    static bool ReadColour(const char* text, float out[4]);
    // "x,y,z": missing fields 1, normalised unless its length is 0; false (and 1,1,1 normalised)
    // when a field is not a finite number.
    static bool ReadDirection(const char* text, float out[3]);
    // The label: "SPOT 45" for a spot light, else the type's name.
    static std::string Label(const EditorLightTemplate& light);
};

// One sound-source item: the template source and the range pair its label shows.
struct EditorSoundTemplate {
    std::shared_ptr<StageSoundSource> source;
    float range[2] = {0, 0};
};

class EditorSoundSourcePalette : public EditorPaletteTemplate<EditorSoundTemplate, StageSoundSource> {
public:
    EditorSoundSourcePalette();
    void LoadItems() override;
    StageObject* CreateObject() override;
    void DrawItem(Item& item, UIComp* button) override;
};

// Marker templates of "editor.xml" ("marker_templates").
class EditorMarkerPalette : public EditorPaletteTemplate<std::shared_ptr<StageMarker>, StageMarker> {
public:
    EditorMarkerPalette();
    void LoadItems() override;
    StageObject* CreateObject() override;
    void DrawItem(Item& item, UIComp* button) override;
};

class EditorCameraPalette : public EditorPaletteTemplate<std::shared_ptr<StageCamera>, StageCamera> {
public:
    EditorCameraPalette();
    StageObject* CreateObject() override;
    void DrawItem(Item& item, UIComp* button) override;
};

// CLEAR first (a null type), then every loaded ground tile type. Creates nothing.
class EditorGroundTilePalette : public EditorPaletteTemplate<GroundTileType*, StageObject> {
public:
    EditorGroundTilePalette();
    void LoadItems() override;
    StageObject* GetLastCreatedObject() override { return nullptr; }
    void DrawItem(Item& item, UIComp* button) override;
};

// One wall palette entry: the erase entry (both empty), a brush script or a tileset.
struct EditorWallTile {
    std::string tileset_id;
    std::string brush_script;
};

class EditorWallTilePalette : public EditorPaletteTemplate<EditorWallTile, StageObject> {
public:
    EditorWallTilePalette();
    void LoadItems() override;
    void DrawItem(Item& item, UIComp* button) override;
    // Whether the tags text holds "HIDE_IN_EDITOR" as a whole word.
    static bool IsHidden(const char* tags);
    // The actor type a tileset's button pictures: the first output of its straight inner wall, or,
    // in a tileset named by the patterns' tile ids, of its straight wall (null without one).
    static ActorType* PreviewPiece(const char* tileset_id);
};

// One decal entry: the prototype decal (never in a stage) with the picture or the font it places.
struct EditorDecalTemplate {
    std::shared_ptr<StageGroundDecal> decal;
    vq_bitmap_t* bitmap = nullptr;
    vq_font_t* font = nullptr;
};

// The text entry first, then the pictures of "ground-decals/" (*.png, then *.jpg).
class EditorGroundDecalPalette : public EditorPaletteTemplate<EditorDecalTemplate, StageGroundDecal> {
public:
    EditorGroundDecalPalette();
    void LoadItems() override;
    StageObject* CreateObject() override;
    void DrawItem(Item& item, UIComp* button) override;
};

// One emitter entry: the effect, and the live preview drawn in its button (owned by the entry,
// deleted when the palette releases its entries).
struct ParticleEmitterTemplate {
    ParticleEffect* effect = nullptr;
    std::unique_ptr<ParticleSystem> preview;
    float preview_scale = 1.0f;
};

class EditorParticleEmitterPalette : public EditorPaletteTemplate<ParticleEmitterTemplate, StageParticleEmitter> {
public:
    EditorParticleEmitterPalette();
    ~EditorParticleEmitterPalette() override;
    void LoadItems() override;
    StageObject* CreateObject() override;
    void ReleaseItem(Item& item) override;
    void BeginItemDraw(UIComp* button) override;
    void DrawItem(Item& item, UIComp* button) override;
};

class EditorScriptableSurfacePalette : public EditorPaletteTemplate<std::string, StageScriptableSurface> {
public:
    EditorScriptableSurfacePalette();
    void LoadItems() override;
    StageObject* CreateObject() override;
    void DrawItem(Item& item, UIComp* button) override;
};

// The shared steps of placing: the ground point under the pointer (false when the camera's ray
// misses the plane) and the record of what was made.
namespace PalettePlacing {
bool PointerAtHeight(float z, float out[3]);
}
