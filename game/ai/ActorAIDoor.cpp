/*
 * Slides doors open and shut as actors come near, and handles locks, players-only and one-way
 * rules, hacking and doors that work in pairs. OnGameStart records the closed place, the walls the
 * door depends on and its partner. Update then decides whether the door should be open, moves its
 * slide amount between 0 and 1, places it and tells the pathfinder. In a pair the master decides
 * and the other door copies it. The unlit door keeps no state of its own and darkens the door
 * frames around it at game start.
 */
#include "ai/ActorAIDoor.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/CombatStates.h"
#include "actors/FriendGroup.h"
#include "actors/NavigationGrid.h"
#include "ai/DeviceParameters.h"
#include "audio/AudioManager.h"
#include "core/Log.h"
#include "render/Model.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {
// The most keycards a lock asks for: more than any stage places.
const int kMostKeys = 99;

const double kHalfPi = 1.5707963267948966;
// A lock of this colour asks for a found collectible, named by the door's "collectible_key",
// instead of keycards.
const int kCollectibleColour = 7;

// Falls back to the current stage when the actor is null or has none, so the result can still be
// null and callers check it.
Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

// Rounds halves away from zero. Used on a cosine or sine it gives a cell step of -1, 0 or 1: at 45
// degrees 0.707 + 0.5 is cut to 1 on both axes, which is a diagonal step.
int Nearest(double c) { return (int)(c >= 0.0 ? c + 0.5 : c - 0.5); }

// The cell a door or wall piece stands in (pieces stand on their cell's corner point).
void CellOf(const Stage* stage, const float* p, int* cx, int* cy) {
    // A cell size that is not positive becomes 1, which avoids a division by zero. The 0.001 added
    // below keeps a piece just short of its corner in its own cell: with cells of 64, 127.99 gives
    // 1.9998 + 0.001 and so cell 2, not 1.
    const float size = stage->cell_size > 0 ? (float)stage->cell_size : 1.0f;
    *cx = (int)floorf(p[0] / size + 0.001f);
    *cy = (int)floorf(p[1] / size + 0.001f);
}

// One buffer serves all the queries here, so a result must be used up before the next query
// overwrites it. It is sized once to the stage's query capacity, and callers pass its raw data
// without a length.
std::vector<Actor*>& QueryBuffer() {
    static std::vector<Actor*> buffer((size_t)Stage::kQueryCapacity);
    return buffer;
}

bool IsDoorFrame(const Actor* actor) {
    const CindervaleActorAttributesData* a = CindervaleActorAttributesData::OfType(actor->type);
    return a && a->is_door_frame;
}

bool FriendlyToPlayers(const Actor* actor) {
    FriendGroupRef players;
    players.Set(CindervaleGameServices::GetPlayersGroup());
    return players.IsFriendOfActor(actor);
}

// Whether a channel still plays the sound that was stored with it.
bool ChannelPlays(int32_t channel, vq_sound_t* sound) {
    return channel != 0 && sound && AudioManager::GetChannelSound(channel) == sound;
}

// Works around the closed position, not the current one, because an open door has slid away from
// its doorway. The reach is the door's radius plus two cells.
void RefreshPathfinder(Actor* door, DoorState* s, bool deferred) {
    Stage* stage = StageOf(door);
    if (!stage || !stage->pathfinder) return;
    const float point[2] = {s->home[0], s->home[1]};
    stage->pathfinder->UpdateConnectionsAround(point, deferred, door->cylinderRadius + 2.0f * (float)stage->cell_size);
}

// Takes the position as an argument because the door's state may already be deleted by the time
// this runs. Before the stage has started it does nothing.
void QueueRefreshOnDestroy(Actor* actor, const float home[2]) {
    Stage* stage = StageOf(actor);
    if (!actor || !stage || !stage->started || !stage->pathfinder) return;
    stage->pathfinder->UpdateConnectionsAround(home, true, actor->cylinderRadius + (float)stage->cell_size);
}

// The pathfinder's view: the door may be crossed while it is open or opening, and not at all while a
// lock or a players-only rule still holds.
void PublishEdgeState(Actor* door, DoorState* s, int colour) {
    // This stays 1 while the door is closing too, until the amount is back at exactly 0.
    s->opening = s->amount > 0.0f ? 1 : 0;
    s->locked = (colour != 0 || s->player_required || s->one_way) && !s->unlocked ? 1 : 0;
    (void)door;
}

