// Effect components: their parameters, one emission and the spawning of one particle.
#include "particles/ParticleEffectComponent.h"

#include <cmath>
#include <cstring>

#include "core/FilePrintf.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "particles/Particle.h"
#include "particles/ParticleDraw.h"
#include "particles/ParticleEffect.h"
#include "stage/Stage.h"

namespace {

const double kDegrees = 0.017453292519943295;
// Effects may name each other, or themselves, as follow-ups. This bound ends the recursion: depths
// 0 to 7 add their counts and nothing deeper is visited.
const int kEstimateDepth = 8;

// The two constants add up to 2^-31 + 2^-62, very nearly 1 / (2^31 - 1). A draw from 0 to 2^31 - 1
// therefore maps to 0..1 with the upper end included.
double UnitDraw() { return (double)World_VisualRandom() * (4.656612873077393e-10 + 2.168404344971009e-19); }

// A random entry index of a list of n entries, or -1 for an empty list.
int RandomIndex(int n) { return n > 0 ? World_VisualRandom() % n : -1; }

// Both ends are included and may come in either order. For 2 and 4 the span is 3, the remainder 0
// to 2, and the result 2, 3 or 4. The span is computed in 64 bits because the full int32 range
// would overflow 32.
int32_t RandomInteger(int32_t min, int32_t max) {
    if (max < min) {
        int32_t swap = min;
        min = max;
        max = swap;
    }
    int64_t span = (int64_t)max - (int64_t)min + 1;
    return (int32_t)((int64_t)min + (int64_t)World_VisualRandom() % span);
}

float Uniform(const ParticleEffectParameterFloatRange* p) { return Particles_Uniform(p->min, p->max); }

// Keeps each class count within 0..2048, the same bound that EstimateParticleCounts puts on its
// own sum.
void Clamp(int32_t counts[4]) {
    for (int i = 0; i < 4; ++i) counts[i] = counts[i] < 0 ? 0 : counts[i] > 2048 ? 2048 : counts[i];
}

// q v q^-1 for a unit quaternion (w, x, y, z).
void RotateByQuaternion(const float q[4], const float v[3], float out[3]) {
    float w = q[0], x = q[1], y = q[2], z = q[3];
    // (tx, ty, tz) is twice the cross product of the quaternion's vector part with v, which saves
    // building a matrix. It needs a unit quaternion, otherwise the length changes. A quarter turn
    // about z, w = z = 0.7071, takes (1, 0, 0) to (0, 1, 0).
    float tx = 2.0f * (y * v[2] - z * v[1]);
    float ty = 2.0f * (z * v[0] - x * v[2]);
    float tz = 2.0f * (x * v[1] - y * v[0]);
    out[0] = v[0] + w * tx + (y * tz - z * ty);
    out[1] = v[1] + w * ty + (z * tx - x * tz);
    out[2] = v[2] + w * tz + (x * ty - y * tx);
}

}  // namespace

// Ends given in reverse work too, because the span is then negative. Equal ends return that value
// but still use up one random draw.
float Particles_Uniform(float min, float max) {
    float span = max - min;
    return (float)((double)min + (double)span * UnitDraw());
}

ParticleEffectComponent::ParticleEffectComponent() { CreateCommonParameters(); }

// The parameters list owns the objects. The named members such as blend_mode point at the same
// ones and must not be deleted separately.
ParticleEffectComponent::~ParticleEffectComponent() {
    for (int i = 0; i < parameters.Count(); ++i) delete parameters[i];
    parameters.Clear();
}

// The parameters of all three kinds are made for every component. The class can still change when
// a file is loaded, and SpawnParticle reads the members of whichever class is then chosen without
// a null check.
void ParticleEffectComponent::CreateClassParameters() {
    bitmaps = Add(new ParticleEffectParameterBitmaps("bitmaps", "(For BitmapParticles) Particle bitmaps.", "bitmap;...",
                                                     1, PARAMETER_BITMAPS, true));
    line_length = Add(new ParticleEffectParameterFloatRange(
        "line_length",
        "(For BitmapParticles) If line_length is greater than zero, particle is drawn as line segment parallel to "
        "velocity vector.",
        "<float> or <float;float>", 1, PARAMETER_FLOAT_RANGE, false));
    models = Add(new ParticleEffectParameterModels("models", "(For ModelParticles) Particle 3D models.", "filename;...",
                                                   2, PARAMETER_MODELS, true));
    font = Add(new ParticleEffectParameterFonts("font", "(For TextParticles) Particle text font.", "filename;...", 3,
                                                PARAMETER_FONTS, true));
    text = Add(new ParticleEffectParameterStrings("text", "(For TextParticles) Particle text.", "string;...", 3,
                                                  PARAMETER_STRINGS, true));
}

