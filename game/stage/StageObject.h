#pragma once
// Everything placed in a stage is a StageObject of one of eight kinds, taken from a fixed pool
// (StageObjectPools) and returned to it on deletion. A StageObjectHandle survives the reuse of
// an object's memory: it resolves only while the object lives the life it was set on.
#include <cmath>
#include <cstdint>

#include "core/TagSet.h"
#include "core/TransformNode.h"
#include "core/nArray.h"
#include "core/nString.h"
#include "stage/ParticleSystem.h"

class Stage;
class Actor;
struct vq_sound_t;
struct vq_bitmap_t;
struct vq_font_t;
class KeyValue;
class KeyValueStore;
struct SpatialNode;

enum StageObjectKind {
    STAGE_OBJECT_UNKNOWN = 0,
    STAGE_OBJECT_LIGHT = 1,
    STAGE_OBJECT_MARKER = 2,
    STAGE_OBJECT_ACTOR = 3,
    STAGE_OBJECT_SOUND_SOURCE = 4,
    STAGE_OBJECT_GROUND_DECAL = 5,
    STAGE_OBJECT_PARTICLE_EMITTER = 6,
    STAGE_OBJECT_SCRIPTABLE_SURFACE = 7,
    STAGE_OBJECT_CAMERA = 8,
};

struct StageObjectBounds {
    float centre[3];
    float extent;
    float min[3];
    float max[3];
};

class StageObject {
public:
    explicit StageObject(int32_t kind);
    virtual ~StageObject();
    // Clears the object for a new life from its pool.
    virtual void Reset();
    // Detaches parent and children, clears the key values; serial 0.
    virtual void Release();
    virtual void SetScale(float scale);
    virtual void CopyFrom(const StageObject* other);
    virtual void UpdateTransformMatrix() { transform.node.UpdateWorldMatrix(); }
    virtual void RefreshVisualState() {}
    virtual void Draw(int pass) {}
    virtual void UpdateVisible(float dt) {}
    // This object's matrix, then every child's, then this object's box.
    virtual void OnTransformChanged();
    // The first two steps of OnTransformChanged: this object's matrix, then every child's.
    void UpdateTransformAndChildren();
    virtual void UpdateBoundingBox();
    virtual void OnCommand(const char* name, const char* value) {}
    virtual void OnKeyValueChanged(KeyValue* value) {}
    virtual void OnGameStart() {}
    virtual void OnPauseChanged(bool paused) {}

    static int GetNumberOfKinds() { return 8; }
    static int32_t KindFromIndex(int index) { return index + 1; }
    static const char* KindToString(int32_t kind);
    static int32_t KindFromString(const char* text);

    bool IsKind(int32_t k) const { return kind == k; }
    bool IsVisible() const { return visible != 0; }
    void SetVisible(bool on) { visible = on ? 1 : 0; }
    StageObject* GetParent() const { return parent; }
    bool IsInSpatialDatabase() const { return spatial_node != nullptr; }
    // Refuses (with a report) a link that would make a cycle; re-applies the own transform.
    void SetParent(StageObject* newParent);
    int GetNumberOfChildren() const { return children.Count(); }
    StageObject* GetChild(int index) const { return children[index]; }
    void GetWorldPosition(float out[3]) const { transform.node.GetWorldPosition(out); }

    // Kind, serial and box first: together with the table pointer they fill one cache line,
    // which is all a spatial query reads of an object. The node and the links follow: a moving
    // object's step reads and writes these first lines and leaves the rest alone.
    int32_t kind;
    int32_t serial_number;
    StageObjectBounds bounds;
    StageObjectTransform transform;
    SpatialNode* spatial_node;
    int32_t spatial_slot;  // its index in the spatial node's arrays (the database keeps it)
    Stage* stage;
    StageObject* parent;
    nArray<StageObject*> children;
    int32_t visible;
    bool started;
    nString id;
    int32_t reference_number;
    int32_t puid;
    int32_t load_reference_number;
    KeyValueStore* key_values;  // owned; made with the object
    TagSet tags;

private:
    StageObject(const StageObject&) = delete;
    StageObject& operator=(const StageObject&) = delete;
};