// The side a door slides along, as a turn from its facing, and that side's length: the longer
// horizontal side of its model. A door drawn along its local y (a wall running along y at angle 0)
// slides along y; one drawn along x slides along x: slid along its thickness it would step back a
// few units and keep the doorway shut. A door without a model, or one about as long as it is
// wide, slides along y.
struct SlideAxis {
    // Radians added to the door's world angle: 0 slides along local x, half pi along local y.
    double turn;
    float extent;
};

SlideAxis SlideAxisOf(const Actor* door) {
    const Model* model = door->modelInstance.model;
    // With an extent of 0 the door still counts its amount up and down but does not move.
    if (!model) return {kHalfPi, 0.0f};
    const float x = model->bbox_max[0] - model->bbox_min[0];
    const float y = model->bbox_max[1] - model->bbox_min[1];
    // The x side must be more than one and a half times the y side: 96 by 16 slides along x, while
    // 80 by 60 fails (80 is not above 90) and slides 60 along y. Sizes that are not finite never
    // choose x.
    if (std::isfinite(x) && std::isfinite(y) && x > 1.5f * y) return {0.0, x};
    return {kHalfPi, std::isfinite(y) ? y : 0.0f};
}

// Null when the door has no partner, the partner's handle no longer resolves or its state is not a
// door's. Callers treat all of these as a single door.
DoorState* PartnerState(DoorState* s) {
    Actor* partner = s->partner.Get();
    return partner ? ActorAIState::AsDoorState(partner->aiState) : nullptr;
}

}  // namespace

// The colour belongs to the actor's type, not to the single door. 0 means no lock, and is also the
// answer for a null door or a type without attributes.
int ActorAIDoor::LockColour(const Actor* door) {
    const CindervaleActorAttributesData* a = door ? CindervaleActorAttributesData::OfType(door->type) : nullptr;
    return a ? a->color : 0;
}

ActorAIDoor::~ActorAIDoor() { ReleaseAssets(); }

void ActorAIDoor::PreloadAssets() {
    // Each load counts a reference: the ones held from an earlier load are given back first.
    ReleaseAssets();
    open_ = World_LoadSound("sfx/door-open");
    heavyOpen_ = World_LoadSound("sfx/door_heavy_open");
    close_ = World_LoadSound("sfx/door-close");
    unlock_ = World_LoadSound("sfx/unlock_door");
    unlockFail_ = World_LoadSound("sfx/unlock_door_fail");
}

// Clears each pointer after giving its reference back, so that a reload or the destructor does not
// release the same reference twice. The play methods skip a null sound.
void ActorAIDoor::ReleaseAssets() {
    for (vq_sound_t** sound : {&open_, &heavyOpen_, &close_, &unlock_, &unlockFail_}) {
        World_ReleaseSound(*sound);
        *sound = nullptr;
    }
}

void ActorAIDoor::CreateState(Actor* actor) {
    if (!actor) return;
    // Replaces the whole flag set, so flags added later, such as the indestructible one from
    // OnGameStart, are lost if the state is made again.
    actor->flags = kFlags;
    delete actor->aiState;
    DoorState* s = new DoorState();
    actor->aiState = s;
    // A start below zero spreads the scans of different doors over time. With a phase of 0.5 the
    // timer starts half an interval below zero, so the first scan comes after one and a half
    // intervals.
    actor->actionTimer = -kScanInterval * actor->randomPhase;
    s->amount = 0.0f;
    s->stay_awake = 1;
    actor->transform.node.GetWorldPosition(s->home);
    s->home_angle = actor->transform.node.GetWorldAngle();
    actor->awake = true;
}

void ActorAIDoor::DestroyState(Actor* actor) {
    if (!actor) return;
    DoorState* s = ActorAIState::AsDoorState(actor->aiState);
    float home[2];
    actor->transform.node.GetWorldPosition2D(home);
    // The closed position has to be copied out before the state is deleted. Without a door state
    // the actor's current position stands in for it.
    if (s) {
        home[0] = s->home[0];
        home[1] = s->home[1];
    }
    delete actor->aiState;
    actor->aiState = nullptr;
    QueueRefreshOnDestroy(actor, home);
}