// Builds every parameter with its default, so a new component can spawn before any file is read.
// The names are the keys of effect files: GetParameter compares them exactly, and renaming one
// makes existing files report it as unknown.
void ParticleEffectComponent::CreateCommonParameters() {
    const char* kRange = "<float> or <float;float>";
    const char* kBool = "true or false";
    const char* kVector = "float,float,float";
    auto range = [&](const char* n, const char* d, bool always, float min, float max) {
        ParticleEffectParameterFloatRange* p =
            Add(new ParticleEffectParameterFloatRange(n, d, kRange, 0, PARAMETER_FLOAT_RANGE, always));
        p->min = min;
        p->max = max;
        return p;
    };
    auto flag = [&](const char* n, const char* d) {
        return Add(new ParticleEffectParameterBoolean(n, d, kBool, 0, PARAMETER_BOOLEAN, false));
    };
    auto vector = [&](const char* n, const char* d, bool always, float x, float y, float z) {
        ParticleEffectParameterVector3* p =
            Add(new ParticleEffectParameterVector3(n, d, kVector, 0, PARAMETER_VECTOR3, always));
        p->x = x;
        p->y = y;
        p->z = z;
        return p;
    };
    auto curve = [&](const char* n, const char* d) {
        ParticleEffectParameterFloatCurve* p = Add(
            new ParticleEffectParameterFloatCurve(n, d, "time,value;time,value;...", 0, PARAMETER_FLOAT_CURVE, true));
        // A single key evaluates to its own value at any age, so an untouched alpha or scale curve
        // is a constant 1.
        p->keys.Add(FloatCurveKey{0.0f, 1.0f});
        return p;
    };
    auto effect = [&](const char* n, const char* d) {
        return Add(new ParticleEffectParameterParticleEffect(n, d, "filename", 0, PARAMETER_PARTICLE_EFFECT, false));
    };

    class_ = Add(new ParticleEffectParameterEnum("class", "Particle class.", "UNKNOWN,BITMAP,MODEL,TEXT", 0, true));
    // The enum values follow the order of the names in the list above, which has to match
    // ParticleClass: BITMAP is entry 1.
    class_->value = PARTICLE_CLASS_BITMAP;
    CreateClassParameters();
    number_of_particles =
        Add(new ParticleEffectParameterIntegerRange("number_of_particles", "Number of particles to spawn.",
                                                    "<int> or <int;int>", 0, PARAMETER_INTEGER_RANGE, true));
    number_of_particles->min = number_of_particles->max = 1;
    initial_age = range("initial_age", "Particle initial age. Negative aged particles aren't drawn.", true, 0, 0);
    age_to_die = range("age_to_die", "Particle age to die.", true, 0.5f, 0.8f);
    immortal = flag("immortal", "Particle does not die of old age. Be |#ff1111|VERY|#ffffff| careful with this!");
    time = range("time", "Particle spawn time. This value is subtracted from the initial age of the particle.", true, 0,
                 0);
    blend_mode = Add(new ParticleEffectParameterEnum(
        "blend_mode", "Bitmap blend mode.",
        "NULL,NORMAL,ADDITIVE,REPLACE,SUBTRACTIVE,MULTIPLY,MULTIPLY_2X,MULTIPLY_ADD,MIX_ADD", 0, true));
    blend_mode->value = 2;
    is_lit = flag("is_lit", "Particle is lit by stage lights.");
    collide_to_ground_plane = flag("collide_to_ground_plane", "Collides to ground plane.");
    collide_to_static_actors = flag("collide_to_static_actors", "Collides to static actors (very expensive).");
    collide_to_dynamic_actors = flag("collide_to_dynamic_actors", "Collides to dynamic actors (very expensive).");
    die_on_collision = flag("die_on_collision", "Particle dies on collisions no matter what the age is.");
    leaves_decal_on_death = flag("leaves_decal_on_death",
                                 "Particle leaves decal when it dies. Decal is one of decal_bitmaps if defined, "
                                 "particle bitmap otherwise.");
    leaves_decal_on_collision = flag("leaves_decal_on_collision",
                                     "Particle leaves decal when it collides. Decal is one of decal_bitmaps if "
                                     "defined, particle bitmap otherwise.");
    decal_bitmaps = Add(new ParticleEffectParameterBitmaps(
        "decal_bitmaps", "Decal bitmaps left if leaves_decal_on_death or leaves_decal_on_collision is true.",
        "bitmap;...", 0, PARAMETER_BITMAPS, true));
    align_to_camera = flag("align_to_camera", "Particle is aligned to camera.");
    position_offset = vector("position_offset", "Particle spawn position offset.", true, 0, 0, 0);
    position_spread_box = vector("position_spread_box", "Particle spawn box spread dimensions.", false, 0, 0, 0);
    initial_move = range("initial_move", "Particle movement along velocity vector direction at age 0.", false, 0, 0);
    move_speed = range("move_speed", "Length of initial velocity vector.", true, 1.0f, 1.2f);
    move_direction = vector("move_direction", "Move direction.", true, 1, 0, 0);
    move_angle_spread = range("move_angle_spread", "Spread angle for random move angle cone.", true, 0, 0);
    move_angle_z = range("move_angle_z", "Rotation around z axis (yaw).", true, 0, 0);
    move_angle_y = range("move_angle_y", "Rotation around y axis (pitch).", true, 0, 0);
    move_angle_x = range("move_angle_x", "Rotation around x axis (roll).", true, 0, 0);
    dampening_factor = range("dampening_factor",
                             "Particle dampening factor affects particle linear velocity over time. Value 1.0 has no "
                             "effect. Value 0 will stop movement instantly.",
                             true, 1.0f, 1.0f);
    restitution_coefficient = range("restitution_coefficient",
                                    "Particle coefficient of restitution determines how much the particle bounces "
                                    "when it hits surface. 0 = no bounce, 1 = maximum bounce.",
                                    true, 0.5f, 0.5f);
    gravity_multiplier =
        range("gravity_multiplier", "The higher the gravity multiplier, the more gravity affects this particle.", true,
              1.0f, 1.0f);
    alpha_curve = curve("alpha_curve", "Alpha curve over time.");
    scale_curve = curve("scale_curve", "Scale curve over time.");
    color_curve = Add(new ParticleEffectParameterVector3Curve(
        "color_curve", "Color curve over time.", "time,x,y,z;time,x,y,z;...", 0, PARAMETER_VECTOR3_CURVE, false));
    alpha_multiplier = range("alpha_multiplier", "Alpha multiplier.", true, 1.0f, 1.0f);
    scale_multiplier = range("scale_multiplier", "Scale multiplier.", true, 1.0f, 1.0f);
    velocity_based_rotation =
        flag("velocity_based_rotation",
             "Particle initial rotation angle is set based on velocity. Other rotations still affect.");
    // This range and angular_velocity below are held in degrees, as written in files, and
    // SpawnParticle converts them to radians.
    rotation_angles = Add(new ParticleEffectParameterVector3Range(
        "rotation_angles", "Rotation around x, y, and z axis.", "float,float,float;float,float,float", 0,
        PARAMETER_VECTOR3_RANGE, true));
    angular_velocity = Add(new ParticleEffectParameterVector3Range(
        "angular_velocity", "Angular velocity for rotations around x, y, and z axis.",
        "float,float,float;float,float,float", 0, PARAMETER_VECTOR3_RANGE, true));
    randomize_angular_velocity_sign =
        flag("randomize_angular_velocity_sign",
             "Randomizes angular velocity sign by multiplying angular velocity of 50% of particles -1.");
    sounds = Add(new ParticleEffectParameterSounds("sounds", "Sound to be played when effect is spawned.",
                                                   "filename;...", 0, PARAMETER_SOUNDS, false));
    effect_on_death = effect("effect_on_death", "Effect to be spawned on particle death.");
    effect_on_collision = effect("effect_on_collision", "Effect to be spawned on collisions.");
    effect_emitted = effect("effect_emitted", "Effect to be emitted on either distance or time intervals.");
    effect_emit_distance_interval = range("effect_emit_distance_interval",
                                          "The distance particle travels between effect_emitted emits.", false, 0, 0);
    effect_emit_time_interval =
        range("effect_emit_time_interval", "The time between effect_emitted emits in seconds.", false, 0, 0);
}

