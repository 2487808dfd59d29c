#pragma once
// Model-based actor renderers: a static model per type ("Model"), a skinned model with props on its
// bones, an aimed upper body and per-bone shadows ("SkinnedModel"), and the game's static-model
// renderers with glow, damage smoke and the self-destruct ring.
#include "actors/ActorRenderer.h"

class ActorRendererModel : public ActorRenderer {
public:
    explicit ActorRendererModel(const char* name) : ActorRenderer(name) {}
    void LoadActorTypeData(ActorRendererData* data, DMDatabase* database) override;
    // Gives back the model and prop-model references and destroys the animations.
    void ReleaseActorTypeData(ActorRendererData* data) override;
    float GetVisualRadius(Actor* actor) override;
    void GetVisualCenter(Actor* actor, float out[3]) override;
    void GetVisualExtents(Actor* actor, float out[3]) override;
    void Draw(Actor* actor, int pass) override;
    void UpdateAnimation(Actor* actor) override;
    void InitActor(Actor* actor) override;
    void ReleaseActor(Actor* actor) override;
    bool CanCombineModel(Actor* actor) override { return true; }
    void DrawPaletteIcon(ActorType* type, float size) override;

    // The hit shake's amplitude for a shake value: clamp(2 s, 0, 1)^2 x 1.5.
    static float HitShakeAmplitude(float shake);
    // "idle_animations": entries split at commas (a trailing comma adds an empty last one).
    static void ReadIdleAnimations(ActorRendererData* data, const char* list);

protected:
    // Pushes the hit shake's translation while the actor shakes; true when pushed.
    static bool PushHitShake(Actor* actor);
    // Solid, transparent and glow passes of the instance, without the hit shake.
    static void DrawPasses(Actor* actor, int pass, bool setBlend);
};

class ActorRendererModelSkinned : public ActorRendererModel {
public:
    enum { MAX_PROP_GROUPS = 16, MAX_GROUP_MEMBERS = 16 };
    explicit ActorRendererModelSkinned(const char* name) : ActorRendererModel(name) {}
    void LoadActorTypeData(ActorRendererData* data, DMDatabase* database) override;
    float GetVisualRadius(Actor* actor) override;
    void GetVisualExtents(Actor* actor, float out[3]) override;
    void DrawShadow(Actor* actor) override;
    void Draw(Actor* actor, int pass) override;
    void UpdateAnimation(Actor* actor) override;
    void InitActor(Actor* actor) override;
    void ReleaseActor(Actor* actor) override;
    bool CanCombineModel(Actor* actor) override { return false; }
    bool IsRemovedAfterDeath(Actor* actor) override { return false; }

    // A bone's shadow height factor: 1 on the floor falling to 0 at 50 units above it (bones
    // closer than 5 count as 5 above).
    static float BoneShadowHeight(float boneZ, float fallDepth);
    // "color" and "glow_color": up to four comma-separated numbers, 1 for each missing one.
    static void ReadColour(const char* text, float out[4], const char* typeName);
    // The definitions an actor mounts: every enabled ungrouped one, then per group (at most 16
    // groups of at most 16 enabled members) the member at objectIndex mod n.
    static int ChooseProps(const ActorRendererData& data, int objectIndex, const ActorPropDefinition** out,
                           int capacity);
};

// The game's skinned base: an actor's auras keep it in view.
class CindervaleActorRendererModelSkinned : public ActorRendererModelSkinned {
public:
    explicit CindervaleActorRendererModelSkinned(const char* name) : ActorRendererModelSkinned(name) {}
    float GetVisualRadius(Actor* actor) override;
};

class ActorRendererCindervaleModel : public ActorRendererModel {
public:
    explicit ActorRendererCindervaleModel(const char* name) : ActorRendererModel(name) {}
    void Update(Actor* actor, float dt) override;
    // A hit wall (WALL without INDESTRUCTIBLE, wobbling) sways its vertices; others as the model.
    void UpdateAnimation(Actor* actor) override;
    void InitActor(Actor* actor) override;
    bool IsRemovedAfterDeath(Actor* actor) override;
};

class ActorRendererCindervaleModelAlphaDiscard : public ActorRendererCindervaleModel {
public:
    explicit ActorRendererCindervaleModelAlphaDiscard(const char* name) : ActorRendererCindervaleModel(name) {}
    void InitActor(Actor* actor) override;
    void Draw(Actor* actor, int pass) override;
};

class ActorRendererDamageableObstacle : public ActorRendererCindervaleModel {
public:
    explicit ActorRendererDamageableObstacle(const char* name) : ActorRendererCindervaleModel(name) {}
    float GetVisualRadius(Actor* actor) override;
    void Update(Actor* actor, float dt) override;
    void Draw(Actor* actor, int pass) override;
    // Explosion range > 0, serial not 0, 0 < health < threshold x maximum.
    static bool InSelfDestructPhase(Actor* actor, bool forRing);
};

class ActorRendererHackingDevice : public ActorRendererDamageableObstacle {
public:
    explicit ActorRendererHackingDevice(const char* name) : ActorRendererDamageableObstacle(name) {}
    float GetVisualRadius(Actor* actor) override;
    void InitActor(Actor* actor) override;

private:
    ActorType* power_cell_type_ = nullptr;
};

// Props drawn as models through their draw state, placed at their bone of the owner's pose.
class ActorPropRendererModel : public ActorPropRenderer {
public:
    explicit ActorPropRendererModel(const char* name) : ActorPropRenderer(name) {}
    float GetVisualRadius(ActorProp* prop);
    void GetVisualCenter(ActorProp* prop, float out[3]);
    void Draw(ActorProp* prop, int pass) override;
    void UpdateTransform(ActorProp* prop) override;

    // The bone frame brought into the prop model's frame: x and z exchanged and negated, y negated.
    static const float kAxisSwap[16];
};

// The weapon prop: the model prop, then the weapon's spin and fire animations on its pose.
class ActorPropRendererWeapon : public ActorPropRendererModel {
public:
    explicit ActorPropRendererWeapon(const char* name) : ActorPropRendererModel(name) {}
    void UpdateTransform(ActorProp* prop) override;
};