void ActorAIDoor::OnGameStart(Actor* actor) {
    DoorState* s = actor ? ActorAIState::AsDoorState(actor->aiState) : nullptr;
    Stage* stage = StageOf(actor);
    if (!s || !stage) return;
    // The placed transform is the closed one; the stage may have re-placed the door since its state was made.
    actor->transform.node.GetWorldPosition(s->home);
    s->home_angle = actor->transform.node.GetWorldAngle();
    const KeyValueStore* kv = actor->key_values;
    if (kv && kv->Find("num_keys")) {
        // A lock never opens for fewer keys than one (and a negative count would hand keycards out);
        // no stage holds more keycards of a colour than the most.
        const int keys = DeviceParameters::ReadInteger(kv, "num_keys", 1);
        s->num_keys = keys < 1 ? 1 : keys > kMostKeys ? kMostKeys : keys;
        if (s->num_keys != keys)
            DeviceParameters::ReportDevice(actor, "Door", "num_keys %d read as %d.", keys, (int)s->num_keys);
    }
    // Being hacked holds the door open without any scan. Setting open and the amount as well makes
    // the first update place it fully open, with no slide and no opening sound.
    if (kv && kv->GetBoolean("start_as_open", false)) {
        s->hacked = 1;
        s->open = 1;
        s->pathfinding_dirty = 1;
        s->amount = 1.0f;
    }
    if (kv && kv->GetBoolean("indestructible", false)) actor->flags |= ACTOR_FLAG_INDESTRUCTIBLE;

    // Finds the neighbouring cell the door slides towards. At angle 0 a door sliding along y gets
    // the step (0, 1).
    const SlideAxis axis = SlideAxisOf(actor);
    const double a = (double)actor->transform.node.GetWorldAngle() + axis.turn;
    const int dx = Nearest(cos(a)), dy = Nearest(sin(a));
    int cx, cy;
    CellOf(stage, actor->transform.node.world_position, &cx, &cy);
    std::vector<Actor*>& pieces = QueryBuffer();
    // The wall pieces in that cell hold the door: Update destroys a destructible door once one of
    // them is gone.
    if (!stage->IsCellOutside(cx + dx, cy + dy)) {
        int n = stage->GetWallTileActorsInCell(cx + dx, cy + dy, pieces.data());
        for (int i = 0; i < n; ++i) {
            if (pieces[(size_t)i] == actor || !(pieces[(size_t)i]->flags & ACTOR_FLAG_WALL)) continue;
            s->attached_walls.Add(ActorHandle(pieces[(size_t)i]));
            s->has_attached_walls = 1;
        }
    }
    // Frames in the door's own cell count as well, but only when they point the same way after
    // rounding. One turned by half a circle gives the opposite step and is left out.
    if (!stage->IsCellOutside(cx, cy)) {
        int n = stage->GetWallTileActorsInCell(cx, cy, pieces.data());
        for (int i = 0; i < n; ++i) {
            Actor* piece = pieces[(size_t)i];
            if (piece == actor || !IsDoorFrame(piece)) continue;
            const double pa = (double)piece->transform.node.GetWorldAngle() + axis.turn;
            if (Nearest(cos(pa)) != dx || Nearest(sin(pa)) != dy) continue;
            s->attached_walls.Add(ActorHandle(piece));
            s->has_attached_walls = 1;
        }
    }
    // The door that gets here first stays master and clears the other's flag, so the other skips
    // this block when its own turn comes. The cell ahead is tried first, then the one behind.
    if (s->is_master) {
        // Only another "Door" pairs: a type may add the DOOR flag to any wall piece.
        auto firstDoor = [&](int x, int y) -> Actor* {
            if (stage->IsCellOutside(x, y)) return nullptr;
            int n = stage->GetWallTileActorsInCell(x, y, pieces.data());
            for (int i = 0; i < n; ++i) {
                if (pieces[(size_t)i]->flags & ACTOR_FLAG_DOOR) return pieces[(size_t)i];
            }
            return nullptr;
        };
        Actor* m = firstDoor(cx + dx, cy + dy);
        if (!m || m == actor) m = firstDoor(cx - dx, cy - dy);
        DoorState* ms = m && m != actor ? ActorAIState::AsDoorState(m->aiState) : nullptr;
        if (ms) {
            ms->is_master = 0;
            ms->partner.Set(actor);
            s->partner.Set(m);
            // The partner takes over the starting state, including a full amount when open, so
            // both halves begin alike.
            ms->pathfinding_dirty = s->pathfinding_dirty;
            ms->hacked = s->hacked;
            ms->open = s->open;
            if (s->open) ms->amount = 1.0f;
        }
    }
    s->player_required = kv && kv->GetBoolean("player_required", false) ? 1 : 0;
    s->one_way = kv && kv->GetBoolean("one_way", false) ? 1 : 0;
    // A one-way door is always players-only, whatever "player_required" says.
    if (s->one_way) s->player_required = 1;
    PublishEdgeState(actor, s, LockColour(actor));
}