// A linear search for an exact name. Null means the name is null or unknown, and LoadFromNode
// turns that into its message.
ParticleEffectParameter* ParticleEffectComponent::GetParameter(const char* name) const {
    if (!name) return nullptr;
    for (int i = 0; i < parameters.Count(); ++i)
        if (strcmp(parameters[i]->name, name) == 0) return parameters[i];
    return nullptr;
}

nString ParticleEffectComponent::GetParameterNames() const {
    nString out;
    for (int i = 0; i < parameters.Count(); ++i) {
        if (i) out.Append(", ");
        out.Append(parameters[i]->name);
    }
    return out;
}

// One emission: at most one sound, then a random number of particles. The sound is chosen once for
// the whole emission and plays at once, since record.delay is applied only to the particles' ages.
void ParticleEffectComponent::Emit(const ParticleEffectSpawnParameters& record) {
    ParticleSystem* system = record.particle_system;
    if (sounds->is_set && record.play_sound && system && system->sound_volume > 0.001f) {
        int index = RandomIndex(sounds->items.Count());
        Stage* stage = Stage::Get();
        if (index >= 0 && stage)
            stage->PlaySoundAtPosition(sounds->items[index], record.position, 5,
                                       static_cast<StageObject*>(record.owner), system->sound_volume, 1.0f);
    }
    // A result of zero or less spawns nothing, but the sound has already been started.
    int32_t count = RandomInteger(number_of_particles->min, number_of_particles->max);
    for (int32_t i = 0; i < count; ++i) {
        Particle* particle = SpawnParticle(record);
        // A null ends the whole emission, whether there is no system, the stage is preparing, the
        // class has no spawn case or the system returned no particle.
        if (!particle) break;
        // Must follow SpawnParticle, which sets the age from initial_age. With an initial age of 0
        // and a delay of 0.5 the particle starts at -0.5 and has to age up to 0 first.
        particle->age -= record.delay;
    }
}

