/*
 * Teaches a mission as an ordered list of steps, each finished by comparing two snapshots of play.
 * Load or SetSteps fills the list and resets progress; Observe builds a snapshot from the level
 * counters and the hero; Update hands it to Done, which measures it against the snapshot Begin
 * stored when the step came up. The index runs from -1 (nothing shown yet) through the list to one
 * past its end, and Current turns both outer values into null. Update must run once before a step
 * is on display.
 */
#include "missions/MissionTutorial.h"

#include <math.h>
#include <string.h>

#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "actors/CombatServices.h"
#include "actors/Weapon.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "missions/MetaText.h"
#include "player/ActorAIPlayerControlled.h"
#include "player/CindervalePlayer.h"

namespace {

// Shared by every instance and raised before use, so the first step shown gets 1 and a serial of 0
// means that no step has come up yet.
uint32_t g_steps_shown = 0;  // main thread

// Indexed by the action's value, so the order must match the enum in the header.
const char* const kActionNames[MissionTutorial::ACTION_COUNT] = {"MOVE", "AIM",     "FIRE",  "RELOAD",
                                                                 "USE",  "SPECIAL", "MELEE", "EXIT"};

// The smaller turn between two angles, 0 to pi; NaN for angles that are not numbers.
float Turn(float from, float to) {
    // fmodf keeps the sign of its first argument, hence the correction below. From 3.0 to -3.0 the
    // difference is -6.0, which becomes about 0.28, the short way across pi; from 0 to 4.0 the
    // result is about 2.28.
    float d = fmodf(to - from, 6.28318531f);
    if (d < 0.0f) d += 6.28318531f;
    return d > 3.14159265f ? 6.28318531f - d : d;
}

}  // namespace

int MissionTutorial::ActionFromName(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < ACTION_COUNT; ++i)
        if (strcmp(name, kActionNames[i]) == 0) return i;
    return -1;
}

const char* MissionTutorial::ActionName(int action) {
    return action >= 0 && action < ACTION_COUNT ? kActionNames[action] : "";
}

void MissionTutorial::Clear() {
    steps_.clear();
    current_ = -1;
    complete_ = false;
    start_ = TutorialObservation();
}

void MissionTutorial::SetSteps(const std::vector<Step>& steps) {
    Clear();
    steps_ = steps;
    // Load already stops at this limit; the cut matters for lists handed in directly.
    if (steps_.size() > (size_t)kMaxSteps) steps_.resize(kMaxSteps);
}

void MissionTutorial::Load(const char* mission_id) {
    // Cleared ahead of the early returns, so a mission without an array does not keep the steps of
    // the one before.
    Clear();
    if (!mission_id || !*mission_id) return;
    const std::string path = MetaText::DataPath("kvorn/mission-steps.xml");
    DMDatabase* database = DataManager::GetDatabase(path.c_str());
    DMArray* array = database ? database->GetArray(mission_id) : nullptr;
    if (!array) return;
    std::vector<Step> steps;
    for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
        DMArray::Node* node = array->GetNodeByIndex(i);
        if (!node) continue;
        const char* id = node->id ? node->id : "";
        const int action = ActionFromName(node->GetValue("action"));
        const char* text = node->GetValue("text");
        if (action < 0 || !text || !*text) {
            VQ_Log(1, "Mission steps of '%s': step '%s' has no known action or no text; it is left out.", mission_id,
                   id);
            continue;
        }
        // Tested after the row proved usable, so rows left out do not use up the limit and the
        // message needs a 65th good row.
        if ((int)steps.size() >= kMaxSteps) {
            VQ_Log(1, "Mission steps of '%s': more than %d steps; the rest are left out.", mission_id, kMaxSteps);
            break;
        }
        Step step;
        step.id = id;
        step.action = action;
        step.text = text;
        steps.push_back(step);
    }
    SetSteps(steps);
    VQ_Log(0, "Mission '%s' teaches %d steps.", mission_id, (int)steps_.size());
}

const MissionTutorial::Step* MissionTutorial::Current() const {
    return current_ >= 0 && current_ < (int)steps_.size() ? &steps_[current_] : nullptr;
}