void ActorAIDoor::OnUsedByActor(Actor* door, Actor* user) {
    DoorState* s = door ? ActorAIState::AsDoorState(door->aiState) : nullptr;
    Stage* stage = StageOf(door);
    if (!s || !stage || !user || !(user->flags & ACTOR_FLAG_FRIEND_OR_FOE)) return;
    CindervaleAIState* us = user->GetCindervaleState();
    // Only player-controlled actors can try a lock; others leave without a sound.
    if (!us || !us->player) return;
    const int colour = LockColour(door);
    bool unlock = false;
    // The check for an unlocked door comes before UseKeycards, so keys are not asked for again
    // once the lock is open.
    if (FriendlyToPlayers(user) && !s->unlocked) {
        if (colour == kCollectibleColour) {
            const char* id = door->key_values ? door->key_values->GetString("collectible_key", nullptr) : nullptr;
            unlock = id && g_cindervale_game && g_cindervale_game->IsCollectibleFound(id);
        } else {
            unlock = g_cindervale_game && g_cindervale_game->UseKeycards(colour, s->num_keys);
        }
    }
    vq_sound_t* sound = unlockFail_;
    if (unlock) {
        if (g_cindervale_game) g_cindervale_game->MarkDoorPermaOpened(door, colour, user);
        // The same as the mission rules' marking, so a game without them keeps the door open too.
        if (colour != 0) {
            s->open_for_good = 1;
            s->unlocked = 1;
        }
        // The unlock must reach the master, because the other door overwrites its own flag from
        // the master on each update and would lose it. A door without a partner unlocks itself.
        DoorState* master = s->is_master ? s : PartnerState(s);
        if (!master) master = s;
        master->unlocked = 1;
        sound = unlock_;
    }
    float at[3];
    door->GetWorldPosition(at);
    if (sound) stage->PlaySoundAtPosition(sound, at, 3, user, 0.4f, 1.0f);
}

void ActorAIDoor::PlayMovementSound(Actor* door, DoorState* s, bool opening, int colour) {
    Stage* stage = StageOf(door);
    if (!stage) return;
    // The old movement sound is faded out only if the channel still plays it; otherwise the
    // channel may by now carry something else.
    if (ChannelPlays(s->channel, s->channel_sound)) AudioManager::StopChannel(s->channel, 0.3f);
    vq_sound_t* sound = opening ? (colour != 0 ? heavyOpen_ : open_) : close_;
    s->channel = sound ? stage->PlaySoundAtPosition(sound, s->home, 3, door, 1.0f, 1.0f) : 0;
    s->channel_sound = s->channel ? sound : nullptr;
}