// The direction is not normalised, so its length multiplies the speed: direction (2, 0, 0) with a
// speed of 1.5 gives a velocity of length 3.
void ParticleEffectComponent::DrawVelocity(float v[3]) {
    float s = Uniform(move_speed);
    v[0] = move_direction->x * s;
    v[1] = move_direction->y * s;
    v[2] = move_direction->z * s;
}

// Applies the random spread first and then the fixed turns about x, y and z, in that order.
// Rotations do not commute, so swapping steps changes where particles go. The length of v is kept
// throughout.
void ParticleEffectComponent::TurnVelocity(float v[3]) {
    if (move_angle_spread->is_set) {
        float t = (float)(Uniform(move_angle_spread) * kDegrees);
        // Scales a draw from 0 to 2^31 - 1 to an angle from 0 to 2 pi, which picks the side the
        // spread leans to.
        float phi = (float)((double)World_VisualRandom() * 2.9258362413155767e-9);
        // Splits the spread angle into a turn about y and a turn about z. With 10 degrees and phi
        // at 90 degrees, a is 10 degrees and b is 0, so (1, 0, 0) becomes about (0.985, 0, 0.174).
        // Both turns are built around the x axis, so a velocity along y is not moved by the first
        // one.
        float a = t * sinf(phi), b = t * cosf(phi);
        float x = v[0] * cosf(a) - v[2] * sinf(a), z = v[0] * sinf(a) + v[2] * cosf(a);
        v[0] = x;
        v[2] = z;
        x = v[0] * cosf(b) + v[1] * sinf(b);
        float y = -v[0] * sinf(b) + v[1] * cosf(b);
        v[0] = x;
        v[1] = y;
    }
    // The angles are drawn in the order z, y, x but applied x, y, z. A positive z angle turns from
    // +x toward -y: 90 degrees takes (1, 0, 0) to (0, -1, 0).
    float gz = (float)(Uniform(move_angle_z) * kDegrees);
    float gy = (float)(Uniform(move_angle_y) * kDegrees);
    float gx = (float)(Uniform(move_angle_x) * kDegrees);
    float y = v[1] * cosf(gx) + v[2] * sinf(gx), z = -v[1] * sinf(gx) + v[2] * cosf(gx);
    v[1] = y;
    v[2] = z;
    float x = v[0] * cosf(gy) - v[2] * sinf(gy);
    z = v[0] * sinf(gy) + v[2] * cosf(gy);
    v[0] = x;
    v[2] = z;
    x = v[0] * cosf(gz) + v[1] * sinf(gz);
    y = -v[0] * sinf(gz) + v[1] * cosf(gz);
    v[0] = x;
    v[1] = y;
}

