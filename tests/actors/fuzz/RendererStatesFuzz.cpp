// Random AI states (of every kind the renderers read, and of the wrong kind) and random actor
// values (NaN, negative and huge times, speeds and angles) through every registered renderer's
// Update, UpdateAnimation, Draw, DrawShadow and visual bounds on the recording renderer: never a
// crash, and the gameplay generator never moves. One gallery type per renderer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../stage/StageDrawTestSupport.h"
#include "CombatScenario.h"
#include "actors/Actor.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/LogicDeviceStates.h"
#include "actors/SkinnedActorStates.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// A cursor over the input that never runs out: past the end Byte gives 0. An Amount read there is
// therefore NaN (0 % 16 is case 0), and MakeState gives no state, so short inputs still drive
// every loop to its end.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Mostly ordinary values, sometimes extreme or not a number.
    float Amount() {
        // Remainders 0 to 5 give the special values, the other ten an ordinary one from the same
        // byte: 38 % 16 is 6, so 38 gives 1.9, and 255 gives the largest, 12.75. Case 1 takes a
        // second byte for its size, so an Amount uses one or two bytes.
        uint8_t b = Byte();
        switch (b % 16) {
            case 0:
                return NAN;
            case 1:
                return -(float)Byte();
            case 2:
                return 1e30f;
            case 3:
                return INFINITY;
            case 4:
                return -1e30f;
            case 5:
                return 0.0f;
            default:
                return (float)b * 0.05f;
        }
    }
};

// "ProjectileIonBolt" -> "projectile-ion-bolt".
std::string GalleryFile(const char* name) {
    // Each capital is lowered and gets a dash before it, except at the very start of the name.
    // Capitals in a row are each split off, so "AB" would give "a-b"; digits and other characters
    // pass unchanged.
    std::string out = "actors/gallery/";
    for (const char* c = name; *c; ++c) {
        if (*c >= 'A' && *c <= 'Z') {
            if (c != name) out += '-';
            out += (char)(*c - 'A' + 'a');
        } else {
            out += *c;
        }
    }
    return out + ".xml";
}

// Made once by Start and kept for the whole process: MakeState points screen states at its bitmap,
// and each input clears only the recorded calls and quads.
RecordingGraphics* s_graphics = nullptr;
std::vector<ActorType*> s_types;