void ActorAIDoor::Update(Actor* door, ActorControls* controls, float dt) {
    DoorState* s = door ? ActorAIState::AsDoorState(door->aiState) : nullptr;
    Stage* stage = StageOf(door);
    // A step that is not finite would spoil the timer and the slide amount for good, so it is
    // dropped.
    if (!s || !stage || !std::isfinite(dt)) return;
    // Once a recorded wall or frame no longer resolves, the door asks for its own destruction and
    // does nothing more in this step. Indestructible doors stay up without their walls.
    if (s->has_attached_walls && !(door->flags & ACTOR_FLAG_INDESTRUCTIBLE)) {
        for (int i = 0; i < s->attached_walls.Count(); ++i) {
            if (s->attached_walls[i].Get()) continue;
            AIHelpers::RegisterAttacker(door, nullptr, 12, 0.0f);
            if (controls) controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
            return;
        }
    }
    DoorState* p = PartnerState(s);
    const int colour = LockColour(door);
    // The follower neither scans nor plays movement sounds, so a pair is heard once. A door that
    // is not master but has no partner takes the other branch and decides for itself.
    if (!s->is_master && p) {
        s->open = (p->open || p->open_for_good || s->open_for_good) ? 1 : 0;
        s->unlocked = p->unlocked;
    } else {
        const bool wasOpen = s->open != 0;
        if (s->hacked) {
            s->open = 1;
            if (!wasOpen) PlayMovementSound(door, s, true, colour);
        } else {
            door->actionTimer += dt;
            if (door->actionTimer > kScanInterval) {
                // Removes whole intervals so that a long step causes one scan, not several: 3.5
                // intervals on the timer leave 0.5.
                do {
                    door->actionTimer -= kScanInterval;
                } while (door->actionTimer > kScanInterval);
                float centre[2] = {s->home[0], s->home[1]};
                float radius = 1.2f * (float)stage->cell_size;
                // A pair scans around the midpoint of both closed positions with a wider reach.
                // With cells of 64 that is about 115 units, against about 77 for a single door.
                if (p) {
                    centre[0] = 0.5f * (s->home[0] + p->home[0]);
                    centre[1] = 0.5f * (s->home[1] + p->home[1]);
                    radius = 1.8000001f * (float)stage->cell_size;
                }
                std::vector<Actor*>& found = QueryBuffer();
                const int n = stage->QueryActorsInRadiusWithFlags(found.data(), ACTOR_FLAG_FRIEND_OR_FOE, centre[0],
                                                                  centre[1], radius);
                // Each scan starts from shut unless the door is open for good, and an actor in
                // reach has to open it again. This is how a door closes after the last one leaves.
                s->open = ((p && p->open_for_good) || s->open_for_good) ? 1 : 0;
                // The sides of the door lie across the line it slides along.
                const double h = (double)s->home_angle + SlideAxisOf(door).turn - kHalfPi;
                for (int i = 0; i < n; ++i) {
                    Actor* other = found[(size_t)i];
                    if (!other || other == door) continue;
                    // An actor that is not in use and alive still counts while its stateProgress
                    // is below 1.
                    if (!AIHelpers::IsInUseAndAlive(other) && !(other->stateProgress < 1.0f)) continue;
                    const bool friendly = FriendlyToPlayers(other);
                    if (s->one_way) {
                        if (!friendly || (colour != 0 && !s->unlocked)) continue;
                        const float* q = other->transform.node.world_position;
                        // Signed distance from the doorway along the door's facing. With the door
                        // at (100, 100) and h at 0, a player at (130, 100) gives 30 and side 1,
                        // one at (80, 100) gives -20 and side -1; exactly 0 counts as side 1.
                        const double along =
                            ((double)q[0] - s->home[0]) * cos(h) + ((double)q[1] - s->home[1]) * sin(h);
                        const int side = along >= 0.0 ? 1 : -1;
                        // While no side is set, the first friendly actor allowed through fixes it.
                        // Afterwards only that side opens a shut door, but wasOpen lets someone
                        // who has crossed to the far side keep it open until they are out of
                        // reach.
                        if (s->one_way_side == 0) {
                            s->one_way_side = side;
                            s->open = 1;
                            break;
                        }
                        if (side == s->one_way_side || wasOpen) {
                            s->open = 1;
                            break;
                        }
                        continue;
                    }
                    // A friendly actor near a door without a colour also unlocks it. A
                    // players-only door therefore ignores others at first, and opens for them too
                    // once a player has been there.
                    if (friendly) {
                        if (colour == 0) {
                            s->unlocked = 1;
                            s->open = 1;
                        } else if (s->unlocked) {
                            s->open = 1;
                        }
                    } else if (s->unlocked || (colour == 0 && !s->player_required)) {
                        s->open = 1;
                    }
                }
                // Compares with the value from before the scan reset it, so a door that merely
                // stays open makes no sound.
                if ((s->open != 0) != wasOpen) PlayMovementSound(door, s, s->open != 0, colour);
            }
        }
    }
    bool refresh = false, deferred = false;
    if (s->open) {
        if (s->amount < 1.0f) {
            // A plain door opens eight times as fast as a coloured one: steps of 0.05 add 0.4 each
            // and finish on the third, while a coloured door needs about twenty. Closing below
            // uses the fast rate for both.
            s->amount += (colour == 0 ? 8.0f : 1.0f) * dt;
            if (s->amount >= 1.0f) {
                s->amount = 1.0f;
                // The pathfinder is refreshed when the slide reaches an end, and only if something
                // marked it dirty; ordinary opening and closing does not cause a refresh.
                refresh = s->pathfinding_dirty != 0;
            }
        }
    } else if (s->amount > 0.0f) {
        s->amount -= 8.0f * dt;
        if (s->amount <= 0.0f) {
            s->amount = 0.0f;
            refresh = s->pathfinding_dirty != 0;
        }
    }
    // A change of the lock matters to the pathfinder even when the door does not move, so it
    // forces a deferred refresh. unlocked_seen keeps this to once per change.
    if ((s->player_required || colour != 0) && s->unlocked != s->unlocked_seen) {
        s->unlocked_seen = s->unlocked;
        refresh = true;
        deferred = true;
    }
    // Must come before the refresh below, so that the connections are updated with this step's
    // opening and locked values.
    PublishEdgeState(door, s, colour);
    const float amount = s->amount;
    const SlideAxis axis = SlideAxisOf(door);
    // Eases in and out, and ends 5 percent past the door's own length. With an extent of 60, an
    // amount of 0.5 gives 31.5 and an amount of 1 gives 63.
    const float slide = axis.extent * amount * amount * 1.05f * (3.0f - 2.0f * amount);
    const double m = (double)door->transform.node.GetWorldAngle() + axis.turn;
    // Measured from the closed position each time, so rounding errors do not add up over many
    // openings.
    const float target[3] = {s->home[0] + slide * (float)cos(m), s->home[1] + slide * (float)sin(m), s->home[2]};
    const float* now = door->transform.node.world_position;
    if (fabsf(target[0] - now[0]) >= 1e-6f || fabsf(target[1] - now[1]) >= 1e-6f)
        stage->SetObjectPosition(door, target);
    if (refresh) {
        s->pathfinding_dirty = 0;
        RefreshPathfinder(door, s, deferred);
    }
}

