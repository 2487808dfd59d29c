// The frame update: whole numbers of equal fixed steps, each stepping the stage clock and every
// awake actor, then the frame's effects and visibility once.
#include <math.h>
#include <time.h>
#include <stdlib.h>

#include <atomic>

#include "actors/ActorAI.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/Weapon.h"
#include "audio/AudioManager.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "stage/MusicPlaylist.h"
#include "stage/Stage.h"
#include "stage/StageDraw.h"

namespace {

// Shared by all stages, so the message appears once per run of the program.
std::atomic<bool> s_editorReported{false};
// Steps must not nest: the per-step list and the counters are shared.
bool s_insideStep = false;

// Runs after each actor's update, so moves, queued actions and action bits last one step and must
// be given again for the next.
void ClearControls(ActorControls* controls) {
    controls->move[0] = controls->move[1] = controls->move[2] = 0.0f;
    controls->actionQueue.Clear();
    controls->actionBits = 0;
}

// Also sets the pace of the living cycle in UpdateActor, not only of birth. An actor without a
// type or renderer runs at speed 1.
float BirthSpeed(const Actor* actor) {
    return actor->type && actor->type->renderer ? actor->type->rendererData.birth_animation_playback_speed : 1.0f;
}

float DeathSpeed(const Actor* actor) {
    return actor->type && actor->type->renderer ? actor->type->rendererData.death_animation_playback_speed : 1.0f;
}

}  // namespace

float Stage::GetReferenceWidth() {
    vq_program_t* program = VQI_GetCurrentProgram();
    int32_t width = program ? program->reference_width : 0;
    // A width below 1 would divide the attenuation by zero.
    return width < 1 ? 1.0f : (float)width;
}

// Nothing happens while updates are disabled or the stage is inactive; pending music then waits
// too.
void Stage::Update(float frameTime) {
    if (!EngineSettings::GetBool("enabled_update") || !active) return;
    if (music_pending) {
        // Cleared before the call so that the music is started once per request.
        music_pending = false;
        StartMusic();
    }
    // This is the engine setting "paused", not the stage's own paused member. It gives a tiny
    // positive time, so the frame still makes one very short step.
    float t = EngineSettings::GetBool("paused") ? 0.0001f : frameTime;
    // The negated test also turns a time that is not a number into 0.
    if (!(t >= 0.0f)) t = 0.0f;
    t *= time_scale;
    // The product is taken in double: a frame of exactly 1/30 s is one step.
    int n = (int)((double)t * (double)29.999998f) + 1;
    // The count is at least 1, so there is no division by zero, and a step is at most about 1/30
    // s. A frame of 0.05 s gives 1.4999, cut to 1, plus 1: two steps of 0.025 s.
    float s = t / (float)n;
    int counted = 0;
    for (int i = 0; i < n; ++i) {
        Step(s);
        // A step that leaves the stage paused ends the frame and is not counted. If it was the
        // first, PostUpdate gets 0 seconds.
        if (paused) break;
        ++counted;
    }
    last_update_steps_ = counted;
    PostUpdate(s * (float)counted);
    // Served at the end of the frame, when no step is running and no actor is being updated.
    if (editor_request) {
        editor_request = false;
        if (!World_EnterStageEditor(editor_mode) && !s_editorReported.exchange(true))
            VQ_Log(1, "The stage editor is not available yet; editor mode %d is not entered.", editor_mode);
    }
}

// Only records the wish; Update acts on it. A second request before then replaces the mode.
void Stage::RequestStageEditorMode(int32_t mode) {
    editor_mode = mode;
    editor_request = true;
}

