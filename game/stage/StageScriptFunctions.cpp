// The stage functions for Squirrel scripts and their registration.
#include "stage/StageScriptFunctions.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <set>
#include <string>

#include "audio/AudioManager.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "graphics/GraphicsTypes.h"
#include "script/ScriptPaths.h"
#include "script/SquirrelFunctions.h"
#include "script/SquirrelManager.h"
#include "stage/GroundTile.h"
#include "stage/ParticleSystem.h"
#include "stage/WallTiles.h"
#include "stage/KeyValue.h"
#include "stage/Stage.h"

namespace {

// Pi / 180. Scripts give angles in degrees, and 90 * kRadians is about 1.5708.
const float kRadians = 0.017453292519943295f;
// Pasted stages may paste others; deeper than this is a loop.
const int kMaximumPasteDepth = 8;
// Counts the pastes in progress on this thread, so that stages handled on different threads do not
// use up each other's depth.
thread_local int t_pasteDepth = 0;

// May be null, so callers test it before use. It is enough for functions that need the stage but
// not its cells.
Stage* S() { return Stage::Get(); }

// A stage with cells: most functions need the grid.
Stage* Built() {
    Stage* stage = Stage::Get();
    return stage && stage->cells ? stage : nullptr;
}

// Squirrel reads a native function's result as a count: 1 means that the value on top of the stack
// is returned, 0 that the script receives null. The functions below answer 0 for bad arguments or
// a missing stage.
SQInteger PushInt(HSQUIRRELVM vm, int32_t value) {
    sq_pushinteger(vm, value);
    return 1;
}

// Cell coordinates at -n and -n+1 inside the grid, or false.
bool CellAt(HSQUIRRELVM vm, SQInteger index, int32_t* x, int32_t* y) {
    // The two coordinates lie side by side, so index -5 reads x at -5 and y at -4. A true result
    // also proves that the stage has cells and that the pair is inside them, which is why callers
    // then use Built() and GetCellUnchecked without further tests. On false, x and y may already
    // have been written.
    Stage* stage = Built();
    if (!stage || !SQS_GetInt(vm, index, x) || !SQS_GetInt(vm, index + 1, y)) return false;
    return !stage->IsCellOutside(*x, *y);
}

// --- the stage as a whole ---

SQInteger Create(HSQUIRRELVM vm) {
    int32_t size[2];
    // Tests S() and not Built(), since a stage that has no cells yet must be accepted here.
    if (!SQS_GetInt(vm, -2, &size[0]) || !SQS_GetInt(vm, -1, &size[1]) || !S()) return 0;
    S()->Init(size[0], size[1], 60);
    return 0;
}

SQInteger SetName(HSQUIRRELVM vm) {
    const char* name = nullptr;
    if (SQS_GetString(vm, -1, &name) && S()) S()->name.Set(name);
    return 0;
}

SQInteger GetFilename(HSQUIRRELVM vm) {
    if (!S()) return 0;
    // A length of -1 makes Squirrel measure the text up to its terminating zero.
    sq_pushstring(vm, S()->file_name.Get(), -1);
    return 1;
}

SQInteger GetCellSize(HSQUIRRELVM vm) { return S() ? PushInt(vm, S()->cell_size) : 0; }
SQInteger GetWidth(HSQUIRRELVM vm) { return S() ? PushInt(vm, S()->width) : 0; }
SQInteger GetHeight(HSQUIRRELVM vm) { return S() ? PushInt(vm, S()->height) : 0; }
SQInteger GetTime(HSQUIRRELVM vm) { return S() ? PushInt(vm, (int32_t)S()->GetTime()) : 0; }

SQInteger GetGroundTileHandle(HSQUIRRELVM vm) {
    const char* name = nullptr;
    if (!SQS_GetString(vm, -1, &name)) return 0;
    // A name that fails the path check is not looked up. The null bitmap still goes to
    // FindOrAddBitmap, and the script receives whatever number that gives.
    vq_bitmap_t* bitmap = VQS_CheckScriptPath(name) ? World_GetBitmap(name) : nullptr;
    return PushInt(vm, SquirrelManager::FindOrAddBitmap(bitmap));
}

// The tile type a bitmap argument names: a handle by its bitmap's name, a name as it stands. A cell
// holds the type, not the picture, so a name needs no loaded picture (stages built headless).
bool ResolveGroundTileName(HSQUIRRELVM vm, SQInteger index, const char** name) {
    // A string settles the matter: an empty one fails at once and is not tried as a handle. The
    // name handed back belongs to the script's string or to the bitmap, so use it within the call
    // and do not keep it.
    if (SQS_GetString(vm, index, name)) return *name && **name;
    vq_bitmap_t* bitmap = nullptr;
    if (!SQS_ResolveBitmap(vm, index, &bitmap) || !bitmap || !bitmap->name) return false;
    *name = bitmap->name;
    return true;
}

SQInteger SetGroundTile(HSQUIRRELVM vm) {
    int32_t x = 0, y = 0;
    const char* name = nullptr;
    float angle = 0.0f, scale = 1.0f;
    // From the end of the stack: x at -5, y at -4, bitmap at -3, angle at -2, scale at -1. All
    // five are read before the cell is touched, so one bad argument leaves the old tile whole.
    if (!CellAt(vm, -5, &x, &y) || !ResolveGroundTileName(vm, -3, &name)) return 0;
    if (!SQS_GetFloat(vm, -2, &angle) || !SQS_GetFloat(vm, -1, &scale)) return 0;
    StageCellTile& tile = Built()->GetCellUnchecked(x, y)->tile;
    // The cell points to a type found by name. Angle and scale belong to the cell itself, so two
    // cells can share a type and still be turned differently. The cell's colour is not changed
    // here.
    tile.tile = GroundTileType::Get(name);
    tile.angle = angle * kRadians;
    tile.scale = scale;
    // Every change to a ground tile in these functions must clear this flag, because the ground
    // texture no longer agrees with the cells.
    Built()->ground_texture_valid = false;
    return 0;
}

SQInteger RemoveGroundTile(HSQUIRRELVM vm) {
    int32_t x = 0, y = 0;
    if (!CellAt(vm, -2, &x, &y)) return 0;
    // A null type is what marks a cell without a ground tile, and GetGroundTileBitmap tests for
    // it. Angle, scale and colour stay in the cell.
    Built()->GetCellUnchecked(x, y)->tile.tile = nullptr;
    Built()->ground_texture_valid = false;
    return 0;
}

SQInteger SetGroundTileColor(HSQUIRRELVM vm) {
    int32_t x = 0, y = 0;
    float rgb[3];
    if (!CellAt(vm, -5, &x, &y) || !SQS_GetFloats(vm, -3, 3, rgb)) return 0;
    float* colour = Built()->GetCellUnchecked(x, y)->tile.colour;
    colour[0] = rgb[0];
    colour[1] = rgb[1];
    colour[2] = rgb[2];
    // Scripts pass only three components, so the fourth is fixed at 1.
    colour[3] = 1.0f;
    Built()->ground_texture_valid = false;
    return 0;
}

SQInteger GetGroundTileBitmap(HSQUIRRELVM vm) {
    int32_t x = 0, y = 0;
    if (!CellAt(vm, -2, &x, &y)) return 0;
    GroundTileType* type = Built()->GetCellUnchecked(x, y)->tile.tile;
    if (!type) return 0;
    // The cell knows only its type, so the bitmap is looked up by the type's name at this point
    // and then turned into a handle for the script.
    return PushInt(vm, SquirrelManager::FindOrAddBitmap(World_GetBitmap(type->name.Get())));
}

SQInteger SetWallTileFromTileset(HSQUIRRELVM vm) {
    int32_t x = 0, y = 0;
    const char* id = nullptr;
    if (!CellAt(vm, -3, &x, &y) || !SQS_GetString(vm, -1, &id)) return 0;
    float p[2];
    // The tileset call takes a world position and not a cell, so the cell is converted first.
    Built()->CellToWorld(x, y, p);
    WallTilesets::SetWallTileFromTileset(id, p[0], p[1]);
    return 0;
}

ActorType* ActorTypeNamed(const char* name) {
    // A name without a file is no actor type (the cache would make an empty one).
    if (!name || !VQS_CheckScriptFile(name) || !VQ_FileSystem_FileExists(name)) return nullptr;
    return ActorType::Get(name, 1);
}

// The angle is in radians, so callers convert it beforehand. Null comes back for an unknown type
// or a stage without cells, and SQW_PushHandle turns that into null for the script.
Actor* CreateActorAt(const char* typeName, const float position[3], float angle) {
    ActorType* type = ActorTypeNamed(typeName);
    Stage* stage = Built();
    if (!type || !stage) return nullptr;
    return stage->CreateActor(type, position, 0, angle);
}

// The registered three parameters leave the fourth (the angle) to the caller: with only three,
// the cell x at -4 is `this` and nothing is made.
SQInteger AddWallTileFromActorType(HSQUIRRELVM vm) {
    int32_t x = 0, y = 0;
    const char* type = nullptr;
    float angle = 0.0f;
    if (sq_gettype(vm, -4) != OT_INTEGER && sq_gettype(vm, -4) != OT_FLOAT) return 0;
    if (!CellAt(vm, -4, &x, &y) || !SQS_GetString(vm, -2, &type) || !SQS_GetFloat(vm, -1, &angle)) return 0;
    // CellToWorld fills x and y only, so z keeps the 0 given here.
    float p[3] = {0.0f, 0.0f, 0.0f};
    Built()->CellToWorld(x, y, p);
    return SQW_PushHandle(vm, CreateActorAt(type, p, angle * kRadians));
}

SQInteger GetWallTileActorInTileset(HSQUIRRELVM vm) {
    int32_t x = 0, y = 0;
    const char* id = nullptr;
    if (!CellAt(vm, -3, &x, &y) || !SQS_GetString(vm, -1, &id)) return 0;
    return SQW_PushHandle(vm, Built()->GetWallTileActorInTileset(x, y, id));
}

// Serves both script functions below, which differ only in whether cables are passed over. Both
// search for ACTOR_FLAG_WALL. Bad coordinates give null, just as a cell without such an actor
// does.
Actor* FirstWallActor(HSQUIRRELVM vm, bool skipCables) {
    int32_t x = 0, y = 0;
    if (!CellAt(vm, -2, &x, &y)) return nullptr;
    return skipCables ? Built()->GetFirstWallTileActorButNoCables(x, y, ACTOR_FLAG_WALL)
                      : Built()->GetFirstWallTileActor(x, y, ACTOR_FLAG_WALL);
}

SQInteger GetFirstWallTileActor(HSQUIRRELVM vm) { return SQW_PushHandle(vm, FirstWallActor(vm, false)); }
SQInteger GetFirstWallTileActorButNoCables(HSQUIRRELVM vm) { return SQW_PushHandle(vm, FirstWallActor(vm, true)); }

SQInteger GetFirstStageObjectWithId(HSQUIRRELVM vm) {
    const char* id = nullptr;
    if (!SQS_GetString(vm, -1, &id) || !S()) return 0;
    return SQW_PushHandle(vm, S()->GetFirstStageObjectWithId(id));
}

// The mode goes unchanged to PasteExternalStage: 0 from PasteToStage, 1 from PasteAroundCorner.
// The file is at -4, followed by x, y and the angle in degrees.
void Paste(HSQUIRRELVM vm, int mode) {
    const char* file = nullptr;
    float v[3];
    if (!SQS_GetString(vm, -4, &file) || !SQS_GetFloats(vm, -3, 3, v) || !Built()) return;
    if (!VQS_CheckScriptFile(file)) return;
    // The outermost paste sees 0, so eight may be in progress at once. The one that sees 8 is
    // refused with a popup, and the pastes around it carry on.
    if (t_pasteDepth >= kMaximumPasteDepth) {
        VQ_Popup(1, "Pasting '%s' refused: stages paste each other more than %d deep.", file, kMaximumPasteDepth);
        return;
    }
    // A copy of the paste's own: a handler of the pasted description may paste (or release) the
    // same file, which would free a shared cached database under the outer paste.
    nString path(file);
    DMDatabase database;
    if (!database.Load(path.Get())) return;
    // Raised only around the call that can lead back into Paste. The early returns above happen
    // before it, so they cannot leave the count too high.
    ++t_pasteDepth;
    Built()->PasteExternalStage(&database, mode, v[0], v[1], v[2] * kRadians);
    --t_pasteDepth;
}

SQInteger PasteToStage(HSQUIRRELVM vm) {
    Paste(vm, 0);
    return 0;
}

SQInteger PasteAroundCorner(HSQUIRRELVM vm) {
    Paste(vm, 1);
    return 0;
}

SQInteger SetStageScript(HSQUIRRELVM vm) {
    const char* path = nullptr;
    if (!SQS_GetString(vm, -1, &path) || !S() || !VQS_CheckScriptPath(path)) return 0;
    // The text lives in the calling machine, which the new script may destroy.
    nString copy(path);
    // The machine behind vm may be gone after this call, so nothing below may use it.
    S()->SetStageScript(copy.Get());
    return 0;
}

SQInteger SetMusicTrack(HSQUIRRELVM vm) {
    const char* name = nullptr;
    if (!SQS_GetString(vm, -1, &name) || !S() || !VQS_CheckScriptPath(name)) return 0;
    Stage* stage = S();
    // The old name is copied before Set overwrites it, because the comparison below needs both.
    nString old = stage->music_track;
    stage->music_track.Set(name);
    // Before the stage has started only the name is stored. Afterwards the music switches when
    // there was no track or the name differs, so setting the running track again does not start it
    // over.
    if (stage->started && (old.IsEmpty() || !(old == name)))
        AudioManager::SwitchMusic(World_GetSound(name), 1.0f, 1.0f);
    return 0;
}

SQInteger CreateActor(HSQUIRRELVM vm) {
    const char* type = nullptr;
    float p[3];
    if (!SQS_GetString(vm, -4, &type) || !SQS_GetFloats(vm, -3, 3, p)) return 0;
    // Scripts give no angle here, so the actor is created at 0.
    return SQW_PushHandle(vm, CreateActorAt(type, p, 0.0f));
}

SQInteger CreateScriptableSurface(HSQUIRRELVM vm) {
    const char* script = nullptr;
    float p[3];
    if (!SQS_GetString(vm, -4, &script) || !SQS_GetFloats(vm, -3, 3, p)) return 0;
    // Copied because the text belongs to the calling machine, while SetScript below may run other
    // script code before it is done with the name.
    nString copy(script);
    StageObject* object = Built() ? Built()->CreateScriptableSurface(p) : nullptr;
    if (!object) return 0;
    // The surface's script may delete the surface while SetScript runs. The result is therefore
    // read back through the handle, and the raw pointer is not used after that call.
    StageObjectHandle handle;
    handle.Set(object);
    static_cast<StageScriptableSurface*>(object)->SetScript(copy.Get());
    return SQW_PushHandle(vm, handle.Get());
}

SQInteger CreateMarker(HSQUIRRELVM vm) {
    const char* id = nullptr;
    float p[3];
    if (!SQS_GetString(vm, -4, &id) || !SQS_GetFloats(vm, -3, 3, p) || !Built()) return 0;
    StageMarker* marker = Built()->CreateMarker(p[0], p[1], p[2], 16.0f);
    // The id is set after creation, and only if a marker was made. Without one the script receives
    // null.
    if (marker) marker->id.Set(id);
    return SQW_PushHandle(vm, marker);
}

SQInteger CreateSoundSource(HSQUIRRELVM vm) {
    const char* sound = nullptr;
    float p[3];
    if (!SQS_GetString(vm, -4, &sound) || !SQS_GetFloats(vm, -3, 3, p) || !Built()) return 0;
    StageSoundSource* source = Built()->CreateSoundSource(p[0], p[1], p[2], 16.0f);
    // A sound path that fails the check does not stop the creation: the script still gets its
    // source, only without a sound set. CreateParticleEmitter differs and makes nothing for a bad
    // path.
    if (source && VQS_CheckScriptPath(sound)) source->SetSound(sound);
    return SQW_PushHandle(vm, source);
}

SQInteger CreateLight(HSQUIRRELVM vm) {
    int32_t type = 0;
    float p[3];
    // The number goes to CreateLight as the script gave it, with no range test here. Scripts are
    // expected to use the LIGHT_TYPE_* constants registered below.
    if (!SQS_GetInt(vm, -4, &type) || !SQS_GetFloats(vm, -3, 3, p) || !Built()) return 0;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    return SQW_PushHandle(vm, Built()->CreateLight(type, white, p[0], p[1], p[2]));
}

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

SQInteger CreateDecalOnGround(HSQUIRRELVM vm) {
    const char* file = nullptr;
    float v[4];
    // The file is at -5, followed by x, y, angle and scale in v. The colour sits between position
    // and angle in the engine call, so the values are not passed on in one run.
    if (!SQS_GetString(vm, -5, &file) || !SQS_GetFloats(vm, -4, 4, v) || !Built()) return 0;
    vq_bitmap_t* bitmap = VQS_CheckScriptPath(file) ? World_GetBitmap(file) : nullptr;
    return SQW_PushHandle(vm, Built()->CreateDecalOnGround(bitmap, v[0], v[1], kWhite, v[2], v[3]));
}

SQInteger CreateTextDecalOnGround(HSQUIRRELVM vm) {
    const char* fontName = nullptr;
    const char* text = nullptr;
    float v[4];
    if (!SQS_GetString(vm, -6, &fontName) || !SQS_GetString(vm, -5, &text) || !SQS_GetFloats(vm, -4, 4, v) || !Built())
        return 0;
    // The font is asked for only when the path passes and each link to the graphics interface is
    // there. Otherwise the font is null, and CreateTextDecalOnGround is still called with it.
    vq_font_t* font = VQS_CheckScriptPath(fontName) && vq && vq->graphics && vq->graphics->GetFont
                          ? vq->graphics->GetFont(fontName)
                          : nullptr;
    return SQW_PushHandle(vm, Built()->CreateTextDecalOnGround(font, text, v[0], v[1], kWhite, v[2], v[3]));
}

SQInteger CreateParticleEmitter(HSQUIRRELVM vm) {
    const char* effect = nullptr;
    float v[4];
    // The path is checked before anything is created, so a bad effect name leaves no empty emitter
    // on the stage.
    if (!SQS_GetString(vm, -5, &effect) || !SQS_GetFloats(vm, -4, 4, v) || !VQS_CheckScriptPath(effect)) return 0;
    // The emitter takes its position from the first three numbers of v. The fourth is the interval
    // in seconds and is set separately below.
    StageParticleEmitter* emitter = Built() ? Built()->CreateParticleEmitter(v) : nullptr;
    if (emitter) {
        emitter->SetEffect(effect);
        emitter->SetEmitInterval(v[3]);
    }
    return SQW_PushHandle(vm, emitter);
}

SQInteger DeleteStageObject(HSQUIRRELVM vm) {
    int32_t number = 0;
    // Two failures are told apart: an argument that is no number, and a number that no longer
    // leads to an object. The second, which is also what happens without a stage, prints the stack
    // trace so that the calling script can be found.
    if (!SQS_GetInt(vm, -1, &number)) {
        VQ_Popup(1, "sqf_Stage_DeleteStageObject - bad stage object index");
        return 0;
    }
    StageObject* object = S() ? S()->GetStageObjectByReference(number) : nullptr;
    if (!object) {
        nString trace = SquirrelManager::PrintStackTrace(vm);
        VQ_Popup(1, "Deleting invalid stage object (#%d). Stack trace:\n%s", number, trace.Get());
        return 0;
    }
    // S() needs no test here, because the object was just found through it.
    S()->DeleteStageObject(object);
    return 0;
}

SQInteger PushQuery(HSQUIRRELVM vm, bool rectangle) {
    float v[4];
    // The rectangle takes four numbers and the radius three. Reading from -count puts the first
    // argument in v[0] either way: the rectangle starts at -4, the circle at -3.
    int count = rectangle ? 4 : 3;
    if (!SQS_GetFloats(vm, -count, count, v) || !S()) return 0;
    // One buffer per thread, kept off the call stack. The next query on the same thread overwrites
    // it, so the pointers are turned into reference numbers before returning.
    static thread_local StageObject* found[Stage::kQueryCapacity];
    // The query takes the capacity by pointer and could change it, so it gets a local variable.
    int capacity = Stage::kQueryCapacity;
    int n = rectangle ? S()->QueryStageObjectsInsideRectangle(found, &capacity, 0xFFFFFF, v[0], v[1], v[2], v[3])
                      : S()->QueryStageObjectsInRadius(found, &capacity, 0xFFFFFF, v[0], v[1], v[2]);
    sq_newarray(vm, 0);
    // Bounded by the buffer as well as by n, so a count larger than the buffer cannot read past
    // its end. The script then gets the first kQueryCapacity objects.
    for (int i = 0; i < n && i < Stage::kQueryCapacity; ++i) {
        sq_pushinteger(vm, found[i]->reference_number);
        // The number just pushed is on top and the array is below it at -2. The append pops the
        // number, which leaves the array on top again for the next turn and for the return.
        sq_arrayappend(vm, -2);
    }
    return 1;
}

SQInteger QueryInsideRectangle(HSQUIRRELVM vm) { return PushQuery(vm, true); }
SQInteger QueryInRadius(HSQUIRRELVM vm) { return PushQuery(vm, false); }

SQInteger IsStageEditorOpen(HSQUIRRELVM vm) {
    if (!S()) return 0;
    sq_pushbool(vm, S()->editor_open ? SQTrue : SQFalse);
    return 1;
}

SQInteger SetAmbientLight(HSQUIRRELVM vm) {
    float rgb[3];
    if (!SQS_GetFloats(vm, -3, 3, rgb) || !S()) return 0;
    S()->SetAmbientLight(rgb[0], rgb[1], rgb[2]);
    return 0;
}

SQInteger GetKeyValue(HSQUIRRELVM vm) {
    const char* key = nullptr;
    if (!SQS_GetString(vm, -1, &key)) {
        VQ_Popup(1, "sqf_Stage_GetKeyValue - bad id");
        return 0;
    }
    // An unknown key makes Find's null go to SQW_PushKeyValue, which gives the script null.
    return S() ? SQW_PushKeyValue(vm, S()->key_values.Find(key)) : 0;
}

SQInteger SetKeyValue(HSQUIRRELVM vm) {
    const char* key = nullptr;
    if (!SQS_GetString(vm, -2, &key) || !S()) return 0;
    KeyValueStore& store = S()->key_values;
    KeyValue* set = nullptr;
    float number = 0.0f;
    bool flag = false;
    const char* text = nullptr;
    // The type is tested first so that integers and floats both go to SetFloat, whatever
    // SQS_GetBool may accept. A script that sets 3 therefore stores 3.0. A value that is no
    // number, boolean or string stores nothing.
    SQObjectType type = sq_gettype(vm, -1);
    if ((type == OT_INTEGER || type == OT_FLOAT) && SQS_GetFloat(vm, -1, &number))
        set = store.SetFloat(key, number);
    else if (SQS_GetBool(vm, -1, &flag))
        set = store.SetBoolean(key, flag);
    else if (SQS_GetString(vm, -1, &text))
        set = store.SetString(key, text);
    // The store may give back no entry, and a value of an unsupported type leaves this null, so
    // only a real entry is marked as saved.
    if (set) set->SetFlag(KeyValue::kFlagSaved, 1);
    return 0;
}

SQInteger SendStageObjectCommand(HSQUIRRELVM vm) {
    StageObject* object = SQW_ObjectAt(vm, -3, "sqf_Stage_SendStageObjectCommand - bad stage object index");
    const char* command = nullptr;
    const char* parameter = nullptr;
    if (!object || !SQS_GetString(vm, -2, &command) || !SQS_GetString(vm, -1, &parameter)) return 0;
    // S() is not tested again, because SQW_ObjectAt finds an object only through a current stage.
    S()->SendStageObjectCommand(object, command, parameter);
    return 0;
}

SQInteger SendActorCommand(HSQUIRRELVM vm) {
    StageObject* object =
        SQW_ObjectAt(vm, -3, "sqf_Stage_SendActorCommand - bad stage object index", STAGE_OBJECT_ACTOR);
    const char* command = nullptr;
    float value = 0.0f;
    if (!object || !SQS_GetString(vm, -2, &command) || !SQS_GetFloat(vm, -1, &value)) return 0;
    S()->SendActorCommand(static_cast<Actor*>(object), command, value, nullptr);
    return 0;
}

SQInteger SpawnEffect(HSQUIRRELVM vm) {
    const char* effect = nullptr;
    float v[4];
    if (!SQS_GetString(vm, -5, &effect) || !SQS_GetFloats(vm, -4, 4, v) || !VQS_CheckScriptPath(effect) || !S())
        return 0;
    ParticleEffectSpawnParameters record;
    // The record points to the stage's own particle system, which is why a stage is required even
    // though the effect itself comes from the library.
    record.particle_system = &S()->particles;
    for (int i = 0; i < 3; ++i) record.position[i] = v[i];
    // A turn about z by the angle, as a quaternion (w, x, y, z).
    float half = v[3] * kRadians * 0.5f;
    // A quaternion holds the cosine and sine of half the angle. For 90 degrees, half is about
    // 0.785, so w and z are both about 0.7071 while x and y stay 0.
    record.rotation[0] = cosf(half);
    record.rotation[1] = 0.0f;
    record.rotation[2] = 0.0f;
    record.rotation[3] = sinf(half);
    record.scale = 1.0f;
    record.alpha = 1.0f;
    record.owner = nullptr;
    record.play_sound = true;
    record.delay = 0.0f;
    ParticleEffectLibrary::SpawnEffectWithParameters(World_GetParticleEffect(effect), record);
    return 0;
}

// Six numbers by position (the first argument is at 2).
bool Segment(HSQUIRRELVM vm, const char* warning, float from[3], float to[3]) {
    float v[6];
    // Squirrel puts `this` at index 1, so six arguments need a top of at least 7. Counting from
    // the front means that further arguments at the end do no harm, unlike in the functions that
    // count back from the last one.
    if (sq_gettop(vm) < 7 || !SQS_GetFloats(vm, 2, 6, v)) {
        VQ_Popup(1, "%s", warning);
        return false;
    }
    // The first three numbers are the start and the next three the end: v[0] to v[2], then v[3] to
    // v[5].
    for (int i = 0; i < 3; ++i) {
        from[i] = v[i];
        to[i] = v[3 + i];
    }
    return true;
}

SQInteger IsLineOfSightClear(HSQUIRRELVM vm) {
    float from[3], to[3];
    if (!Segment(vm, "sqf_Stage_IsLineOfSightClear - bad index", from, to) || !S()) return 0;
    // Static and solid actors are asked for by flag, the same pair that RayCast uses, so the two
    // functions agree on what can block a line.
    bool clear = S()->IsLineOfSightClear(from, to, ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID, 0);
    sq_pushbool(vm, clear ? SQTrue : SQFalse);
    return 1;
}

SQInteger IsLineWalkable(HSQUIRRELVM vm) {
    float v[5];
    // `this` and five arguments make a top of at least 6. The ends have only x and y, and the
    // fifth number, v[4], is the walker's radius.
    if (sq_gettop(vm) < 6 || !SQS_GetFloats(vm, 2, 5, v)) {
        VQ_Popup(1, "sqf_Stage_IsLineWalkable - bad index");
        return 0;
    }
    if (!S()) return 0;
    float from[2] = {v[0], v[1]}, to[2] = {v[2], v[3]};
    bool walkable = S()->IsLineWalkable(from, to, nullptr, nullptr, 0, v[4], 0.0f);
    sq_pushbool(vm, walkable ? SQTrue : SQFalse);
    return 1;
}

SQInteger RayCast(HSQUIRRELVM vm) {
    float from[3], to[3];
    if (!Segment(vm, "sqf_Stage_RayCast - bad index", from, to) || !S()) return 0;
    Stage::RayCastResult hit = S()->RayCast(from, to, ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID);
    // No hit returns null and not an empty array, so a script can test the result directly.
    if (!hit.hit) return 0;
    SQS_PushFloatArray(vm, hit.point, 3);
    return 1;
}

// --- Misc and engine settings ---

void LoadAndPlayOnMainThread(void* name) {
    SQW_ReportAbsent("Misc_LoadAndPlayStage", "the screen framework");
    VQ_Log(1, "Misc_LoadAndPlayStage: '%s' is not played.", static_cast<char*>(name));
    // Frees the copy made by LoadAndPlayStage. The script's own string might not last until the
    // main thread gets here, so the copy is handed over and this function owns it.
    free(name);
}

SQInteger LoadAndPlayStage(HSQUIRRELVM vm) {
    const char* file = nullptr;
    if (!SQS_GetString(vm, -1, &file) || !VQS_CheckScriptPath(file)) return 0;
    // Stage flow belongs to the main thread; a stage loading elsewhere queues it.
    SQS_RunOnMainThread(LoadAndPlayOnMainThread, strdup(file));
    return 0;
}

SQInteger QuickStageRestart(HSQUIRRELVM) {
    SQW_ReportAbsent("Misc_QuickStageRestart", "the game implementation");
    return 0;
}

// Writes to the engine's settings and not to the stage's key values, so it works without a stage.
// Unlike Stage_SetKeyValue it takes a boolean only, and any other type is refused with a popup.
SQInteger SetEngineKeyValueBoolean(HSQUIRRELVM vm) {
    const char* key = nullptr;
    bool value = false;
    if (!SQS_GetString(vm, -2, &key)) return 0;
    if (!SQS_GetBool(vm, -1, &value)) {
        VQ_Popup(1, "Engine_SetKeyValueBoolean bad value type.");
        return 0;
    }
    KeyValue* set = EngineSettings::Get()->SetBoolean(key, value);
    if (set) set->SetFlag(KeyValue::kFlagSaved, 1);
    return 0;
}

// Each row holds the script name, the native function, the result type, the parameters and the
// help text. The line and ray tests read their arguments from index 2 onwards, while the other
// functions with arguments count back from the last one. Adding, removing or moving a parameter
// therefore means changing the indices in the function too.
const SquirrelFunctionRow kStageRows[] = {
    {"Stage_Create", Create, "", "integer x,integer y",
     "Initializes stage to given width and height (measured in cells)."},
    {"Stage_SetName", SetName, "", "string", "Sets the name of the stage."},
    {"Stage_GetFilename", GetFilename, "string", "",
     "Returns the file name of the stage if defined. Note that this only works for stages loaded from .xml files."},
    {"Stage_GetCellSize", GetCellSize, "", "", "Returns size of one cell."},
    {"Stage_GetWidth", GetWidth, "", "", "Returns the width of the stage."},
    {"Stage_GetHeight", GetHeight, "", "", "Returns the height of the stage."},
    {"Stage_GetGroundTileHandle", GetGroundTileHandle, "", "string bm_name", "Returns the handle of given tile name."},
    {"Stage_GetTime", GetTime, "integer", "", "Returns current stage time in milliseconds."},
    {"Stage_SetGroundTile", SetGroundTile, "", "int cell_x,int cell_y,bitmap_handle bm,float angle_degrees,float scale",
     "Sets ground tile at given cell coordinate to given rotated (in degrees) and scaled bitmap."},
    {"Stage_RemoveGroundTile", RemoveGroundTile, "", "int cell_x,int cell_y",
     "Removes ground tile at given cell coordinate."},
    {"Stage_SetGroundTileColor", SetGroundTileColor, "",
     "int cell_x,int cell_y,bitmap_handle bm,float r,float g,float b",
     "Sets ground tile at given cell coordinate to given r g b color."},
    {"Stage_GetGroundTileBitmap", GetGroundTileBitmap, "bitmap_handle", "int cell_x,int cell_y",
     "Returns ground tile bitmap at given cell coordinate."},
    {"Stage_SetWallTileFromTileset", SetWallTileFromTileset, "", "int cell_x,int cell_y,string tileset_id",
     "Sets the wall tile at given cell to given tileset and adjusts the neighbor tiles accordingly."},
    {"Stage_AddWallTileFromActorType", AddWallTileFromActorType, "so_handle", "int cell_x,int cell_y,string actor_type",
     "Adds the wall tile at given cell to given actor type. Note: this doesn't remove the old wall in the position."},
    {"Stage_GetWallTileActorInTileset", GetWallTileActorInTileset, "so_handle",
     "int cell_x,int cell_y,string tileset_id",
     "Returns the actor belonging to given tileset in given cell. Returns 0 if no actor is found."},
    {"Stage_GetFirstWallTileActor", GetFirstWallTileActor, "so_handle", "int cell_x,int cell_y",
     "Returns the first wall tile actor in given cell. Returns 0 if no actor is found. Note that the cell may contain "
     "more wall tile actors."},
    {"Stage_GetFirstWallTileActorButNoCables", GetFirstWallTileActorButNoCables, "so_handle", "int cell_x,int cell_y",
     "Returns the first wall tile actor in given cell but no cables. Returns 0 if no actor is found. Note that the "
     "cell may contain more wall tile actors."},
    {"Stage_GetFirstStageObjectWithId", GetFirstStageObjectWithId, "so_handle", "string id",
     "Returns the first stage object with given id."},
    {"Stage_PasteExternalStageToStage", PasteToStage, "", "string stage_file_name,float x,float y,float angle_degrees",
     "Pastes given stage file to given x,y coordinate with given angle."},
    {"Stage_PasteExternalStageToStageRotateAroundUpperLeftCorner", PasteAroundCorner, "",
     "string stage_file_name,float x,float y,float angle_degrees",
     "Pastes given stage file to given x,y coordinate with given angle. The pasted stage is rotated around given x,y "
     "point."},
    {"Stage_SetStageScript", SetStageScript, "", "string script",
     "Sets stage script. Scripts are located at scripts/stage-scripts folder."},
    {"Stage_SetMusicTrack", SetMusicTrack, "", "string sound_file",
     "Sets stage music track from file in music/ folder."},
    {"Stage_CreateActor", CreateActor, "so_handle", "string actor_type,float x,float y,float z",
     "Creates actor of given type (filename) to given xyz position."},
    {"Stage_CreateScriptableSurface", CreateScriptableSurface, "so_handle", "string script,float x,float y,float z",
     ""},
    {"Stage_CreateMarker", CreateMarker, "so_handle", "string id,float x,float y,float z",
     "Creates marker with given id to given xyz coordinate."},
    {"Stage_CreateSoundSource", CreateSoundSource, "so_handle", "string sound_file,float x,float y,float z",
     "Creates new sound source to given position with default parameters (looping=true, radius=256)."},
    {"Stage_CreateLight", CreateLight, "so_handle", "LIGHT_TYPE_* type,float x,float y,float z",
     "Creates light of given type at given position. Light type can be one of the LIGHT_TYPE_* constants such as "
     "LIGHT_TYPE_POINT."},
    {"Stage_CreateDecalOnGround", CreateDecalOnGround, "so_handle",
     "string decal_bitmap_filename,float x,float y,float angle_in_degrees,float scale",
     "Creates decal from bitmap to given xy position on ground with given angle (in degrees) and scale."},
    {"Stage_CreateTextDecalOnGround", CreateTextDecalOnGround, "so_handle",
     "string font_name, string text, float x,float y,float angle_in_degrees,float scale",
     "Creates decal with given text to given xy position on ground with given angle (in degrees) and scale."},
    {"Stage_CreateParticleEmitter", CreateParticleEmitter, "so_handle",
     "string effect_filename,float x,float y,float z,float emit_interval_seconds",
     "Creates particle emitter from given effect to xyz position emitting with given intervals."},
    {"Stage_DeleteStageObject", DeleteStageObject, "", "so_handle handle", "Deletes stage object with given handle."},
    {"Stage_QueryStageObjectsInsideRectangle", QueryInsideRectangle, "array[so_handle,...]",
     "float center_x,float center_y,float width,float height",
     "Returns an array of all stage objects having root position inside given rectangle."},
    {"Stage_QueryStageObjectsInRadius", QueryInRadius, "array[so_handle,...]",
     "float center_x,float center_y,float radius",
     "Returns an array of all stage objects having root position with distance from given xy position less or equal "
     "than given radius."},
    {"Stage_IsStageEditorOpen", IsStageEditorOpen, "boolean", "", "Returns true if stage editor is open."},
    {"Stage_SetAmbientLight", SetAmbientLight, "", "float r,float g,float b", "Sets ambient light r g b value."},
    {"Stage_GetKeyValue", GetKeyValue, "", "string key", "Returns value associated with string key or null."},
    {"Stage_SetKeyValue", SetKeyValue, "", "string key,<float/integer/boolean/string> value",
     "Sets stage key value. If key-value was already set to a different type, value is not changed."},
    {"Stage_SendStageObjectCommand", SendStageObjectCommand, "", "so_handle,string command,string parm",
     "Sends command to stage object. Stage object type will process the command and react accordingly."},
    {"Stage_SendActorCommand", SendActorCommand, "", "so_handle,string command,float parm",
     "Sends command to actor object. Actor AI will process the command and react accordingly."},
    {"Stage_SpawnEffect", SpawnEffect, "", "string effect,float x,float y,float z,float angle",
     "Spawns an effect to given stage coordinates. Uses the stage main particle system."},
    {"Stage_IsLineOfSightClear", IsLineOfSightClear, "boolean",
     "float from_x,float from_y,float from_z,float to_x,float to_y,float to_z",
     "Returns true if line of sight from-to position is clear. Ignores all non-static actors."},
    {"Stage_IsLineWalkable", IsLineWalkable, "boolean",
     "float from_x,float from_y,float to_x,float to_y,float walker_radius",
     "Returns true if line from-to 2D position is walkable by walker with given radius. Walks on z-plane and ignores "
     "all non-static actors."},
    {"Stage_RayCast", RayCast, "array[x,y,z]",
     "float from_x,float from_y,float from_z,float to_x,float to_y,float to_z",
     "Returns collision position of the ray cast from-to position or null if ray doesn't collide into anything."},
};

// None of these functions uses the current stage, so they can be called before there is one.
const SquirrelFunctionRow kMiscRows[] = {
    {"Misc_LoadAndPlayStage", LoadAndPlayStage, "", "string stage_filename", "Play the given stage after loading."},
    {"Misc_QuickStageRestart", QuickStageRestart, "", "", "Quickly restarts stage from the top of stage stack."},
    {"Engine_SetKeyValueBoolean", SetEngineKeyValueBoolean, "", "string key,boolean value",
     "Sets engine key value of boolean type."},
};

struct ConstantRow {
    const char* name;
    int32_t value;
    const char* help;
};

// The values are written out here and not taken from the engine's own names. They must stay equal
// to the numbers the engine uses, since scripts pass LIGHT_TYPE_* straight to Stage::CreateLight.
const ConstantRow kConstants[] = {
    {"STAGE_OBJECT_TYPE_UNKNOWN", 0, "Stage object type Unknown. No object is set to this value."},
    {"STAGE_OBJECT_TYPE_LIGHT", 1, "Stage object type for Lights."},
    {"STAGE_OBJECT_TYPE_MARKER", 2, "Stage object type for Markers."},
    {"STAGE_OBJECT_TYPE_ACTOR", 3, "Stage object type for Actors."},
    {"STAGE_OBJECT_TYPE_SOUND_SOURCE", 4, "Stage object type for Sound Sources."},
    {"STAGE_OBJECT_TYPE_GROUND_DECAL", 5, "Stage object type for Ground Decals."},
    {"STAGE_OBJECT_TYPE_PARTICLE_EMITTER", 6, "Stage object type for Particle Emitters."},
    {"STAGE_OBJECT_TYPE_SCRIPTABLE_SURFACE", 7, "Stage object type for Scriptable Surfaces."},
    {"LIGHT_TYPE_POINT", 1, "Light type for point lights."},
    {"LIGHT_TYPE_DIRECTIONAL", 2, "Light type for directional lights."},
    {"LIGHT_TYPE_SPOT", 3, "Light type for spot lights."},
};

// Guards g_absent, since scripts may run on more than one thread.
std::mutex g_absentMutex;
std::set<std::string> g_absent;

}  // namespace