class StageObjectHandle {
public:
    StageObjectHandle() : object_(nullptr), serial_(0) {}
    void Set(StageObject* object) {
        object_ = object;
        serial_ = object ? object->serial_number : 0;
    }
    StageObject* Get() const {
        return object_ && serial_ != 0 && serial_ == object_->serial_number ? object_ : nullptr;
    }

private:
    StageObject* object_;
    int32_t serial_;
};

// The kinds whose own behaviour arrives with their subsystems hold only what the stage core
// reads; they are filled in place.
class StageLight : public StageObject {
public:
    StageLight() : StageObject(STAGE_OBJECT_LIGHT) { ResetLight(); }
    void Reset() override {
        StageObject::Reset();
        ResetLight();
    }
    void ResetLight() {
        light_type = 1;
        radius = 200.0f;
        spot_falloff_length = 36.0f;
        colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
        intensity = 1.0f;
        direction[0] = 1.0f;
        direction[1] = direction[2] = 0.0f;
        cast_shadows = false;
        draw_hilight = affects_dynamic_actors = affects_static_actors = true;
        glow_bitmap.Clear();
    }
    enum { kPoint = 1, kDirectional = 2, kSpot = 3 };
    // "POINT" 1, "DIRECTIONAL" 2, "SPOT" 3; other numbers are "UNKNOWN", other names 0.
    static const char* GetTypeName(int32_t type);
    static int32_t TypeFromString(const char* text);
    void SetTypeFromString(const char* text) { light_type = TypeFromString(text); }
    // Linear falloff 0..1 to the radius; a light without a positive radius reaches nothing.
    float GetIntensityAt(const float point[3]) const;
    float GetIntensityAtSurface(const float point[3], const float normal[3]) const;
    // The same for a light at L of radius r: clamp((r - d) / r), and that times N.(L - P) / d for a
    // surface (nothing when the surface faces away or the point is closer than 1e-6 to the light).
    static inline float DistanceFalloff(const float L[3], float r, const float P[3]) {
        if (!(r > 0.0f)) return 0.0f;
        float d[3] = {L[0] - P[0], L[1] - P[1], L[2] - P[2]};
        float f = (r - sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])) / r;
        return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
    }
    static inline float SurfaceFalloff(const float L[3], float r, const float P[3], const float N[3]) {
        if (!(r > 0.0f)) return 0.0f;
        float d[3] = {L[0] - P[0], L[1] - P[1], L[2] - P[2]};
        float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // Out of reach (or NaN): r - d would not be positive, so nothing, without the root.
        if (!(d2 < r * r)) return 0.0f;
        float distance = sqrtf(d2);
        if (!(distance >= 1e-6f)) return 0.0f;
        float lambert = (N[0] * d[0] + N[1] * d[1] + N[2] * d[2]) / distance;
        if (!(lambert > 0.0f)) return 0.0f;
        float f = lambert * (r - distance) / r;
        return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
    }
    bool AffectsSphere(const float centre[3], float sphereRadius) const;
    // Neither rebuilds the lighting grid: the editor refreshes the stage's lighting afterwards.
    void SetRadius(float newRadius);
    void SetColor(float r, float g, float b);
    // Copies every light parameter, intensity included (it is saved with the light).
    void CopyFrom(const StageObject* other) override;
    // The direction follows the world angle; the box is the radius.
    void OnTransformChanged() override;
    void UpdateBoundingBox() override;
    int32_t light_type;
    float radius;
    float spot_falloff_length;
    float colour[4];
    float intensity;
    float direction[3];
    bool cast_shadows;
    bool draw_hilight;
    bool affects_dynamic_actors;
    bool affects_static_actors;
    nString glow_bitmap;  // bitmap name; empty for none
};