bool Start() {
    // Three values: 0 is not tried yet, 1 is ready, -1 is failed. It is set to -1 before the work
    // begins, so a start that returns early is not tried again and later inputs stop at once.
    static int started = 0;
    if (started) return started > 0;
    started = -1;
    if (!StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base")) return false;
    s_graphics = new RecordingGraphics();
    vq_graphics_api_t* t = s_graphics->Table();
    // These table entries do nothing or return null, so the renderers also run without a shader or
    // a font. The lambdas capture nothing, which lets them convert to the plain function pointers
    // of the table.
    t->DrawBitmap = [](vq_bitmap_t*, const float*, const float*) {};
    t->GetShader = [](const char*) -> vq_shader_t* { return nullptr; };
    t->SetShaderPixelConstant = [](vq_shader_t*, int32_t, intptr_t, const void*) {};
    t->GetFont = [](const char*) -> vq_font_t* { return nullptr; };
    ActorRenderer::RegisterBuiltIns();
    ActorRenderer::RegisterGameRenderers();
    Stage::Construct();
    if (!Stage::Get()->Init(16, 12, 60)) return false;
    for (int i = 0; i < ActorRenderer::GetCount(); ++i) {
        ActorType* type = ActorType::Get(GalleryFile(ActorRenderer::GetAt(i)->name.Get()).c_str(), 1);
        if (!type || type->renderer != ActorRenderer::GetAt(i)) abort();  // every renderer has its gallery type
        // Gallery types stay in registry order, one for each renderer, and serve all later inputs.
        s_types.push_back(type);
    }
    started = 1;
    return true;
}

// Takes a pointer and a count, so a single field is passed by address with 1 and a vector with 3.
// Bytes are used in field order, so moving a Fill call changes what a stored input means.
void Fill(Reader& in, float* values, int count) {
    for (int i = 0; i < count; ++i) values[i] = in.Amount();
}

// A state of a kind the bytes choose, its fields random.
ActorAIState* MakeState(Reader& in, const std::vector<Actor*>& others) {
    CindervaleAIState* state = nullptr;
    // One byte picks the kind: 0 is no state, 1 to 12 a special kind, 13 to 15 the plain combat
    // state. The choice ignores which renderer will get the state, and that is how renderers meet
    // states of the wrong kind.
    switch (in.Byte() % 16) {
        case 0:
            return nullptr;
        case 1: {
            SpiderState* s = new SpiderState();
            Fill(in, &s->legsAngle, 1);
            s->walking = in.Byte() & 1;
            Fill(in, &s->meleeTime, 1);
            Fill(in, &s->walkPhase, 1);
            Fill(in, &s->walkWeight, 1);
            Fill(in, &s->meleeWeight, 1);
            Fill(in, &s->meleeSpeed, 1);
            Fill(in, &s->pulse.radius, 1);
            s->pulse.configured = 1;
            state = s;
            break;
        }
        case 2: {
            PoliceCarState* s = new PoliceCarState();
            Fill(in, &s->doorOpening, 1);
            state = s;
            break;
        }
        case 3: {
            AutoTurretState* s = new AutoTurretState();
            Fill(in, &s->openTime, 1);
            s->laserOn = in.Byte() & 1;
            Fill(in, s->laserStart, 3);
            Fill(in, s->laserEnd, 3);
            Fill(in, s->laserHit, 3);
            state = s;
            break;
        }
        case 4: {
            LootableState* s = new LootableState();
            LootableAnimationState* a = AsLootableAnimationState(s);
            s->looted = in.Byte() & 1;
            s->closing = in.Byte() & 1;
            // The others are the actors made earlier for this input. The first actor has none, so
            // the check also keeps the remainder from dividing by zero, and no byte is used in
            // that case.
            if (!others.empty()) s->user.Set(others[in.Byte() % others.size()]);
            Fill(in, &a->lootedTime, 1);
            Fill(in, &a->idleTime, 1);
            Fill(in, &a->openTime, 1);
            Fill(in, &a->closeTime, 1);
            a->reaction = in.Byte() & 1;
            Fill(in, &a->reactionTime, 1);
            state = s;
            break;
        }
        case 5: {
            GeneratorState* s = new GeneratorState();
            s->opening = in.Byte() & 1;
            s->closing = in.Byte() & 1;
            Fill(in, &s->gateTime, 1);
            state = s;
            break;
        }
        case 6: {
            BirdState* s = new BirdState();
            s->flyAway = in.Byte() & 1;
            Fill(in, &s->flyTime, 1);
            Fill(in, &s->idleTime, 1);
            Fill(in, &s->flapTime, 1);
            // The cast makes bytes above 127 negative, for example 200 becomes -56, so indices
            // below zero are tried too.
            s->idleIndex = (int8_t)in.Byte();
            state = s;
            break;
        }
        case 7: {
            CryocaskState* s = new CryocaskState();
            if (!others.empty()) s->occupant.Set(others[in.Byte() % others.size()]);
            Fill(in, &s->wakeTime, 1);
            state = s;
            break;
        }
        case 8: {
            ShooterMineState* s = new ShooterMineState();
            s->raised = in.Byte() & 1;
            Fill(in, &s->animationTime, 1);
            state = s;
            break;
        }
        case 9: {
            LogicExplosiveState* s = new LogicExplosiveState();
            Fill(in, &s->countdown, 1);
            Fill(in, &s->armingDelay, 1);
            s->ringVisible = in.Byte() & 1;
            s->countdownRing = in.Byte() & 1;
            s->drawInGame = in.Byte() & 1;
            Fill(in, &s->radius, 1);
            state = s;
            break;
        }
        case 10: {
            AreaKillerState* s = new AreaKillerState();
            s->strikeMarkers = in.Byte() & 1;
            // The count is drawn once, before the loop, and gives 0 to 7 strikes.
            for (int n = in.Byte() % 8; n > 0; --n) {
                AreaKillerStrike strike;
                Fill(in, &strike.delay, 1);
                Fill(in, &strike.timeLeft, 1);
                Fill(in, &strike.radius, 1);
                Fill(in, strike.centre, 3);
                s->strikes.Add(strike);
            }
            state = s;
            break;
        }
        case 11: {
            ScreenState* s = new ScreenState();
            s->bitmap = in.Byte() & 1 ? &s_graphics->bitmap : nullptr;
            s->secondBitmap = in.Byte() & 1 ? &s_graphics->bitmap : nullptr;
            Fill(in, &s->luminocity, 1);
            state = s;
            break;
        }
        case 12: {
            LogicState* s = new LogicState();
            s->drawInGame = in.Byte() & 1;
            s->strikeMarkers = in.Byte() & 1;
            Fill(in, &s->radius, 1);
            // Up to three links, and the same actor may be linked twice. The count byte is used
            // even when there are no others to link.
            for (int n = in.Byte() % 4; n > 0 && !others.empty(); --n)
                s->linkedActors.Add(ActorHandle(others[in.Byte() % others.size()]));
            state = s;
            break;
        }
        default: {
            // A plain combat state owning a drone's or a kamikaze's animation state.
            state = new CindervaleAIState();
            if (in.Byte() & 1) {
                DroneAnimationState* a = new DroneAnimationState();
                Fill(in, &a->baseHeight, 1);
                a->hover = in.Byte() & 1;
                Fill(in, &a->hoverTime, 1);
                Fill(in, &a->spinnerAngle, 1);
                state->animationState = a;
            } else {
                KamikazeAnimationState* a = new KamikazeAnimationState();
                Fill(in, &a->height, 1);
                a->rising = in.Byte() & 1;
                state->animationState = a;
            }
            break;
        }
    }
    // The fields common to all kinds come last. Case 0 has returned by now and every other case
    // has set the state, so it is not null here.
    state->attacking = in.Byte() & 1;
    Fill(in, &state->deathDelay, 1);
    state->burningLaser = in.Byte() & 1;
    Fill(in, state->laserVector, 3);
    state->stunned = in.Byte() & 1;
    return state;
}

}  // namespace