// Advances the clock, runs the stage script, then updates the awake actors from a list taken
// beforehand. Does nothing when a step is already running or shutdown is requested.
void Stage::Step(float s) {
    if (VQ_IsShutdownRequested() || s_insideStep) return;
    // The clock counts whole milliseconds and collects the fractions here. Two steps of 0.016667 s
    // add 16 each; the remainders reach 0.00133, which gives one more, so the clock stands at 33
    // and the remainder starts again at 0.
    time_remainder += s - truncf(s * 1000.0f) * 0.001f;
    time += (uint32_t)(s * 1000.0f);
    uint32_t e = (uint32_t)(time_remainder * 1000.0f);
    if (e != 0) {
        time += e;
        time_remainder = 0.0f;
    }
    ++step_counter;
    // Runs before the actor list is taken: actors the script creates are updated in this same
    // step, and those it deletes are not in the list.
    stage_script.OnUpdate(s);
    if (VQ_IsShutdownRequested()) return;
    DebugStats* stats = DebugStats::Get();
    s_insideStep = true;
    stepping_ = true;
    // Read once per step instead of once per actor. UpdateActor uses the stored value while
    // stepping_ is set and asks the setting otherwise.
    step_ai_enabled_ = EngineSettings::GetBool("enabled_ai");
    step_collisions_enabled_ = EngineSettings::GetBool("enabled_collisions");
    int64_t start = (int64_t)clock();

    const nArray<StageObject*>& actors = kind_lists[STAGE_OBJECT_ACTOR];
    // Updates may create and delete actors and so change the kind list; the loop walks this copy.
    // Actors created meanwhile wait for the next step.
    step_actors_.resize((size_t)actors.Count());
    StageObject* const* from = actors.Data();
    for (StepEntry& entry : step_actors_) {
        entry.actor = static_cast<Actor*>(*from++);
        entry.serial = entry.actor->serial_number;
    }

    for (size_t i = 0; i < step_actors_.size(); ++i) {
        Actor* actor = step_actors_[i].actor;
        // A serial of 0 means deleted, and a different one means the object was taken again for
        // another actor; both are passed over.
        if (actor->serial_number == 0 || actor->serial_number != step_actors_[i].serial) continue;
        ++stats->actor_visits;
        // As the library's fmaxf(shake, 0), bit for bit: a NaN or a negative value gives +0, and
        // either zero stays as it is.
        const float shaken = actor->shake - 3.0f * s;
        // The shake falls by 3 per second, and for sleeping actors too, because the awake test
        // comes after it.
        actor->shake = shaken >= 0.0f ? shaken : 0.0f;
        if (!actor->awake) continue;
        // An actor unseen for more than 3000 ms falls asleep unless its AI objects; without an AI
        // it always does. The unsigned difference stays right when the clock wraps round.
        if (time - (uint32_t)actor->lastVisibleTime >= 3001u) {
            ActorAI* ai = actor->parameters.ai;
            if (!ai || !ai->ShouldStayAwake(actor, actor->shake)) {
                actor->awake = false;
                continue;
            }
        }
        // Remembered before the update so that removal and insertion stay paired even if the
        // update changes the flag. While it is updated, the actor is not found by spatial queries;
        // afterwards it is inserted at its new position.
        const bool moving = !(actor->flags & ACTOR_FLAG_STATIC);
        if (moving && actor->IsInSpatialDatabase() && spatial_database) spatial_database->Remove(actor);
        UpdateActor(actor, s);
        // A deleted actor must not be inserted again, nor have its controls touched.
        if (actor->serial_number != step_actors_[i].serial) continue;
        ClearControls(&actor->controls);
        if (moving) {
            UpdateBackgroundFlag(actor);
            if (spatial_database) spatial_database->Insert(actor);
        }
    }
    stats->step_ticks += (int64_t)clock() - start;
    s_insideStep = false;
    stepping_ = false;
}