// The same two steps as in SpawnParticle, without the box spread draws that come between them
// there, and before any record scale or rotation.
void ParticleEffectComponent::GetRandomInitialVelocity(float v[3]) {
    DrawVelocity(v);
    TurnVelocity(v);
}

// Velocity and offset are first built in the effect's own space, then scaled and turned by the
// record. The system creates the particle for the class, and the remaining fields are written over
// what that spawn left. Returns null when nothing was spawned.
Particle* ParticleEffectComponent::SpawnParticle(const ParticleEffectSpawnParameters& record) {
    ParticleSystem* system = record.particle_system;
    if (!system) return nullptr;
    Stage* stage = Stage::Get();
    // While the stage is preparing, only bitmap particles that collide with the ground plane and
    // leave a decal on death are let through; everything else is refused before any random draw.
    if (stage && stage->preparing &&
        !(class_->value == PARTICLE_CLASS_BITMAP && leaves_decal_on_death->value && collide_to_ground_plane->value))
        return nullptr;
    float v[3];
    DrawVelocity(v);
    float o[3] = {position_offset->x, position_offset->y, position_offset->z};
    if (position_spread_box->is_set) {
        // The draw minus 0.5 centres the box on the offset, so a spread of 4 moves the particle
        // between -2 and 2.
        o[0] += position_spread_box->x * (float)(UnitDraw() - 0.5);
        o[1] += position_spread_box->y * (float)(UnitDraw() - 0.5);
        o[2] += position_spread_box->z * (float)(UnitDraw() - 0.5);
    }
    TurnVelocity(v);
    for (int i = 0; i < 3; ++i) v[i] *= record.scale;
    // Taken before the record's rotation is applied, because that rotation enters the particle's z
    // angle separately through spawnTurn. Using the turned velocity here would count it twice.
    float heading = velocity_based_rotation->is_set ? atan2f(v[1], v[0]) : 0.0f;
    const float* q = record.rotation;
    float velocity[3], offset[3], position[3];
    RotateByQuaternion(q, v, velocity);
    RotateByQuaternion(q, o, offset);
    // The record's scale reaches the offset here and the velocity above, so a scaled effect keeps
    // its shape.
    for (int i = 0; i < 3; ++i) position[i] = record.position[i] + record.scale * offset[i];
    if (initial_move->is_set) {
        float m = record.scale * Uniform(initial_move);
        float len = sqrtf(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
        // A resting particle has no direction to move along, and the test also avoids a division
        // by zero.
        if (len > 0.0f)
            for (int i = 0; i < 3; ++i) position[i] += m * velocity[i] / len;
    }
    uint32_t flagWord = 0;
    const struct {
        ParticleEffectParameterBoolean* parameter;
        uint32_t bit;
    } kFlags[] = {{is_lit, PARTICLE_IS_LIT},
                  {collide_to_ground_plane, PARTICLE_COLLIDE_TO_GROUND_PLANE},
                  {collide_to_static_actors, PARTICLE_COLLIDE_TO_STATIC_ACTORS},
                  {collide_to_dynamic_actors, PARTICLE_COLLIDE_TO_DYNAMIC_ACTORS},
                  {leaves_decal_on_death, PARTICLE_LEAVES_DECAL_ON_DEATH},
                  {leaves_decal_on_collision, PARTICLE_LEAVES_DECAL_ON_COLLISION},
                  {die_on_collision, PARTICLE_DIE_ON_COLLISION},
                  {align_to_camera, PARTICLE_ALIGN_TO_CAMERA},
                  {immortal, PARTICLE_IMMORTAL}};
    for (const auto& f : kFlags)
        if (f.parameter->value) flagWord |= f.bit;

    Particle* particle = nullptr;
    vq_bitmap_t* ownBitmap = nullptr;
    // Each case draws the lifetime first and then its list entries. An empty list gives index -1
    // and passes null to the system instead of reading past the list.
    switch (class_->value) {
        case PARTICLE_CLASS_BITMAP: {
            float life = Uniform(age_to_die);
            int index = RandomIndex(bitmaps->items.Count());
            // Kept outside the switch because it is the fallback for the decal bitmap further
            // down.
            ownBitmap = index >= 0 ? bitmaps->items[index] : nullptr;
            BitmapParticle* b = system->SpawnBitmapParticle(life, ownBitmap, position[0], position[1], position[2],
                                                            velocity[0], velocity[1], velocity[2]);
            if (b) b->stretch_length = Uniform(line_length);
            particle = b;
            break;
        }
        case PARTICLE_CLASS_MODEL: {
            float life = Uniform(age_to_die);
            int index = RandomIndex(models->items.Count());
            particle = system->SpawnModelParticle(life, index >= 0 ? models->items[index] : nullptr, position[0],
                                                  position[1], position[2], velocity[0], velocity[1], velocity[2]);
            break;
        }
        case PARTICLE_CLASS_TEXT: {
            float life = Uniform(age_to_die);
            int fontIndex = RandomIndex(font->items.Count());
            int textIndex = RandomIndex(text->items.Count());
            particle = system->SpawnTextParticle(life, fontIndex >= 0 ? font->items[fontIndex] : nullptr,
                                                 textIndex >= 0 ? text->items[textIndex].Get() : nullptr, position[0],
                                                 position[1], position[2], velocity[0], velocity[1], velocity[2]);
            break;
        }
        // An unknown class returns null, which also ends the loop in Emit.
        default:
            return nullptr;
    }
    if (!particle) return nullptr;
    Particle* p = particle;
    p->age = Uniform(initial_age);
    // The bits are added to the flags already there, so any that the system's spawn set are kept.
    p->flags |= flagWord;
    p->gravity_factor = Uniform(gravity_multiplier);
    p->blend_mode = blend_mode->value;
    p->opacity = record.alpha * Uniform(alpha_multiplier);
    p->size = record.scale * Uniform(scale_multiplier);
    p->dampening = Uniform(dampening_factor);
    p->bounce = Uniform(restitution_coefficient);
    p->rotation[0] = (float)(Particles_Uniform(rotation_angles->minimum[0], rotation_angles->maximum[0]) * kDegrees);
    p->rotation[1] = (float)(Particles_Uniform(rotation_angles->minimum[1], rotation_angles->maximum[1]) * kDegrees);
    // The yaw of the record's rotation with its sign reversed, read from two entries of its
    // matrix. A quarter turn about z, w = z = 0.7071, gives atan2(-1, 0) = -90 degrees, and
    // subtracting it below turns the particle by +90 along with the effect. The identity rotation
    // gives 0.
    float spawnTurn = atan2f(2.0f * (q[1] * q[2] - q[0] * q[3]), 1.0f - 2.0f * (q[2] * q[2] + q[3] * q[3]));
    p->rotation[2] = (float)(Particles_Uniform(rotation_angles->minimum[2], rotation_angles->maximum[2]) * kDegrees) +
                     heading - spawnTurn;
    for (int i = 0; i < 3; ++i)
        p->angular_velocity[i] =
            (float)(Particles_Uniform(angular_velocity->minimum[i], angular_velocity->maximum[i]) * kDegrees);
    // One draw decides for all three axes, so the spin is reversed as a whole. When the switch is
    // off no random number is used.
    if (randomize_angular_velocity_sign->value && World_VisualRandom() % 2 == 0)
        for (int i = 0; i < 3; ++i) p->angular_velocity[i] = -p->angular_velocity[i];
    p->death_effect = effect_on_death->is_set ? effect_on_death->effect : nullptr;
    p->impact_effect = effect_on_collision->is_set ? effect_on_collision->effect : nullptr;
    p->trail_effect = effect_emitted->is_set ? effect_emitted->effect : nullptr;
    p->trail_distance = Uniform(effect_emit_distance_interval);
    p->trail_interval = Uniform(effect_emit_time_interval);
    int decal = RandomIndex(decal_bitmaps->items.Count());
    p->decal_bitmap = decal >= 0 ? decal_bitmaps->items[decal] : nullptr;
    // Without decal bitmaps the particle's own bitmap is used. Model and text particles have none,
    // so theirs stays null.
    if (!p->decal_bitmap) p->decal_bitmap = ownBitmap;
    // These point into the component's parameters and are not copies. The component has to outlive
    // the particle, and a change to its keys shows on particles already in flight.
    p->alpha_curve = &alpha_curve->keys;
    p->size_curve = &scale_curve->keys;
    if (color_curve->is_set) {
        p->colour_curve = &color_curve->keys;
        // Gives the particle the colour of the first key from the start, which is also what the
        // evaluator returns at age 0. Without a set curve the colour and curve pointer from the
        // system's spawn remain.
        if (color_curve->keys.Count() > 0) {
            p->colour[0] = color_curve->keys[0].x;
            p->colour[1] = color_curve->keys[0].y;
            p->colour[2] = color_curve->keys[0].z;
        }
    }
    p->colour[3] = alpha_curve->keys.Count() > 0 ? alpha_curve->keys[0].value : 0.0f;
    // The setting overrides the component: both actor collision bits are dropped, while the ground
    // plane bit stays. The value comes from the last Particles_RefreshDrawContext call, as nothing
    // is refreshed here.
    if (!Particles_GetDrawContext().collide_against_actors)
        p->flags &= ~(uint32_t)(PARTICLE_COLLIDE_TO_STATIC_ACTORS | PARTICLE_COLLIDE_TO_DYNAMIC_ACTORS);
    return p;
}

// Adds the largest particle count times the number of emissions alive together, then does the same
// for follow-up effects. With 3 particles, lifetimes up to 0.8, initial age 0 and an interval of
// 0.25, that is 0.8 / 0.25 + 1 = 4.2, cut to 4 emissions and 12 particles.
void ParticleEffectComponent::EstimateParticleCounts(int32_t counts[4], const float* interval, int depth) const {
    // An interval of zero or less counts as one emission.
    float step = interval ? *interval : 0.0f;
    int32_t n =
        number_of_particles->max > number_of_particles->min ? number_of_particles->max : number_of_particles->min;
    // The worst case is the longest lifetime less the smallest initial age. A negative initial age
    // lengthens the stay in the pool: 0.8 - (-0.5) is 1.3.
    float life = (age_to_die->min > age_to_die->max ? age_to_die->min : age_to_die->max) -
                 (initial_age->min < initial_age->max ? initial_age->min : initial_age->max);
    // Counts past a pool's bound mean nothing: k is bounded before it becomes an integer.
    double emissions = step > 0.0f ? (double)life / (double)step + 1.0 : 1.0;
    int64_t k = emissions >= 2048.0 ? 2048 : emissions >= 1.0 ? (int64_t)emissions : 1;
    // 64 bits hold the product of any int32 count and at most 2048 emissions, so the bound is
    // applied to a true sum.
    int64_t add = (int64_t)n * k;
    if (add < n) add = n;
    int cls = class_->value;
    // The class is an index into counts, so a value outside 0 to 3 adds nothing. Its follow-up
    // effects are still visited.
    if (cls >= 0 && cls < 4) {
        // Pools are made from the estimate: it is bounded like the follow-ups' additions.
        int64_t sum = (int64_t)counts[cls] + add;
        counts[cls] = sum > 2048 ? 2048 : sum < 0 ? 0 : (int32_t)sum;
    }
    if (depth + 1 >= kEstimateDepth) return;
    const ParticleEffectParameterParticleEffect* followUps[] = {effect_on_collision, effect_on_death};
    for (const ParticleEffectParameterParticleEffect* f : followUps) {
        if (!f->effect) continue;
        // Follow-ups get this component's interval, so they are counted once per emission and not
        // once per particle or per collision.
        f->effect->AddParticleCounts(counts, step, depth + 1);
        Clamp(counts);
    }
    // Each interval counts only when its minimum is above zero. With both at zero the emitted
    // effect adds nothing to the estimate.
    if (effect_emitted->effect) {
        if (effect_emit_time_interval->min > 0.0f) {
            effect_emitted->effect->AddParticleCounts(counts, step * effect_emit_time_interval->min, depth + 1);
            Clamp(counts);
        }
        if (effect_emit_distance_interval->min > 0.0f) {
            const ParticleEffectParameterVector3* d = move_direction;
            // DrawVelocity multiplies the direction by the speed without normalising it, so the
            // direction's length has to be part of the speed here as well.
            float length = sqrtf(d->x * d->x + d->y * d->y + d->z * d->z);
            float sub = length * move_speed->max * step / effect_emit_distance_interval->min;
            effect_emitted->effect->AddParticleCounts(counts, sub, depth + 1);
            Clamp(counts);
        }
    }
}