// Only an argument that is no number raises the warning, and only if one was given. A number
// without an object, a missing stage and an object of the wrong kind all return null silently. A
// kind of 0 or less accepts every object.
StageObject* SQW_ObjectAt(HSQUIRRELVM vm, SQInteger index, const char* warning, int32_t kind) {
    int32_t number = 0;
    if (!SQS_GetInt(vm, index, &number)) {
        if (warning) VQ_Popup(1, "%s", warning);
        return nullptr;
    }
    StageObject* object = S() ? S()->GetStageObjectByReference(number) : nullptr;
    if (!object || (kind > 0 && object->kind != kind)) return nullptr;
    return object;
}

// Scripts hold reference numbers, never pointers. Each later use looks the number up again, so a
// handle kept after its object was deleted can be noticed instead of followed. Null gives the
// script null.
SQInteger SQW_PushHandle(HSQUIRRELVM vm, StageObject* object) {
    if (!object) return 0;
    sq_pushinteger(vm, object->reference_number);
    return 1;
}

void SQW_ReportAbsent(const char* function, const char* what) {
    std::lock_guard<std::mutex> lock(g_absentMutex);
    // The insertion succeeds only for a name not yet in the set, so a function called on every
    // update is logged once. The key is the function name alone: a second report with another
    // reason stays silent.
    if (g_absent.insert(function).second) VQ_Log(1, "%s: %s is not built yet; nothing is done.", function, what);
}