// Order within a step: life state, queued actions, kill and use, weapon, then movement. AI, script
// and weapon calls may delete the actor, so the serial is compared after them and the update ends
// at once when it has changed.
void Stage::UpdateActor(Actor* actor, float s) {
    DebugStats* stats = DebugStats::Get();
    const int32_t serial = actor->serial_number;
    auto deleted = [actor, serial]() { return actor->serial_number != serial; };
    actor->clock += s;
    // Fades by 3 per second and stops at 0: a flash of 1 is gone after a third of a second.
    if (actor->hitFlash > 0.0f) actor->hitFlash = actor->hitFlash > 3.0f * s ? actor->hitFlash - 3.0f * s : 0.0f;
    ++stats->actor_updates;
    ActorAI* ai = actor->parameters.ai;
    // State 0 is being born, 1 living, 2 dying or dead. stateProgress runs from 0 to 1 in each,
    // with its own meaning.
    switch (actor->lifeState) {
        case 0: {
            // At speed 1 with a duration of 0.5 s, a step of 0.025 s adds 0.05, so birth takes 20
            // steps.
            float duration = actor->parameters.birth_duration;
            // A birth of no length finishes at once.
            if (duration <= 0.0f)
                actor->stateProgress = 1.0f;
            else
                actor->stateProgress += BirthSpeed(actor) * s / duration;
            if (actor->stateProgress >= 1.0f) {
                actor->lifeState = 1;
                // The living state uses the same field as the phase of a repeating cycle, so it
                // starts from 0.
                actor->stateProgress = 0.0f;
            }
            break;
        }
        case 1: {
            if ((stepping_ ? step_ai_enabled_ : EngineSettings::GetBool("enabled_ai")) && ai) {
                ai->Update(actor, &actor->controls, s);
                if (deleted()) return;
            }
            float* m = actor->controls.move;
            float l = sqrtf(m[0] * m[0] + m[1] * m[1]);
            // Limits the wish to move to length 1, measured in the plane; the third component
            // shrinks by the same factor. (3, 4) has length 5 and becomes (0.6, 0.8). Shorter
            // moves stay as they are.
            if (l > 1.0f) {
                m[0] /= l;
                m[1] /= l;
                m[2] /= l;
            }
            float f = 1.0f;
            // The cycle runs in proportion to the actual speed: at half of move_speed it runs at
            // half pace, and standing still stops it. Without a positive move_speed it runs at
            // full pace.
            if (actor->parameters.move_speed > 0.0f) {
                const float* v = actor->velocity;
                f = ClampFloat(sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) / actor->parameters.move_speed, 0.0f,
                               1.0f);
                // True only for a value that is not a number; it would otherwise stay in
                // stateProgress for good.
                if (f != f) f = 0.0f;
            }
            actor->stateProgress += BirthSpeed(actor) * s * f;
            // Subtracting keeps the excess, so the cycle runs on without a jump: 1.02 becomes
            // 0.02.
            if (actor->stateProgress > 1.0f) actor->stateProgress -= 1.0f;
            break;
        }
        case 2: {
            // Called in every step of state 2, also after the death has completed.
            if (ai) {
                ai->UpdateDying(actor, s);
                if (deleted()) return;
            }
            if (actor->stateProgress < 1.0f) {
                float duration = actor->parameters.death_duration;
                // A death of no length completes at once.
                if (duration <= 0.0f)
                    actor->stateProgress = 1.0f;
                else
                    actor->stateProgress += DeathSpeed(actor) * s / duration;
                if (actor->stateProgress >= 1.0f) {
                    actor->stateProgress = 1.0f;
                    if (!actor->deathHandled) {
                        // Set before the calls that follow, so the script hears of a death once
                        // even if the progress is later set back.
                        actor->deathHandled = 1;
                        actor->RefreshVisualState();
                        actor->OnTransformChanged();
                        if (deleted()) return;
                        stage_script.OnActorDeath(actor->reference_number);
                        if (deleted()) return;
                    }
                }
            }
            if (actor->stateProgress >= 1.0f) {
                ActorRenderer* renderer = actor->type ? actor->type->renderer : nullptr;
                // The AI is told first, then the renderer, and the actor is deleted last; either
                // may have deleted it already, hence the checks between them.
                if (renderer && renderer->IsRemovedAfterDeath(actor)) {
                    if (ai) ai->OnRemoved(actor);
                    if (!deleted()) renderer->OnActorRemoved(actor);
                    if (!deleted()) DeleteStageObject(actor);
                    return;
                }
                // A body that remains no longer blocks rays that look for solid actors, such as
                // the one in StackObjectOnTop.
                actor->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
            }
            break;
        }
        default:
            break;
    }
    if (deleted()) return;

    // Also runs for actors being born or dying. The count is read again in each round, so actions
    // added by a handler are handled in the same step.
    for (int i = 0; i < actor->controls.actionQueue.Count(); ++i) {
        if (ai) ai->OnAction(actor, &actor->controls.actionQueue[i], s);
        if (deleted()) return;
    }
    // Bit 8 asks for the actor's own death and bit 4 for using its target; each holds for this
    // step only.
    if (actor->controls.actionBits & 8) {
        KillActor(actor);
        if (deleted()) return;
    }
    if (actor->controls.actionBits & 4) {
        if (Actor* target = actor->targetHandle.Get()) {
            if (target->parameters.ai) target->parameters.ai->OnUsedByActor(target, actor);
            if (deleted()) return;
            // Asked for again because the target's AI may have deleted the target; the script is
            // then not called.
            if (Actor* used = actor->targetHandle.Get())
                stage_script.OnUsedByActor(used->reference_number, actor->reference_number);
            if (deleted()) return;
        }
    }
    // The weapon is updated in every step, with fire and reload passed as false when they are not
    // asked for.
    if (Weapon* weapon = actor->weapon) {
        weapon->Update(actor, (actor->controls.actionBits & ACTOR_ACTION_FIRE) != 0,
                       (actor->controls.actionBits & ACTOR_ACTION_RELOAD) != 0, s);
        if (deleted()) return;
    }
    // Kept from before the AI changes the velocity; the displacement below uses the mean of old
    // and new.
    float old[3] = {actor->velocity[0], actor->velocity[1], actor->velocity[2]};
    if (ai) {
        ai->UpdateMovement(actor, &actor->controls, s);
        if (deleted()) return;
        // Starts at zero, so an AI that writes nothing leaves the velocity unchanged.
        float a[3] = {0.0f, 0.0f, 0.0f};
        ai->GetAcceleration(actor, &actor->controls, a);
        for (int k = 0; k < 3; ++k) actor->velocity[k] += a[k] * s;
    }
    if (actor->flags & ACTOR_FLAG_IMMOVABLE) {
        actor->velocity[0] = actor->velocity[1] = actor->velocity[2] = 0.0f;
    } else {
        float d[3];
        // From speed 0 to 10 in a step of 0.02 s the actor moves (10 + 0) * 0.02 * 0.5 = 0.1.
        for (int k = 0; k < 3; ++k) d[k] = (actor->velocity[k] + old[k]) * s * 0.5f;
        // Compares the squared length, so moves of 0.01 units or less are skipped, and with them
        // the transform update. Dying actors are not moved.
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > 0.0001f && actor->lifeState != 2) {
            // The height is set back before the move, so earlier vertical drift does not add up.
            if (actor->flags & ACTOR_FLAG_STAYS_ON_GROUND) actor->transform.node.position[2] = 0.0f;
            MoveActor(actor, d);
            if (deleted()) return;
            ++stats->actor_moves;
            actor->OnTransformChanged();
        }
    }
    if (ai && !deleted()) ai->PostUpdate(actor);
}