class StageMarker : public StageObject {
public:
    StageMarker() : StageObject(STAGE_OBJECT_MARKER), radius(60.0f) {}
    void Reset() override {
        StageObject::Reset();
        radius = 60.0f;
        value.Clear();
    }
    void CopyFrom(const StageObject* other) override {
        StageObject::CopyFrom(other);
        if (!other || other->kind != STAGE_OBJECT_MARKER) return;
        radius = static_cast<const StageMarker*>(other)->radius;
        value = static_cast<const StageMarker*>(other)->value;
    }
    float radius;
    nString value;
};

// A positional or ambient sound, or a music switch, started by play start, by the listener
// coming within its radius or by the command "TriggerStart" (StageSoundSource.cpp).
class StageSoundSource : public StageObject {
public:
    enum { kPositional = 0, kAmbient = 1, kChangeMusicTrack = 2 };
    StageSoundSource() : StageObject(STAGE_OBJECT_SOUND_SOURCE) { ResetSource(); }
    void Reset() override {
        StageObject::Reset();
        ResetSource();
    }
    void ResetSource() {
        radius = 256.0f;
        play_type = kPositional;
        sound.Clear();
        sound_handle_ = nullptr;
        resolved_sound_.Clear();
        looping = false;
        volume = 1.0f;
        frequency = 1.0f;
        channel = 0;
        triggered = false;
        trigger_playing_once_per_level = trigger_on_game_start = false;
        trigger_on_enter_radius = trigger_end_on_leave_radius = true;
    }
    void Release() override;
    void CopyFrom(const StageObject* other) override;
    void UpdateBoundingBox() override;
    void OnCommand(const char* name, const char* value) override;
    void OnGameStart() override;
    void OnPauseChanged(bool paused) override;

    // A non-empty name takes the sound of that name; an empty or null one clears it.
    void SetSound(const char* file);
    // The sound the name gives (looked up when the name changed), or null.
    vq_sound_t* GetSound();
    void Start(float volumeFactor);
    void Stop();
    // The per-frame trigger, fade and pan with the listener point and the point under the middle
    // of the view's left edge.
    void Update(const float listener[3], const float leftEdge[3]);

    float radius;
    int32_t play_type;  // 0 POSITIONAL_SOUND, 1 AMBIENT_SOUND, 2 CHANGE_MUSIC_TRACK
    nString sound;      // the sound's name
    bool looping;
    float volume;
    float frequency;
    int32_t channel;  // 0: nothing playing
    bool triggered;
    bool trigger_playing_once_per_level;
    bool trigger_on_game_start;
    bool trigger_on_enter_radius;
    bool trigger_end_on_leave_radius;

private:
    vq_sound_t* sound_handle_;
    nString resolved_sound_;
};

// A placed mark on the ground (a bitmap quad or a line of text), or an impact mark held by an
// actor in its own space (StageGroundDecal.cpp). Placed decals are baked into the ground texture.
class StageGroundDecal : public StageObject {
public:
    enum { kBitmapDecal = 0, kTextDecal = 1 };
    // One corner of the quad: position, packed colour 0xAARRGGBB, texture coordinates.
    struct Corner {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    StageGroundDecal() : StageObject(STAGE_OBJECT_GROUND_DECAL) { ResetDecal(); }
    void Reset() override {
        StageObject::Reset();
        ResetDecal();
    }
    void ResetDecal();
    void CopyFrom(const StageObject* other) override;
    void OnTransformChanged() override;
    void UpdateBoundingBox() override;

    // The bitmap and font the names give (looked up when a name changed), or null.
    vq_bitmap_t* GetBitmap();
    vq_font_t* GetFont();
    // Width and height of the bitmap, or of the text for a text decal; false without either.
    bool GetSize(float* width, float* height);
    void SetBitmapDecal(vq_bitmap_t* image, const float position[3], const float rgba[4], bool isLit, float angle,
                        float scale);
    void SetTextDecal(vq_font_t* textFont, const char* line);
    void SetFontByName(const char* file);
    // An impact mark at a point of the holder's surface (holder space), facing along the normal.
    void SetupImpactDecal(vq_bitmap_t* image, const float point[3], const float normal[3], const float tangent[3],
                          const float rgba[4], bool isLit, float scale);
    // Into the current target: the quad, or the text under the decal's world matrix.
    void DrawOnGround();
    // Bitmap decals: the quad carried by the holder's world matrix; text decals draw nothing.
    void DrawAttached(const float holderMatrix[16]);

