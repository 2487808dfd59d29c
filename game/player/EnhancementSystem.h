#pragma once
// The enhancement system: reads the catalogue and the groups, installs enhancements and boosters on
// actors, sums their effects into each actor's effect state and answers the event hooks (death,
// kills, damage, hiding, healing, grenades, the first bullet). The game installs one as
// g_enhancement_service; the EnhancementManager calls of the combat code reach it there.
#include <string>
#include <vector>

#include "actors/CombatServices.h"
#include "actors/EnhancementCatalogue.h"

class DMDatabase;
class Model;

class EnhancementSystem : public EnhancementService {
public:
    // The model the riot shield prop wears.
    static constexpr const char* kShieldModel = "models/combat-shield.xml";
    static constexpr int kMaximumEffects = 100;
    static constexpr int kPieceLimit = 512;  // a comma piece this long or longer counts as missing
    static constexpr int kMaximumSubmunitions = 32;
    static constexpr float kMinimumScale = 0.01f;
    static constexpr float kMaximumScale = 100.0f;

    // What the system needs of the game rules above it; unset members answer neutrally.
    struct GameHooks {
        int32_t (*GetCreditsTotal)() = nullptr;
        // Damage every FRIEND_OR_FOE actor of the class ("robotic", "organic") that is not friendly to
        // the heroes.
        void (*DamageEnemiesByClass)(Actor* source, int actorClass, float amount, float probability) = nullptr;
    };
    // The classes DamageEnemiesByClass takes.
    enum { ACTOR_CLASS_ROBOTIC = 0, ACTOR_CLASS_ORGANIC = 1 };

    EnhancementSystem();
    ~EnhancementSystem() override;
    void SetGameHooks(const GameHooks& hooks) { hooks_ = hooks; }
    // The progression rules' text markup expansion ("|color|", "|health|"), applied to every
    // description at load (null: descriptions stay as written).
    static void SetMarkupExpander(std::string (*expand)(const char* text));

    // Builds the entries of one catalogue database aside (null database: none). Unknown effect ids
    // and non-finite values are reported; pieces of 512 characters or more count as missing.
    static void BuildCatalogue(DMDatabase* database, std::vector<Enhancement*>* out);
    // The group's entries of the catalogue as given (groups database may be null: none).
    static std::vector<Enhancement*> GroupEntries(DMDatabase* groups, const char* group,
                                                  const std::vector<Enhancement*>& catalogue);
    // Loads from the catalogue database (null: an empty catalogue); swaps the catalogue in and
    // re-resolves what the stage's actors held. The groups file is read at each group lookup.
    int LoadFrom(DMDatabase* enhancements);
    // The sum of one list of entries into a record, by the summing rules (tests, the bench).
    static void Sum(Enhancement* const* entries, int count, Enhancement* sum);

    // EnhancementService
    int Load() override;
    std::vector<Enhancement*> GetEnhancementsForGroup(const char* group) override;
    bool InstallEnhancement(Actor* actor, Enhancement* enhancement) override;
    void UninstallEnhancement(Actor* actor, const char* id) override;
    void UninstallAll(Actor* actor, bool keepSpecial) override;
    void UpdateActorEffects(Actor* actor) override;
    void UpdateActor(Actor* actor, float dt) override;
    void AttachEnhancementModels(Actor* actor) override;
    void StopShockArcs(Actor* actor) override;
    void ApplyDeathEffects(Actor* actor) override;
    void ApplyKillEffects(Actor* killer, Actor* victim) override;
    void ApplyDeathTax(Actor* actor) override;
    float ApplyIncomingDamageEffects(Actor* victim, Actor* source, int damageType, float amount) override;
    void ApplyLifeSteal(Actor* victim, Actor* source) override;
    bool IsActorHidden(Actor* observer, Actor* target) override;
    bool IsTargetIgnored(Actor* observer, Actor* candidate) override;
    bool IsConcealed(Actor* actor) override;
    float ApplyHealingModifiers(Actor* actor, float amount) override;
    float ApplyAutodocHealing(Actor* actor, float amount) override;
    bool ApplyExplosionSpecialist(Actor* obstacle, Actor* source) override;
    void OnActorGibbed(Actor* victim) override;
    void TrySpawnClusterGrenades(Actor* owner, Actor* exploding) override;
    void ScaleGrenadeRadius(Actor* owner, CindervaleActorAttributesData* grenadeAttributes) override;
    void OnWeaponFired(Actor* actor, Weapon* weapon) override;
    float GetPerkValue(Actor* actor, const char* name) override;

    // A roll from the shared rand: 0..1.
    static float Roll();
    // Spawns up to n grenades of the type around the position; the count made.
    int SpawnGrenadeRing(ActorType* type, int n, const float position[3], float speed, Actor* owner, Actor* bonusOwner);

    Model* combatShieldModel = nullptr;

private:
    void ApplyInstallationEffects(Actor* actor, Enhancement* e);
    void HealAllies(Actor* actor, float amount);
    bool ConcealedStep(Actor* target);

    GameHooks hooks_;
    std::string groupsPath_ = "kvorn/enhancement-groups.xml";
    // Companions made while AttachEnhancementModels runs get no companions of their own.
    int attachDepth_ = 0;
    Enhancement sum_;  // the summing record, reused
};