SQInteger SQW_PushKeyValue(HSQUIRRELVM vm, const KeyValue* value) {
    if (!value) return 0;
    // The type decides which derived class the value is cast to, so each case must name the class
    // that belongs to its constant. A type without a case gives the script null.
    switch (value->GetType()) {
        case KEY_VALUE_BOOLEAN:
            sq_pushbool(vm, static_cast<const KeyValueBoolean*>(value)->value ? SQTrue : SQFalse);
            return 1;
        case KEY_VALUE_FLOAT:
            sq_pushfloat(vm, static_cast<const KeyValueFloat*>(value)->value);
            return 1;
        case KEY_VALUE_INTEGER:
            sq_pushinteger(vm, static_cast<const KeyValueInteger*>(value)->value);
            return 1;
        case KEY_VALUE_STRING:
            sq_pushstring(vm, static_cast<const KeyValueString*>(value)->value.Get(), -1);
            return 1;
        case KEY_VALUE_STAGE_OBJECT_REFERENCE:
            // Goes through SQW_PushHandle, so a reference that yields no object becomes null in
            // the script.
            return SQW_PushHandle(vm, static_cast<const KeyValueStageObjectReference*>(value)->Get());
        default:
            return 0;
    }
}

void RegisterStageScriptFunctions() {
    for (const ConstantRow& row : kConstants) SquirrelManager::AddConstant(row.name, row.value, row.help);
    // The table carries neither a count nor an end marker. It must stay a true array, because its
    // length can only come from its type.
    SquirrelManager::AddFunctions(kStageRows);
    RegisterStageObjectScriptFunctions();
    SquirrelManager::AddFunctions(kMiscRows);
}