    nString bitmap;  // a bitmap decal names its bitmap; a text decal its font and text
    nString font;
    nString text;
    float colour[4];
    int32_t blend_mode;  // VQ_BLEND_*
    int32_t decal_type;
    bool lit;
    float half_size;
    Corner quad[4];
    Actor* holder;  // impact decals: the actor whose space the decal lies in

private:
    void RebuildQuad();
    vq_bitmap_t* bitmap_handle_;
    nString resolved_bitmap_;
    vq_font_t* font_handle_;
    nString resolved_font_;
};

// A particle effect emitted at a fixed interval from a point into the emitter's own particle
// system (StageParticleEmitter.cpp).
class StageParticleEmitter : public StageObject {
public:
    StageParticleEmitter() : StageObject(STAGE_OBJECT_PARTICLE_EMITTER), particles(4, 4, 4) { ResetEmitter(); }
    void Reset() override {
        StageObject::Reset();
        ResetEmitter();
    }
    void ResetEmitter() {
        emit_interval = 0.5f;
        effect.Clear();
        effect_handle_ = nullptr;
        resolved_effect_.Clear();
        particle_spawn_alpha = 1.0f;
        number_of_times_to_emit = -1;
        emit_count = 0;
        emit_timer = 0.0f;
        visual_radius = 10.0f;
        particles.Reset(4, 4, 4);
    }
    void Release() override;
    void CopyFrom(const StageObject* other) override;
    void RefreshVisualState() override {}
    void Draw(int pass) override { particles.Draw(pass); }
    void OnTransformChanged() override;
    void UpdateBoundingBox() override;

    // The effect the name gives (looked up when the name changed), or null.
    ParticleEffect* GetEffect();
    void SetEffect(const char* file);
    void SetEmitInterval(float seconds);
    // The timer; at most one emission per update.
    void Update(float dt);
    void Emit();
    // From the start again with a fixed seed (the editor shows a moved emitter this way).
    void Restart();
    void RefreshVisualRadius();

    float emit_interval;
    nString effect;  // effect file name
    float particle_spawn_alpha;
    int32_t number_of_times_to_emit;  // -1: no limit
    int32_t emit_count;
    float emit_timer;
    float visual_radius;
    ParticleSystem particles;

private:
    ParticleEffect* effect_handle_;
    nString resolved_effect_;
};

// A surface whose behaviour and drawing come from a Squirrel script of its own, run in one
// machine per surface with the integer global "so_self" holding the surface's handle
// (StageScriptableSurface.cpp).
class StageScriptableSurface : public StageObject {
public:
    StageScriptableSurface() : StageObject(STAGE_OBJECT_SCRIPTABLE_SURFACE) { ResetSurface(); }
    void Reset() override;
    void Release() override;
    void CopyFrom(const StageObject* other) override;
    void UpdateBoundingBox() override;
    void OnGameStart() override;
    // Releases the old machine, runs the file in a new one and learns its handlers.
    void SetScript(const char* file);
    void SetKeyValue(const char* name, const char* text);
    void SendKeyValuesToScript();
    // "OnDraw" / "OnDrawHUD" / "OnUpdate", each only when the script defines it.
    void DrawScript();
    void DrawHUD();
    void UpdateScript(float seconds);
    nString script;
    struct SQVM* machine;
    bool has_on_draw;
    bool has_on_draw_hud;
    bool has_on_update;
    bool has_radius;
    bool loaded;

private:
    void ResetSurface() {
        machine = nullptr;
        has_on_draw = has_on_draw_hud = has_on_update = has_radius = loaded = false;
    }
    void ReleaseMachine();
};

// The actor (actors/Actor.h) is the stage object of kind ACTOR; Stage.h brings it in.
class Actor;