void ActorAIDoor::OnDeath(Actor* actor) {
    DoorState* s = actor ? ActorAIState::AsDoorState(actor->aiState) : nullptr;
    if (!s) return;
    // The surviving door becomes a master of its own, since OnCommand changes nothing on a door
    // that is neither master nor paired. It also takes over a hack, so it stays open.
    if (DoorState* p = PartnerState(s)) {
        p->partner.Clear();
        p->is_master = 1;
        if (s->hacked) {
            p->hacked = 1;
            p->open = 1;
        }
    }
    s->partner.Clear();
}

void ActorAIDoor::OnCommand(Actor* actor, const char* name, const char* value) {
    (void)value;
    DoorState* s = actor ? ActorAIState::AsDoorState(actor->aiState) : nullptr;
    if (!s || !name || strcmp(name, "hack") != 0) return;
    DoorState* p = PartnerState(s);
    // A hack is a toggle: a second one ends the first and hands the door back to scanning. Either
    // half of a pair may receive it, but the master's flags are the ones changed.
    if (s->is_master) {
        s->hacked = s->hacked ? 0 : 1;
        s->open = s->hacked;
    } else if (p) {
        p->hacked = p->hacked ? 0 : 1;
        p->open = p->hacked;
    }
    // Both halves are marked, so each refreshes the pathfinder when its own slide ends, and both
    // are woken so that their updates run.
    for (DoorState* d : {s, p}) {
        if (!d) continue;
        d->pathfinding_dirty = 1;
        d->stay_awake = 1;
    }
    actor->awake = true;
    if (Actor* partner = s->partner.Get()) partner->awake = true;
}

bool ActorAIDoor::ShouldStayAwake(Actor* actor, float) {
    DoorState* s = actor ? ActorAIState::AsDoorState(actor->aiState) : nullptr;
    return s && s->stay_awake;
}

// Unlit door ------------------------------------------------------------------------------------

void ActorAIDoorUnlit::CreateState(Actor* actor) {
    // Makes no AI state, so code that looks for a door state finds none made here.
    if (actor) actor->flags = kFlags;
}

// With no stored closed position, the current one is used for the refresh.
void ActorAIDoorUnlit::DestroyState(Actor* actor) {
    if (!actor) return;
    float home[2];
    actor->transform.node.GetWorldPosition2D(home);
    QueueRefreshOnDestroy(actor, home);
}

void ActorAIDoorUnlit::OnGameStart(Actor* actor) {
    Stage* stage = StageOf(actor);
    if (!actor || !stage) return;
    const float* p = actor->transform.node.world_position;
    std::vector<Actor*>& found = QueryBuffer();
    const int n = stage->QueryActorsInRadiusWithFlags(found.data(), ACTOR_FLAG_WALL, p[0], p[1], 60.0f);
    for (int i = 0; i < n; ++i) {
        // Takes every door frame within 60 units, whichever door it belongs to, and zeroes all
        // four glow components on that frame's own model instance.
        if (!found[(size_t)i] || !IsDoorFrame(found[(size_t)i])) continue;
        for (int c = 0; c < 4; ++c) found[(size_t)i]->modelInstance.glow_colour[c] = 0.0f;
    }
}