// Runs once per frame with the time of the counted steps, after all actors have moved, so that
// sounds and visibility use their final positions.
void Stage::PostUpdate(float t) {
    if (EngineSettings::GetBool("paused")) t = 0.00005f;
    last_post_update_time_ = t;
    particles.Update(t);
    UpdateParticleEmittersInView(t);
    UpdateSoundSources();
    visible_set.Update(t);
    // Surface scripts get no updates before the game has started or while the editor is open.
    if (started && !editor_open) UpdateScriptableSurfaces(t);
}

// Every surface of the kind list runs its script's "OnUpdate"; a script may delete surfaces.
void Stage::UpdateScriptableSurfaces(float t) {
    const nArray<StageObject*>& surfaces = kind_lists[STAGE_OBJECT_SCRIPTABLE_SURFACE];
    if (surfaces.IsEmpty()) return;
    // Handles replace the raw pointers because a script may change the list while it is walked.
    // The handle of a deleted surface gives null, and surfaces created meanwhile wait for the next
    // frame.
    std::vector<StageObjectHandle> handles(surfaces.Count());
    for (int i = 0; i < surfaces.Count(); ++i) handles[i].Set(surfaces[i]);
    for (const StageObjectHandle& handle : handles) {
        if (StageObject* surface = handle.Get()) static_cast<StageScriptableSurface*>(surface)->UpdateScript(t);
    }
}

// Tells each actor's AI by command and each stage object by call, sound sources among them, which
// pause their channels. Setting the same state again tells nobody.
void Stage::SetPaused(bool on) {
    if (on == paused) return;
    const char* name = on ? "game_paused" : "game_unpaused";
    for (int i = 0; i < GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(GetActorByIndex(i));
        if (actor && actor->parameters.ai) actor->parameters.ai->OnCommand(actor, name, "0");
    }
    for (int i = 0; i < GetNumberOfStageObjects(); ++i) {
        if (StageObject* object = GetStageObjectByIndex(i)) object->OnPauseChanged(on);
    }
    // Changed last, so handlers that read the member still see the previous state.
    paused = on;
}

// Gives the channel, or 0 when nothing plays: no sound, sounds switched off, the stage silenced or
// the place too far away.
int32_t Stage::PlaySoundAtPosition(vq_sound_t* sound, const float position[3], int32_t eventKind, StageObject* source,
                                   float volume, float pitch) {
    (void)eventKind;
    if (!sound || !EngineSettings::GetBool("play_sounds") || silenced) return 0;
    const float r = GetReferenceWidth();
    float dx = position[0] - sound_listener[0], dy = position[1] - sound_listener[1];
    float dz = position[2] - sound_listener[2];
    float distance = sqrtf(dx * dx + dy * dy + dz * dz);
    // Full volume up to 0.6 of the reference width, silence from 1.2 on. With a width of 1000, a
    // distance of 900 gives 1 - (900 - 600) / 600 = 0.5.
    float a = ClampFloat(1.0f - ClampFloat((distance - 0.6f * r) / (0.6f * r), 0.0f, 1.0f), 0.0f, 1.0f);
    float v = a * volume;
    // An inaudible sound takes no channel, and the listener below is not told of it.
    if (!(v > 0.0f)) return 0;
    // With a width of 1000, a sound 500 to the right gets 0.25; the pan never passes 0.45 to
    // either side.
    float pan = ClampFloat(dx / r, -0.9f, 0.9f) * 0.5f;
    // Slow motion lowers the pitch, but only down to 0.4: a time scale of 0.25 at pitch 1 plays at
    // 0.4.
    float frequency = ClampFloat(time_scale * pitch, 0.4f, 1.5f);
    if (source && g_mirefallow_listener) {
        // A source that is not an actor is still reported, with a null actor.
        Actor* actor = source->kind == STAGE_OBJECT_ACTOR ? static_cast<Actor*>(source) : nullptr;
        g_mirefallow_listener->OnStageSoundPlayed(this, sound, position, actor, v);
    }
    return AudioManager::PlaySound(sound, v, pan, frequency);
}