// The index may be one past the last step: Current is then null and nothing is logged, but the
// serial still moves on.
void MissionTutorial::Begin(int index, const TutorialObservation& seen) {
    current_ = index;
    start_ = seen;
    serial_ = ++g_steps_shown;
    if (const Step* step = Current())
        VQ_Log(0, "Tutorial step %d '%s' (%s) shows '%s'.", index + 1, step->id.c_str(), ActionName(step->action),
               step->text.c_str());
}

bool MissionTutorial::Done(const Step& step, const TutorialObservation& seen) const {
    switch (step.action) {
        case MOVE:
            // Straight distance from where the step came up, not the path walked: a hero 90 along
            // one axis and 120 along the other is exactly 150 away and done, while walking out and
            // back counts for nothing.
            return hypotf(seen.position[0] - start_.position[0], seen.position[1] - start_.position[1]) >=
                   kMoveDistance;
        case AIM:
            return seen.aiming_by_hand && Turn(start_.aim_angle, seen.aim_angle) >= kAimTurn;
        case FIRE:
            // Compared with the stored count, so shots from before the step do not finish it.
            return seen.shots_fired > start_.shots_fired;
        case RELOAD:
            // A reload that started while the step was up (a reload running from before does not count).
            return seen.reloading && !start_.reloading;
        case USE:
            // A container opens once: one opened before its step came up counts too, or the step
            // could never be done.
            return seen.containers_opened > 0;
        case SPECIAL:
            return seen.specials_used > start_.specials_used;
        case MELEE:
            return seen.melee_attacks > start_.melee_attacks;
        default:
            return false;
    }
}

bool MissionTutorial::Update(const TutorialObservation& seen) {
    // The complete_ test is what makes true come back only once. Without a living hero not even
    // the first step begins, so no baseline is taken from an empty position.
    if (steps_.empty() || complete_ || !seen.hero) return false;
    if (current_ < 0) {
        Begin(0, seen);
    } else {
        const Step& step = steps_[current_];
        // A reload that ended while the step was up may start again.
        if (step.action == RELOAD && !seen.reloading) start_.reloading = false;
        if (step.action != EXIT && Done(step, seen)) {
            VQ_Log(0, "Tutorial step %d '%s' done.", current_ + 1, step.id.c_str());
            Begin(current_ + 1, seen);
        }
    }
    // Read again because Begin may just have moved the index. With MOVE then EXIT, the update that
    // sees the hero 150 away finishes MOVE, shows EXIT and returns true at once.
    const Step* now = Current();
    if (now && now->action != EXIT) return false;
    complete_ = true;
    VQ_Log(0, "Tutorial steps done: the exit is open.");
    return true;
}

void MissionTutorial::LendSpecialUse(Actor* hero) const {
    const Step* step = Current();
    if (!step || step->action != SPECIAL || !hero) return;
    CindervaleAIState* state = hero->GetCindervaleState();
    if (state && state->player && state->player->GetSpecialUsesLeft() < 1) state->player->LendSpecialUse();
}

TutorialObservation MissionTutorial::Observe(Actor* hero) {
    TutorialObservation seen;
    if (LevelStatistics* statistics = CindervaleGameServices::GetLevelStatistics()) {
        seen.shots_fired = statistics->shotsFired;
        seen.specials_used = statistics->specialsUsed;
        seen.melee_attacks = statistics->meleeAttacks;
        seen.containers_opened = statistics->lootablesOpened;
    }
    // Written as a negated comparison so that a NaN in hitPoints also counts as not living. The
    // counters are already filled in by then, but hero stays false and Update ignores them.
    if (!hero || hero->serial_number == 0 || !(hero->hitPoints > 0.0f)) return seen;
    seen.hero = true;
    float at[3];
    hero->GetWorldPosition(at);
    seen.position[0] = at[0];
    seen.position[1] = at[1];
    seen.aim_angle = hero->targetAngle;
    // A hero of the player controller aims with a device; other heroes (scripted ones) by their angle.
    if (PlayerState* state = ActorAIPlayerControlled::StateOf(hero))
        seen.aiming_by_hand = state->pointerAimActive || state->stickAimActive;
    seen.reloading = hero->weapon && hero->weapon->reloading;
    return seen;
}