// Makes one actor per gallery type, swaps in a random state, calls the drawing methods for three
// rounds, then takes everything down again so that the next input finds an empty stage.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Start() || size < 2) return 0;
    Reader in{data, size, 0};
    Stage* stage = Stage::Get();
    stage->editor_open = (in.Byte() & 1) != 0;
    stage->time = (uint32_t)in.Byte() * 997u;
    std::vector<Actor*> actors;
    std::vector<ActorAIState*> states;
    for (size_t i = 0; i < s_types.size(); ++i) {
        // One byte per axis places each actor between 60 and 315 on both.
        float at[3] = {60.0f + (float)(in.Byte() % 800), 60.0f + (float)(in.Byte() % 600), 0.0f};
        Actor* actor = stage->CreateActor(s_types[i], at, 1, 0.0f);
        // A refused actor is left out of both lists. They grow together below, and the clean-up
        // relies on actors[i] and states[i] belonging together.
        if (!actor) continue;
        ActorAIState* state = MakeState(in, actors);
        // The fuzzed state takes the place of the one the actor's behaviour made (the gallery's bolts
        // run on the bullet behaviour).
        delete actor->aiState;
        actor->aiState = state;
        states.push_back(state);
        actors.push_back(actor);
        Fill(in, actor->velocity, 3);
        Fill(in, &actor->clock, 1);
        // Gives 0, 1 or 2, so the life state itself stays within that range while the numbers
        // around it may be anything.
        actor->lifeState = in.Byte() % 3;
        Fill(in, &actor->stateProgress, 1);
        Fill(in, &actor->targetAngle, 1);
        Fill(in, &actor->actionTimer, 1);
        Fill(in, &actor->hitPoints, 1);
        Fill(in, &actor->parameters.aggro_radius, 1);
        Fill(in, &actor->parameters.move_speed, 1);
        Fill(in, &actor->transform.node.rotation[0], 1);
        actor->key_values->SetBoolean("dont_open_left_door", in.Byte() & 1);
    }
    // Making actors draws from the generator; drawing them must not.
    srand(1234);
    // Takes the first number after the seed and seeds again. If drawing leaves rand alone, the
    // next call after the rounds returns this same number; a single rand in between would move the
    // sequence on.
    const int expected = rand();
    srand(1234);
    for (int round = 0; round < 3; ++round) {
        for (Actor* actor : actors) {
            ActorRenderer* renderer = actor->type->renderer;
            // The time step is drawn anew for each call, so it may be negative, huge or NaN, and
            // is NaN once the input has run out.
            renderer->Update(actor, in.Amount());
            renderer->UpdateAnimation(actor);
            renderer->DrawShadow(actor);
            for (int pass = 0; pass < 4; ++pass) renderer->Draw(actor, pass);
            renderer->DrawHud(actor);
            float extents[3], centre[3];
            renderer->GetVisualRadius(actor);
            renderer->GetVisualExtents(actor, extents);
            renderer->GetVisualCenter(actor, centre);
        }
    }
    // Drawing never moves the gameplay generator.
    if (rand() != expected) abort();
    for (size_t i = 0; i < actors.size(); ++i) {
        // The renderer lets go of the actor while its state is still attached. The pointer is then
        // cleared before the actor is deleted, so that the state is freed once, here. A state made
        // later may still hold a handle to an actor deleted earlier in this loop.
        actors[i]->type->renderer->ReleaseActor(actors[i]);
        actors[i]->aiState = nullptr;
        delete states[i];
        stage->DeleteStageObject(actors[i]);
    }
    // The recorder outlives the input, so its lists would otherwise grow from one input to the
    // next.
    s_graphics->calls.clear();
    s_graphics->quads.clear();
    return 0;
}