// Gives every actor with a type its first pose outside the steps: transform, then animation, then
// the stage's record of the object, which therefore sees the posed result.
void Stage::PoseActors() {
    for (int i = 0; i < GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(GetActorByIndex(i));
        if (!actor || !actor->type) continue;
        actor->OnTransformChanged();
        if (actor->type->renderer) actor->type->renderer->UpdateAnimation(actor);
        RefreshObjectTransform(actor);
    }
}

// An empty name leaves the choice to the playlist, while "!NONE" asks for silence.
void Stage::StartMusic() {
    if (!music_track.IsEmpty() && !(music_track == "!NONE")) {
        // A track of the playlist plays as the playlist plays it: the "Playing next" line and the
        // caption; one the player banned gives way to a random one. Any other sound plays as it is;
        // a name that is neither is reported once and the playlist plays.
        MusicPlaylist& playlist = MusicPlaylist::Get();
        const int listed = playlist.FindTrack(music_track.Get());
        if (listed >= 0 && playlist.GetTrack(listed)->enabled) {
            playlist.PlayTrack(music_track.Get(), 1);
        } else if (listed >= 0) {
            playlist.PlayRandomTrack();
        } else if (vq_sound_t* track = World_GetSound(music_track.Get())) {
            AudioManager::SwitchMusic(track, 0.0f, 1.0f);
        } else {
            static std::atomic<bool> reported{false};
            if (!reported.exchange(true))
                VQ_Log(1, "The stage's music track '%.200s' is not in the data; the playlist plays.",
                       music_track.Get());
            playlist.PlayRandomTrack();
        }
    } else if (music_track == "!NONE") {
        AudioManager::StopMusic(2.0f);
    } else {
        MusicPlaylist::Get().PlayRandomTrack();
    }
}

void Stage::StartGame() {
    // Particles and gore draw from their own generator, seeded once per play from the gameplay one.
    World_SeedVisualRandom((uint32_t)rand());
    // The music starts with the first update, once the stage is on the screen: its caption is not
    // lost behind the loading screen.
    music_pending = true;
    // Must come before the actors are added to the combined models, so that these take up posed
    // actors.
    PoseActors();
    StageCombinedModels* combined = GetCombinedModels();
    for (int i = 0; i < GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(GetActorByIndex(i));
        if (combined && actor && actor->type) combined->AddActor(actor);
    }
    if (g_mirefallow_listener) g_mirefallow_listener->OnStagePrepared(this);
    if (VQ_IsShutdownRequested()) {
        // Marked as started even when the listener's call ended in a shutdown request, though no
        // object start handlers run.
        started = true;
        return;
    }
    // A start handler may create objects that need starting too, so passes repeat until one finds
    // nothing new. The limit of 100 ends the loop if each pass keeps creating more.
    for (int pass = 0; pass < 100 && !VQ_IsShutdownRequested(); ++pass) {
        bool any = false;
        // Slot 0 is not used for an object. The count is read again each time, so objects appended
        // by a handler are reached in the same pass.
        for (int i = 1; i < references.Count(); ++i) {
            StageObject* object = references[i];
            // The flag on each object keeps later passes from starting it twice.
            if (!object || object->started) continue;
            object->OnGameStart();
            object->started = true;
            any = true;
        }
        if (!any) break;
    }
    // Set only after the objects have started: wall pieces their handlers add before this are not
    // merged by AddWallTileActor.
    started = true;
    if (VQ_IsShutdownRequested()) return;
    if (g_mirefallow_listener) g_mirefallow_listener->OnGameStart(this);
    PrepareParticleEmitters();
    // The stage script comes last and finds all objects started and the particle emitters
    // prepared.
    stage_script.OnGameStart();
}
