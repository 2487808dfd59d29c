#pragma once
// The base of every special ability a hero carries. The hero's AbilityController makes a fresh
// instance for each press through the factory, initialises it from its node of
// "abilities/abilities.xml" (array "ABILITIES"), gives it the press (CanActivate), a step update
// while it lives (when it asks for one) and the release (Activate), and deletes it once it says it
// has finished. The shared steps of the ability families (charges, ability power, the owner's
// explosive modifiers) live here. Main thread only.
#include <cstdint>
#include <vector>

#include "actors/ActorAI.h"
#include "core/nString.h"

class Actor;
class AbilityController;
class Weapon;
class CindervaleAIState;
class CindervalePlayer;
class DMNode;
struct vq_bitmap_t;
struct vq_sound_t;

// The aiming mode "target_type" names; only these four values exist.
enum AbilityTargetType : int32_t {
    ABILITY_TARGET_NOTHING = 0,
    ABILITY_TARGET_ANYTHING = 1,
    ABILITY_TARGET_DIRECTION = 2,
    ABILITY_TARGET_DIRECTION_DISTANCE = 3
};

// "nothing" 0, "anything" 1, "enemies" 0, "direction" 2, "direction_enemies" 0,
// "direction_distance" 3, compared without case; anything else (and null) 0.
int32_t ParseAbilityTargetType(const char* text);

// Reading the catalogue's values. Integers are decimal up to the first character that is not a
// digit ("1.5" is 1) and saturate; reals that are not finite take the fallback with one report.
namespace AbilityData {
// Levels a node may name; "max_level" beyond it is cut down with a report (each level costs
// arrays, and a file must not make them huge).
constexpr int32_t kMaxLevels = 100;
// The longest cooldown the controller can ever wait out (its timer stops at 60 s).
constexpr float kMaxCooldown = 60.0f;

int32_t ReadInt(const DMNode* node, const char* key, int32_t fallback);
float ReadReal(const DMNode* node, const char* key, float fallback);
// True only for "1", "true" and "TRUE".
bool ReadBool(const DMNode* node, const char* key);
// "max_level" within 0..kMaxLevels.
int32_t ReadMaxLevel(const DMNode* node);
// "cooldown" within 0..kMaxCooldown ("a cooldown of 90 -> 60" is reported once).
float ReadCooldown(const DMNode* node);
// "number_of_uses" (1 when missing), never below 0.
int32_t ReadNumberOfUses(const DMNode* node);
// The value of "level_%d_<suffix>" for level n, as a real or an integer.
float ReadLevelReal(const DMNode* node, int32_t n, const char* suffix, float fallback);
int32_t ReadLevelInt(const DMNode* node, int32_t n, const char* suffix, int32_t fallback);
// The node of that id in the catalogue, or null when the file, the array or the node is missing.
DMNode* FindNode(const char* id);
// The catalogue's path: "abilities/abilities.xml", under the folder when one is set (tests use a
// mem:// folder; "" = the data packages).
const char* CatalogueFile();
void SetDataFolder(const char* folder);
// The named sound, taken once and held for the run (abilities are made at every press).
vq_sound_t* Sound(const char* name);
// The named bitmap, taken once and held for the run (an icon is read at every press).
vq_bitmap_t* Bitmap(const char* name);
// Logs the text once per run (bad data is reported once, not at every press).
void ReportOnce(int level, const char* text);
}  // namespace AbilityData

class SpecialAbility {
public:
    // node_id: the catalogue node that Init reads (for most classes the ability's own id).
    explicit SpecialAbility(const char* node_id);
    virtual ~SpecialAbility();
    SpecialAbility(const SpecialAbility&) = delete;
    SpecialAbility& operator=(const SpecialAbility&) = delete;

    // Reads the node; owner may be null (the level is then 0).
    virtual void Init(Actor* owner, AbilityController* controller);
    virtual void Draw() {}
    // Releases what the ability holds before it is deleted.
    virtual void Stop() {}
    virtual void Update(float dt) { (void)dt; }
    // The press: 1 when the ability acted or waits for the release, 0 when it refused.
    virtual int CanActivate() { return 0; }
    // The release.
    virtual int Activate() { return 0; }

    Actor* GetOwner() const { return owner.Get(); }
    CindervalePlayer* GetPlayer() const;
    const char* GetNodeId() const { return node_id_; }

    // Shared steps of the ability families.
    // The owner's AI state, or null.
    CindervaleAIState* OwnerState() const;
    // An actor's explosives and projectiles increases from its player's upgrades and role (0, 0
    // without a player record); the fire patches' burning asks for the explosives one too.
    static void StatIncreasesOf(const Actor* actor, float* explosives, float* projectiles);
    // What a hero's weapon multiplies its explosives damage by: 1 + the explosives increase for a
    // living FRIEND_OR_FOE actor with a player record, 1 for any other.
    static float ExplosivesDamageMultiplierOf(const Actor* actor);
    // The power the game gives the equipped ability: 1 + L (S - 1) / M (1 without an owner state).
    float AbilityPower() const;
    // True (and the indicator blinks) when the player has no charge left: the caller refuses.
    bool RefuseWithoutCharge();
    // One charge less (the indicator blinks when none was left).
    void SpendCharge();
    // The owner aims by dragging on the touch controls (such abilities act on the release).
    bool IsTouchAimedOwner() const;
    // The owner's upgrades and role raise an actor it spawned: its explosion damage (and the
    // ability power), stun length and shrapnel. Nothing unless owner and actor are alive.
    void ApplyOwnerExplosiveModifiers(Actor* spawned) const;
    // The hero holds its gun up (against a wall): firing abilities refuse without spending a charge.
    bool IsGunRaised() const;
    // A weapon of the type file for the owner, never attached to it (the owner's own weapon keeps
    // its clip and cooldown): its damage grows by the hero's projectile modifier and its
    // projectiles carry the ability power. Null without an owner or a readable type that fires
    // projectiles (reported once); the caller destroys it.
    Weapon* MakeOwnerWeapon(const char* weapon_file) const;
    // A value of a per-level array at the instance's level; 0 past its end (a node without levels).
    float LevelValue(const std::vector<float>& values, float fallback = 0.0f) const;

    AbilityController* controller = nullptr;
    int32_t slotId = 0;
    ActorHandle owner;
    std::vector<float> activationCosts;
    std::vector<float> maxAges;
    std::vector<float> costsPerSecond;
    vq_bitmap_t* icon = nullptr;  // not owned: the bitmap cache holds it
    float age = 0.0f;
    bool allowWithoutCharges = false;
    bool wantsUpdate = false;
    bool aging = false;
    bool finished = false;
    int32_t level = 0;
    int32_t maxLevel = 0;
    float cooldown = 0.0f;
    int32_t numberOfUses = 1;
    nString id;
    nString title;
    nString description;
    int32_t targetType = 0;

protected:
    // Reads the node of the catalogue (null: the defaults) as the base Init does.
    void InitFromNode(Actor* owner, AbilityController* controller, const DMNode* node);

private:
    // StatIncreasesOf the owner.
    void OwnerStatIncreases(float* explosives, float* projectiles) const;
    const char* node_id_;
};
