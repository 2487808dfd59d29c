// Reading and writing stage files.
#include "stage/StageFile.h"

#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <string>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/ProgramDescription.h"
#include "script/SquirrelManager.h"
#include "core/TextBuffer.h"
#include "data/DataBase.h"
#include "data/DataManager.h"
#include "data/XMLReader.h"
#include "data/XMLTextEscape.h"
#include "filesystem/FileSystemService.h"
#include "stage/BlendMode.h"
#include "stage/GroundTile.h"
#include "stage/HeldDatabases.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"

namespace {

// Turns a stage into XML text and back, with angles in degrees in the text and radians in the
// stage. Loading checks sizes and object counts, resets the stage, then creates objects array by
// array and remembers each with its XML node; parents, references and key values are linked once
// the objects exist, and scripts hear of them last. Pasting joins that path after the checks, with
// a turn and an offset. Writing builds the text in memory and leaves out many values equal to the
// reader's defaults, so those defaults must change on both sides together.
const float kDegrees = 57.29578f;
const float kRadians = 0.017453292f;

// The value of a plain decimal text ([+-]digits[.digits], 15 digits at most) into *value, as
// strtod gives it: a whole number below 10^15 and a power of ten up to 10^15 are exact doubles,
// so their one division is correctly rounded. False for any other text.
bool ParsePlainDecimal(const char* text, double* value) {
    // Indexed by the number of decimals, which the test on digits keeps at 15 or less before the
    // table is used.
    static const double kPowers[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    // More than 19 digits can wrap the mantissa, but such a text is refused below before the
    // mantissa is used.
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) mantissa = mantissa * 10 + (uint64_t)(*p - '0');
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9'; ++p, ++digits, ++decimals) mantissa = mantissa * 10 + (uint64_t)(*p - '0');
    }
    // Anything left over, such as the exponent of "1e3", refuses the text, and so does a text
    // without digits. Both "5." and ".5" pass.
    if (*p || digits == 0 || digits > 15) return false;
    // For "-12.50" the mantissa is 1250 with 2 decimals: 1250 / 100 = 12.5, and the sign is put
    // back last.
    double magnitude = (double)mantissa / kPowers[decimals];
    *value = negative ? -magnitude : magnitude;
    return true;
}

// A number of the file: absent, malformed beyond atof or not finite gives the default.
float ReadFloat(const DMNode* node, const char* key, float fallback) {
    const char* text = node ? node->GetValue(key) : nullptr;
    if (!text) return fallback;
    double value;
    if (!ParsePlainDecimal(text, &value)) value = atof(text);
    // The limit lies below the largest float (about 3.4e38), so the cast cannot give infinity. A
    // text that does not begin with a number is 0 from atof, not the default.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e38) return fallback;
    return (float)value;
}

// Reads a whole number and clamps it into the int range, so "3000000000" gives INT_MAX. A fraction
// is cut off: "12.7" gives 12. A text without a leading number gives 0; the default is only for an
// absent key or node.
int ReadInt(const DMNode* node, const char* key, int fallback) {
    const char* text = node ? node->GetValue(key) : nullptr;
    if (!text) return fallback;
    // Most are short runs of digits; anything else goes through strtoll.
    const char* p = text + (*text == '-');
    int digits = 0;
    long long whole = 0;
    // Ten digits at most keep the sum far inside long long. An eleventh digit stays unread, so the
    // test for the end of the text fails and strtoll takes over.
    for (; *p >= '0' && *p <= '9' && digits < 10; ++p, ++digits) whole = whole * 10 + (*p - '0');
    if (digits > 0 && !*p) {
        long long value = *text == '-' ? -whole : whole;
        if (value > INT_MAX) return INT_MAX;
        if (value < INT_MIN) return INT_MIN;
        return (int)value;
    }
    // strtoll saturates at its own limits on overflow, so the clamp below still gives the right
    // end of the int range.
    long long value = strtoll(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return (int)value;
}

// A present value other than these three spellings is false, even where the default is true: "yes"
// or "True" switches a flag off.
bool ReadBool(const DMNode* node, const char* key, bool fallback) {
    const char* text = node ? node->GetValue(key) : nullptr;
    if (!text) return fallback;
    return strcmp(text, "true") == 0 || strcmp(text, "1") == 0 || strcmp(text, "TRUE") == 0;
}

// Whether a value written with the format differs in text from the default: a value that would
// be written as its default is left out, so that a stage writes the same text after a reload.
bool Shows(int decimals, float value, float fallback) {
    // With 2 decimals and a default of 1, 1.004 becomes "1.00" and is left out, while 1.006
    // becomes "1.01" and is written.
    char a[kFixedTextSize], b[kFixedTextSize];
    FormatFixed(a, value, decimals);
    FormatFixed(b, fallback, decimals);
    // A small negative value can round to a zero with a sign, which differs in text from "0" or
    // "0.00" but not in value; the two spellings match the 0 and 2 decimals used by the callers.
    return strcmp(a, b) != 0 && !(strcmp(a, "-0") == 0 || strcmp(a, "-0.00") == 0);
}

// A whole number for the file: cut toward zero (or rounded half away from zero) and held inside
// the int range, so that any float the stage holds writes a number that reads back the same.
int ToInt(float v, bool round) {
    // Only NaN differs from itself. It has to go first, since converting it to int is undefined.
    if (!(v == v)) return 0;
    // With rounding -2.5 gives -3; without it -2.7 gives -2. The work is done in double because a
    // float cannot hold 2147483647 exactly, which would blur the range test below.
    double d = round ? std::round((double)v) : std::trunc((double)v);
    if (d >= 2147483647.0) return INT_MAX;
    if (d <= -2147483648.0) return INT_MIN;
    return (int)d;
}

// The writer appends its pieces directly: formatting through printf took most of its time.
void Put(TextBuffer* out, const char* text) { out->AppendBytes(text, (int32_t)strlen(text)); }

// Every attribute is laid out as `key="value" `: the value, then one space.
void PutInt(TextBuffer* out, const char* key, int32_t value) {
    Put(out, key);
    Put(out, "=\"");
    AppendInt(out, value);
    Put(out, "\" ");
}

// As printf's "%.<decimals>f", except that a value rounding to zero is written without a sign:
// "-0" loads as a negative zero, which the stage's own arithmetic turns into "0" at the next save.
void PutFixed(TextBuffer* out, const char* key, float value, int decimals) {
    char text[kFixedTextSize];
    FormatFixed(text, value, decimals);
    // Looks past the minus sign for the first character that is neither '0' nor '.'. In "-0.00"
    // that is the end of the text, so the sign is skipped; in "-0.05" it is the 5, so the sign
    // stays.
    const char* shown = text[0] == '-' && !text[strspn(text + 1, "0.") + 1] ? text + 1 : text;
    Put(out, key);
    Put(out, "=\"");
    Put(out, shown);
    Put(out, "\" ");
}

// Appends ` key="escaped text"` the way every attribute is laid out: the value, then one space.
void AppendText(TextBuffer* out, const char* key, const char* text) {
    Put(out, key);
    Put(out, "=\"");
    XML_AppendEscapedValue(out, text, VQ_XML_ESCAPE_GAME);
    Put(out, "\" ");
}

// The longest tag of a written text, '<' to '>' with values quoted as the writer escapes them
// (a backslash keeps the next character), and where it starts.
size_t LongestTag(const char* text, size_t length, size_t* start) {
    // A '>' inside a quoted value does not end the tag, hence the two states. SaveXml compares the
    // result with the reader's limit and uses the start to name the line in its message.
    size_t longest = 0, open = 0;
    bool inTag = false, quoted = false;
    *start = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (quoted) {
            // Steps over the escaped character, so that an escaped quote does not close the value.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (!inTag && c == '<') {
            inTag = true;
            open = i;
        } else if (inTag && c == '"') {
            quoted = true;
        } else if (inTag && c == '>') {
            inTag = false;
            // Both brackets count: '<' at 10 and '>' at 14 make 5 characters. Among tags of equal
            // length the first is kept. A tag that never closes is not counted.
            if (i - open + 1 > longest) {
                longest = i - open + 1;
                *start = open;
            }
        }
    }
    return longest;
}

// The id goes into the text unescaped, so it must be a plain name, as the literals passed by
// BuildXml are.
void BeginArray(TextBuffer* out, const char* id) { FormatAppend(out, "<array id=\"%s\">\n", id); }
void EndArray(TextBuffer* out) { Put(out, "</array>\n\n"); }

const DMArray* FindArray(const DMDatabase* database, const char* id) { return database->GetArray(id); }

// Opens a node and leaves the tag open: the caller adds the attributes of its kind and EndNode
// closes it. The reference number is what "parent" and object references in other nodes are
// matched with on loading.
void WriteCommonAttributes(TextBuffer* out, const Stage* stage, const StageObject* object) {
    Put(out, " <node ");
    if (!object->id.IsEmpty()) AppendText(out, "id", object->id.Get());
    if (stage->write_puids) PutInt(out, "puid", object->puid);
    PutInt(out, "ref_number", object->reference_number);
    if (object->parent) PutInt(out, "parent", object->parent->reference_number);
    const TransformNode& node = object->transform.node;
    // Written even when 0, because the readers do not assume 0 for a missing x or y: markers, for
    // example, take 200. A missing z is read as 0, so z may be left out.
    PutFixed(out, "x", node.position[0], 0);
    PutFixed(out, "y", node.position[1], 0);
    if (node.position[2] != 0.0f && Shows(0, node.position[2], 0.0f)) PutFixed(out, "z", node.position[2], 0);
    // Two tests: the first drops noise in radians, the second drops an angle that would be written
    // as 0.00 degrees, such as 0.00005 radians (about 0.003 degrees).
    if (std::fabs(node.rotation[0]) >= 1e-6f && Shows(2, node.rotation[0] * kDegrees, 0.0f))
        PutFixed(out, "angle_x", node.rotation[0] * kDegrees, 2);
    if (std::fabs(node.rotation[1]) >= 1e-6f && Shows(2, node.rotation[1] * kDegrees, 0.0f))
        PutFixed(out, "angle_y", node.rotation[1] * kDegrees, 2);
    if (std::fabs(node.rotation[2]) >= 1e-6f && Shows(2, node.rotation[2] * kDegrees, 0.0f))
        PutFixed(out, "angle_z", node.rotation[2] * kDegrees, 2);
    if (std::fabs(node.scale - 1.0f) >= 1e-6f && Shows(2, node.scale, 1.0f)) PutFixed(out, "scale", node.scale, 2);
}

// Key values share the tag with the object's own attributes, and LinkObjects reads them back from
// that same node. The flag only chooses the spacing before the closing bracket.
void EndNode(TextBuffer* out, const StageObject* object, bool spaced) {
    object->key_values->WriteXmlAttributes(out);
    Put(out, spaced ? " />\n" : "/>\n");
}

// The id is written as it stands and only the value is escaped, so a stage name or path may hold
// quotes.
void InfoValue(TextBuffer* out, const char* id, const char* value) {
    FormatAppend(out, " <node id=\"%s\" ", id);
    AppendText(out, "value", value);
    Put(out, "/>\n");
}

bool IsDeveloperMode() {
    vq_program_t* program = VQI_GetCurrentProgram();
    return program && program->developer_mode;
}

}  // namespace

// The heading that the transform adds to an unparented object, from the stored cosine and sine and
// so wrapped to half a turn either way: a paste turned by 270 degrees gives -90 degrees.
float StageDefinition::Transform::Turn() const { return -atan2f(-s, c); }

// An absent side counts as 16 cells. 0 stands for a bad side, which is also what a text that is
// not a number gives. Check refuses a 0, while ReadObjects, which a paste reaches without Check,
// replaces it with 16.
int StageDefinition::ReadSide(const DMDatabase* database, const char* nodeId) {
    const char* text = database->GetValue("info", nodeId, "value");
    if (!text) return 16;
    long long value = strtoll(text, nullptr, 10);
    if (value < Stage::kMinimumSide || value > Stage::kMaximumSide) return 0;
    return (int)value;
}

// Tests a parsed stage before it replaces anything: an info array, sides in range and arrays no
// longer than the object pools. The reason names the first failure found and is emptied on
// success. A null database means that the text did not parse.
bool StageDefinition::Check(const DMDatabase* database, std::string* reason) {
    std::string why;
    if (!database) {
        why = "it does not parse (cut short, or not a stage file)";
    } else if (!database->GetArray("info")) {
        why = "it has no \"info\" array";
    } else {
        for (const char* side : {"cells_width", "cells_height"}) {
            // An absent side is accepted here, since ReadSide gives it a size. The text is cut to
            // 40 characters to keep the message short.
            const char* text = database->GetValue("info", side, "value");
            if (text && ReadSide(database, side) == 0) {
                why = std::string(side) + "=" + std::string(text).substr(0, 40) + " is outside " +
                      std::to_string(Stage::kMinimumSide) + ".." + std::to_string(Stage::kMaximumSide);
                break;
            }
        }
        static const struct {
            const char* array;
            int32_t kind;
            const char* plural;
        } kArrays[] = {{"markers", STAGE_OBJECT_MARKER, "markers"},
                       {"sound_sources", STAGE_OBJECT_SOUND_SOURCE, "sound sources"},
                       {"lights", STAGE_OBJECT_LIGHT, "lights"},
                       {"ground_decals", STAGE_OBJECT_GROUND_DECAL, "ground decals"},
                       {"particle_emitters", STAGE_OBJECT_PARTICLE_EMITTER, "particle emitters"},
                       {"scriptable_surfaces", STAGE_OBJECT_SCRIPTABLE_SURFACE, "scriptable surfaces"},
                       {"cameras", STAGE_OBJECT_CAMERA, "cameras"},
                       {"actors", STAGE_OBJECT_ACTOR, "actors"}};
        for (const auto& entry : kArrays) {
            // Keeps the first reason, whether it came from the sides or from an earlier array.
            if (!why.empty()) break;
            const DMArray* array = database->GetArray(entry.array);
            // Counts the nodes as they stand, including those the readers would later skip, such
            // as an actor of an unknown type. A missing array counts as empty.
            int count = array ? array->GetSize() : 0, most = StageObjectPools::PoolSize(entry.kind);
            if (count > most)
                why = "it holds " + std::to_string(count) + " " + entry.plural + "; at most " + std::to_string(most) +
                      " fit";
        }
    }
    if (reason) *reason = why;
    return why.empty();
}

// Reads the whole file and parses it into a database of its own, apart from the data manager's
// cached copy, so a file cut short is noticed here. Load runs this before it takes the cached
// database.
bool StageDefinition::CheckFile(const char* path, std::string* reason) {
    if (reason) reason->clear();
    vq_file_t* file = path && path[0] ? VQ_FileSystem_OpenFile(path, "rb") : nullptr;
    if (!file) {
        if (reason) *reason = "the file is not found";
        return false;
    }
    std::string text;
    static const size_t kLargest = 256u << 20;
    char buffer[65536];
    uint32_t got = 0;
    // The size is tested before each read, so the text can pass the limit by at most one buffer of
    // 65536 bytes. The test after the loop then tells a file that is too large from one that has
    // ended.
    while (text.size() <= kLargest && (got = VQ_FileSystem_ReadFile(buffer, (uint32_t)sizeof buffer, file)) > 0)
        text.append(buffer, got);
    VQ_FileSystem_CloseFile(file);
    if (text.size() > kLargest) {
        if (reason) *reason = "the file is larger than 256 MB";
        return false;
    }
    size_t length = strlen(path);
    // A script is only tested for being there and for its size; whether it compiles shows when
    // LoadScriptedStage runs it.
    if (length >= 4 && strcmp(path + length - 4, ".nut") == 0) return true;
    DMDatabase database;
    // An empty file is handed on as a null database and gets the message for a text that does not
    // parse.
    bool parsed = !text.empty() && database.LoadFromMemory(text.data(), text.size());
    return Check(parsed ? &database : nullptr, reason);
}

// Loading.

bool Stage::Load(const char* path) {
    // Picks the loader by extension. The comparison is case-sensitive and needs at least one
    // character before the dot, so "A.XML" and ".xml" are refused, and the stage is then left as
    // it was.
    size_t length = path ? strlen(path) : 0;
    bool nut = length >= 5 && strcmp(path + length - 4, ".nut") == 0;
    bool xml = length >= 5 && strcmp(path + length - 4, ".xml") == 0;
    if (!nut && !xml) {
        VQ_Popup(1, "Unknown level extension '%s'. Supported extensions are xml and nut.", path ? path : "");
        return false;
    }
    bool loaded;
    if (nut) {
        loaded = LoadScriptedStage(path);
    } else {
        StageDefinition definition(this);
        loaded = definition.Load(path);
    }
    // Comes after the loader has returned, so an XML stage already has its parents and key values
    // linked when the actors' AI hears of it. It runs whatever the result of the load.
    NotifyActorsStageLoaded();
    return loaded;
}

void Stage::NotifyActorsStageLoaded() {
    for (int i = 0; i < GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(GetActorByIndex(i));
        if (actor->parameters.ai) actor->parameters.ai->OnStageLoaded(actor);
    }
}

// A stage built by a Squirrel script in a machine of its own, destroyed as soon as the file ran.
// Loaded means found, compiled and run without error.
bool Stage::LoadScriptedStage(const char* path) {
    // Exactly one machine is created here and destroyed right after the file ran, so nothing of
    // the script's own state outlives the call; what remains is what it did to the stage.
    uint32_t start = VQ_GetTime();
    nString file(path);
    SQVM* vm = SquirrelManager::CreateVM();
    bool ran = false;
    bool found = vm && SquirrelManager::ExecFile(vm, file.Get(), &ran);
    SquirrelManager::DestroyVM(vm);
    // The script may have failed or never sized the stage. The steps below need cells, so an 8 x 8
    // stage stands in.
    if (!cells) Init(8, 8, 60);
    // Kept even when the script failed while running; only a file that was not found leaves the
    // name alone.
    if (found) file_name.Set(file.Get());
    // The actors the script placed are the level's, as a file's are: a save keeps them.
    for (int i = 0; i < GetNumberOfActors(); ++i)
        static_cast<Actor*>(GetActorByIndex(i))->flags |= ACTOR_FLAG_PERMAMENT;
    // The ground is built at once, after the script has finished changing it, and the objects are
    // relit after that. ReadDatabase leaves the ground to the next frame instead.
    RebuildGroundTexture();
    for (int i = 0; i < GetNumberOfActors(); ++i) RelightObjectTree(GetActorByIndex(i));
    VQ_Print("Running script '%s' took %d msecs.", file.Get(), (int)(VQ_GetTime() - start));
    if (found && !ran) VQ_Log(2, "Stage::Load - the stage script '%s' failed; the stage is not loaded.", file.Get());
    return found && ran;
}

// Opens, checks and reads a stage file. On a missing or refused file the stage is reset to an
// empty 8 x 8 one, so the caller has a usable stage even when the result is false.
bool StageDefinition::Load(const char* path) {
    vq_file_t* file = path ? VQ_FileSystem_OpenFile(path, "rb") : nullptr;
    if (!file) {
        VQ_Log(1, "StageDefinition::Load - file '%s' not found.", path ? path : "");
        stage_->Init(8, 8, 60);
        return false;
    }
    // Opened only to tell a missing file from a bad one in the log; CheckFile opens it again by
    // path.
    VQ_FileSystem_CloseFile(file);
    // The data manager keeps what it parsed of a file cut short: such a file is refused whole.
    std::string reason;
    if (!CheckFile(path, &reason)) {
        VQ_Log(1, "StageDefinition::Load - '%s' is not loaded: %s.", path, reason.c_str());
        stage_->Init(8, 8, 60);
        return false;
    }
    // Held while read: an actor type the stage names may be this very file.
    DMDatabase* database = World_HoldDatabase(path);
    // Only the pointer is kept, so the path has to stay valid during the read. ReadDatabase uses
    // it for its message and for the stage's file name, and it is cleared straight after.
    loading_path_ = path;
    bool read = ReadDatabase(database);
    loading_path_ = nullptr;
    // ReadDatabase has already set this name before the handlers ran; setting it again leaves the
    // stage with the loaded path whatever they did to it.
    if (read) stage_->file_name.Set(path);
    // Stage files are read once per load: drop the cached copy (once, whatever the mode).
    World_LetGoOfDatabase(database);
    return read;
}

// A text that does not parse leaves the stage untouched. One that parses but fails Check resets
// the stage to 8 x 8 in ReadDatabase. The database lives until the return, which covers the
// linking of the objects.
bool StageDefinition::LoadFromText(const char* text, size_t length) {
    DMDatabase database;
    if (!text || !database.LoadFromMemory(text, length)) {
        VQ_Log(1, "StageDefinition::LoadFromText - the stage text does not parse.");
        return false;
    }
    return ReadDatabase(&database);
}

// Replaces the whole stage by the database: check, size, stage-wide values, cells, then objects.
// The order matters, since ReadObjects needs the cells and the stage script handler it calls needs
// the script to be set.
bool StageDefinition::ReadDatabase(const DMDatabase* database) {
    std::string reason;
    if (!Check(database, &reason)) {
        VQ_Log(1, "StageDefinition::Load - '%s' is not loaded: %s.",
               loading_path_ ? loading_path_ : (database ? database->GetPath() : ""), reason.c_str());
        stage_->Init(8, 8, 60);
        return false;
    }
    // Check has passed, so neither side is 0 here; an absent one is 16.
    int width = ReadSide(database, "cells_width"), height = ReadSide(database, "cells_height");
    if (!stage_->Init(width, height, 60)) return false;
    if (loading_path_) stage_->file_name.Set(loading_path_);
    // A missing node is fine: ReadFloat takes a null node and gives 1 for each colour, which is
    // white light.
    const DMNode* ambient = database->GetNode("info", "ambient_light");
    stage_->ambient[0] = ClampUnit(ReadFloat(ambient, "r", 1.0f));
    stage_->ambient[1] = ClampUnit(ReadFloat(ambient, "g", 1.0f));
    stage_->ambient[2] = ClampUnit(ReadFloat(ambient, "b", 1.0f));
    stage_->ambient[3] = 1.0f;
    const char* base = database->GetValue("info", "background_base_tile", "value");
    stage_->background_base_tile_name.Set(base);
    stage_->background_base_tile = base && *base ? World_GetBitmap(base) : nullptr;
    // The writer leaves out cells that show the base tile, so they keep what they get here.
    // ReadCells then paints only the cells listed in the file, which is why the base tile must be
    // set first.
    stage_->InitCells();
    const char* script = database->GetValue("info", "script", "value");
    stage_->script_file.Set(script);
    // Set before ReadObjects, which calls the script's load handler before it reads any object.
    if (script && *script) stage_->SetStageScript(script);
    stage_->music_track.Set(database->GetValue("info", "music_track", "value"));
    stage_->name.Set(database->GetValue("info", "name", "value"));
    DMDatabase* mutableDatabase = const_cast<DMDatabase*>(database);
    if (g_mirefallow_listener) g_mirefallow_listener->ReadStageKeyValues(stage_, mutableDatabase);
    // No offset and no turn: the positions of the file are the positions in the stage.
    ReadObjects(database, 0, 0.0f, 0.0f, 0.0f);
    // Init baked the ground before the cells were read: the next frame bakes the painted ground
    // (a load between frames, an undo, cannot draw into the texture itself).
    stage_->ground_rebuild_pending = true;
    stage_->PrepareParticleEmitters();
    if (g_mirefallow_listener) {
        g_mirefallow_listener->ReadStageInfo(stage_, mutableDatabase);
        g_mirefallow_listener->OnStageFileLoaded(stage_);
    }
    return true;
}

// Adds the objects and cells of another stage to this one without resetting or checking first. The
// pasted key_values node is read into this stage's own key values too. References are matched only
// among the pasted objects, so equal reference numbers in the stage are not confused with them.
void Stage::PasteExternalStage(const DMDatabase* database, int aroundCorner, float x, float y, float angle) {
    StageDefinition definition(this);
    definition.ReadObjects(database, aroundCorner, x, y, angle);
}

bool Stage::LoadFromXmlText(const char* text, size_t length) {
    StageDefinition definition(this);
    return definition.LoadFromText(text, length);
}

// The path shared by loading and pasting. With aroundCorner the file's origin lands on (x0, y0)
// and the stage turns about it; otherwise (x0, y0) is the lowest corner of the box around the
// turned stage. False means refused or stopped by a shutdown, and a stop can leave created objects
// unlinked.
bool StageDefinition::ReadObjects(const DMDatabase* database, int aroundCorner, float x0, float y0, float angle) {
    if (!database || !database->GetArray("info") || !stage_->cells) return false;
    // Each created object is tracked here with its node. The pairs belong to one read only and the
    // nodes to the caller's database, so they are dropped before a new read.
    pairs_.clear();
    pairs_.reserve(32);
    // A paste comes here without Check, so a side out of range falls back to 16 cells. The sides
    // are only used to find the middle for the turn.
    int sideW = ReadSide(database, "cells_width"), sideH = ReadSide(database, "cells_height");
    float w = (float)(sideW ? sideW : 16) * stage_->cell_size;
    float h = (float)(sideH ? sideH : 16) * stage_->cell_size;
    stage_->key_values.ReadXmlAttributes(database->GetNode("info", "key_values"));
    stage_->stage_script.OnLoadStageFromDatabase();
    if (!stage_->cells) return false;  // the handler may have freed the stage

    // A NaN or an infinity here would spread to each mapped position and from there into the
    // conversions to cell indices.
    if (!std::isfinite(x0)) x0 = 0.0f;
    if (!std::isfinite(y0)) y0 = 0.0f;
    if (!std::isfinite(angle)) angle = 0.0f;
    Transform f;
    f.c = cosf(angle);
    f.s = sinf(angle);
    if (aroundCorner) {
        f.tx = x0;
        f.ty = y0;
    } else {
        // The box around a turned w x h stage measures |c*w| + |s*h| by |s*w| + |c*h|. Its middle
        // is found first, and the offset then brings the stage's middle there. For 960 x 480
        // turned by 90 degrees at (0, 0) the middle is (240, 480) and the offset (480, 0), so the
        // stage covers 0..480 by 0..960. Without a turn the offset is simply (x0, y0).
        float cx = x0 + (std::fabs(f.c * w) + std::fabs(f.s * h)) / 2.0f;
        float cy = y0 + (std::fabs(f.s * w) + std::fabs(f.c * h)) / 2.0f;
        f.tx = cx - (f.c * w / 2.0f - f.s * h / 2.0f);
        f.ty = cy - (f.s * w / 2.0f + f.c * h / 2.0f);
    }

    ReadCells(database, f);
    ReadMarkers(database, f);
    if (VQ_IsShutdownRequested()) return false;
    ReadSoundSources(database, f);
    ReadLights(database, f);
    if (VQ_IsShutdownRequested()) return false;
    ReadDecals(database, f);
    ReadEmitters(database, f);
    if (VQ_IsShutdownRequested()) return false;
    ReadSurfaces(database, f);
    ReadCameras(database, f);
    if (VQ_IsShutdownRequested()) return false;
    if (!ReadActors(database, f)) return false;
    // Waits until the last array is read, because a parent or a referenced object can be of
    // another kind or come later in the file. Surface scripts follow because they need the key
    // values read here.
    LinkObjects();
    StartSurfaceScripts();
    FinalizeActors();
    return true;
}

// Surface scripts run once the surfaces carry their key values.
void StageDefinition::StartSurfaceScripts() {
    // A script may delete surfaces, its own or others, so the list holds handles and each is asked
    // again before its turn.
    std::vector<StageObjectHandle> surfaces;
    for (auto& pair : pairs_) {
        if (pair.first->kind != STAGE_OBJECT_SCRIPTABLE_SURFACE) continue;
        surfaces.emplace_back();
        surfaces.back().Set(pair.first);
    }
    for (const StageObjectHandle& handle : surfaces) {
        StageScriptableSurface* surface = static_cast<StageScriptableSurface*>(handle.Get());
        if (surface && !surface->script.IsEmpty()) {
            // A copy, so that the text passed on does not lie in the surface, which its script may
            // change or delete while it runs.
            nString file = surface->script;
            surface->SetScript(file.Get());
        }
    }
}

// The script hears of every created actor of a friend-or-foe type, in the order of the file;
// a handler may delete actors, so each is held by its handle.
void StageDefinition::FinalizeActors() {
    // Without a handler there is nothing to tell, so the list is not built.
    if (!stage_->stage_script.Defines(StageScript::ON_ACTOR_FINALIZED)) return;
    std::vector<StageObjectHandle> actors;
    for (auto& pair : pairs_) {
        if (pair.first->kind != STAGE_OBJECT_ACTOR) continue;
        const Actor* actor = static_cast<const Actor*>(pair.first);
        // The flag is looked up on the type, not on the actor, so a flag changed on a single actor
        // makes no difference here.
        if (!actor->type || !(actor->type->parameters.flags & ACTOR_FLAG_FRIEND_OR_FOE)) continue;
        actors.emplace_back();
        actors.back().Set(pair.first);
    }
    for (const StageObjectHandle& handle : actors) {
        if (StageObject* object = handle.Get()) stage_->stage_script.OnActorFinalized(object->reference_number);
    }
}

void StageDefinition::ReadCells(const DMDatabase* database, const Transform& f) {
    const DMArray* array = FindArray(database, "cells");
    if (!array) return;
    int size = stage_->cell_size;
    for (int i = 0; i < array->GetSize(); ++i) {
        const DMNode* node = array->GetNodeByIndex(i);
        const char* bm = node->GetValue("bm");
        // A cell without its tile or a coordinate names no cell.
        if (!bm || !node->GetValue("x") || !node->GetValue("y")) continue;
        long long x = strtoll(node->GetValue("x"), nullptr, 10), y = strtoll(node->GetValue("y"), nullptr, 10);
        // Bounds the values before they become float and then int again. 4096 only limits the
        // arithmetic; whether the cell lies in the stage is tested after mapping.
        if (x < -4096 || x > 4096 || y < -4096 || y > 4096) continue;
        // The middle of the cell is mapped, not its corner, which would land on a border after a
        // turn. With cells of 60 and the offset (480, 0) at 90 degrees, cell (0, 0) has its middle
        // at (30, 30), which goes to (450, 30), cell (7, 0); its corner would go to x = 480, cell
        // 8.
        float cx = ((float)x + 0.5f) * size, cy = ((float)y + 0.5f) * size;
        f.Map(cx, cy);
        // floorf, not a plain cast: -0.5 must become cell -1, which is outside, while a cast would
        // give cell 0.
        int tx = (int)floorf(cx / size), ty = (int)floorf(cy / size);
        if (stage_->IsCellOutside(tx, ty)) continue;
        // When two nodes land on one cell, as can happen with a turn that is not a multiple of 90
        // degrees, the later node wins.
        StageCellTile& tile = stage_->GetCellUnchecked(tx, ty)->tile;
        tile.tile = GroundTileType::Get(bm);
        tile.angle = ReadFloat(node, "a", 0.0f) * kRadians;
        tile.scale = ReadFloat(node, "s", 1.0f);
        tile.colour[0] = ReadFloat(node, "r", 1.0f);
        tile.colour[1] = ReadFloat(node, "g", 1.0f);
        tile.colour[2] = ReadFloat(node, "b", 1.0f);
        tile.colour[3] = 1.0f;
    }
}

void StageDefinition::ReadMarkers(const DMDatabase* database, const Transform& f) {
    const DMArray* array = FindArray(database, "markers");
    if (!array) return;
    for (int i = 0; i < array->GetSize(); ++i) {
        const DMNode* node = array->GetNodeByIndex(i);
        float x = ReadFloat(node, "x", 200.0f), y = ReadFloat(node, "y", 200.0f), z = ReadFloat(node, "z", 0.0f);
        // The key "angle" is read only when "angle_z" is absent; the writer uses "angle_z".
        float angle = node->GetValue("angle_z") ? ReadFloat(node, "angle_z", 0.0f) : ReadFloat(node, "angle", 0.0f);
        // The position of a child is relative to its parent, and the parent itself is mapped.
        // Mapping the child as well would move it twice.
        if (!node->GetValue("parent")) f.Map(x, y);
        StageMarker* marker = stage_->CreateMarker(x, y, z, ReadFloat(node, "radius", 160.0f));
        // An object that could not be created is skipped and not tracked, so children and
        // references that name it resolve to nothing in LinkObjects.
        if (!marker) continue;
        marker->id.Set(node->id);
        marker->transform.node.SetAngle(angle * kRadians + f.Turn());
        marker->value.Set(node->GetValue("value"));
        Track(marker, node);
    }
}

void StageDefinition::ReadSoundSources(const DMDatabase* database, const Transform& f) {
    const DMArray* array = FindArray(database, "sound_sources");
    if (!array) return;
    for (int i = 0; i < array->GetSize(); ++i) {
        const DMNode* node = array->GetNodeByIndex(i);
        float x = ReadFloat(node, "x", 200.0f), y = ReadFloat(node, "y", 200.0f);
        if (!node->GetValue("parent")) f.Map(x, y);
        StageSoundSource* source = stage_->CreateSoundSource(x, y, 0.0f, ReadFloat(node, "radius", 160.0f));
        if (!source) continue;
        source->id.Set(node->id);
        const char* playType = node->GetValue("play_type");
        // 0 is a positional sound, 1 an ambient one and 2 a change of music. The writer leaves out
        // 0, so an absent type has to mean 0; an unknown name falls back to it with a log line.
        source->play_type = 0;
        if (playType) {
            if (strcmp(playType, "AMBIENT_SOUND") == 0)
                source->play_type = 1;
            else if (strcmp(playType, "CHANGE_MUSIC_TRACK") == 0)
                source->play_type = 2;
            else if (strcmp(playType, "POSITIONAL_SOUND") != 0)
                VQ_Log(1, "Unknown play type '%s', using POSITIONAL_SOUND instead.", playType);
        }
        source->trigger_playing_once_per_level = ReadBool(node, "trigger_playing_once_per_level", false);
        source->trigger_on_game_start = ReadBool(node, "trigger_on_game_start", false);
        // On by default, like the end on leaving and the looping: the writer names both triggers
        // only when they are off, so changing a default here would change stages already saved.
        source->trigger_on_enter_radius = ReadBool(node, "trigger_on_enter_radius", true);
        source->trigger_end_on_leave_radius = ReadBool(node, "trigger_end_on_leave_radius", true);
        source->transform.node.SetAngle(ReadFloat(node, "angle_z", 0.0f) * kRadians);
        source->sound.Set(node->GetValue("sound"));
        source->looping = ReadBool(node, "looping", true);
        source->volume = ReadFloat(node, "volume", 1.0f);
        Track(source, node);
    }
}

void StageDefinition::ReadLights(const DMDatabase* database, const Transform& f) {
    const DMArray* array = FindArray(database, "lights");
    if (!array) return;
    for (int i = 0; i < array->GetSize(); ++i) {
        const DMNode* node = array->GetNodeByIndex(i);
        // Serves only to turn the name into a light type before the light is made, since
        // CreateLight wants the type. Without a name the type is the one a new StageLight has.
        StageLight probe;
        if (node->GetValue("type")) probe.SetTypeFromString(node->GetValue("type"));
        float x = ReadFloat(node, "x", 0.0f), y = ReadFloat(node, "y", 0.0f), z = ReadFloat(node, "z", 0.0f);
        if (!node->GetValue("parent")) f.Map(x, y);
        float colour[4] = {ClampUnit(ReadFloat(node, "color_r", 1.0f)), ClampUnit(ReadFloat(node, "color_g", 1.0f)),
                           ClampUnit(ReadFloat(node, "color_b", 1.0f)), 1.0f};
        StageLight* light = stage_->CreateLight(probe.light_type, colour, x, y, z);
        if (!light) continue;
        float angle = ReadFloat(node, "angle_z", 0.0f) * kRadians + f.Turn();
        light->transform.node.SetAngle(angle);
        // The angle is set after creation, so the world matrix is brought up to date by hand here.
        light->transform.node.UpdateWorldMatrix();
        light->intensity = ReadFloat(node, "intensity", 1.0f);
        light->radius = ReadFloat(node, "radius", 256.0f);
        // A unit vector in the plane that must agree with the node's angle: 90 degrees gives (0,
        // 1, 0).
        light->direction[0] = cosf(angle);
        light->direction[1] = sinf(angle);
        light->direction[2] = 0.0f;
        light->cast_shadows = ReadBool(node, "cast_shadows", false);
        light->draw_hilight = ReadBool(node, "draw_hilight", true);
        light->affects_static_actors = ReadBool(node, "affects_static_actors", true);
        light->affects_dynamic_actors = ReadBool(node, "affects_dynamic_actors", true);
        light->glow_bitmap.Set(node->GetValue("bm_glow"));
        Track(light, node);
    }
}

void StageDefinition::ReadDecals(const DMDatabase* database, const Transform& f) {
    const DMArray* array = FindArray(database, "ground_decals");
    if (!array) return;
    for (int i = 0; i < array->GetSize(); ++i) {
        const DMNode* node = array->GetNodeByIndex(i);
        const char* bm = node->GetValue("bm");
        const char* fnt = node->GetValue("fnt");
        const char* text = node->GetValue("text");
        // A decal is either a bitmap or a text with its font. A node with neither is skipped, and
        // where both are given the bitmap wins.
        if (!bm && !(fnt && text)) continue;
        float p[3] = {ReadFloat(node, "x", 100.0f), ReadFloat(node, "y", 100.0f), 0.0f};
        // Mapped without looking for a parent: the writer stores none for decals, so their
        // positions are those of the stage.
        f.Map(p[0], p[1]);
        StageGroundDecal* decal =
            static_cast<StageGroundDecal*>(stage_->CreateStageObject(STAGE_OBJECT_GROUND_DECAL, p));
        if (!decal) continue;
        if (bm) {
            decal->bitmap.Set(bm);
        } else {
            decal->font.Set(fnt);
            decal->text.Set(text);
        }
        decal->transform.node.SetAngle(ReadFloat(node, "a", 0.0f) * kRadians + f.Turn());
        decal->SetScale(ReadFloat(node, "s", 1.0f));
        decal->colour[0] = ReadFloat(node, "color_r", 1.0f);
        decal->colour[1] = ReadFloat(node, "color_g", 1.0f);
        decal->colour[2] = ReadFloat(node, "color_b", 1.0f);
        decal->colour[3] = ReadFloat(node, "color_a", 1.0f);
        const char* blend = node->GetValue("blend_mode");
        decal->blend_mode = blend ? VQ_BlendModeFromString(blend) : VQ_BLEND_NORMAL;
        // Placing a decal bakes it into the ground texture again.
        stage_->ground_texture_valid = false;
        Track(decal, node);
    }
}

void StageDefinition::ReadEmitters(const DMDatabase* database, const Transform& f) {
    const DMArray* array = FindArray(database, "particle_emitters");
    if (!array) return;
    for (int i = 0; i < array->GetSize(); ++i) {
        const DMNode* node = array->GetNodeByIndex(i);
        float p[3] = {ReadFloat(node, "x", 200.0f), ReadFloat(node, "y", 200.0f), ReadFloat(node, "z", 0.0f)};
        if (!node->GetValue("parent")) f.Map(p[0], p[1]);
        StageParticleEmitter* emitter =
            static_cast<StageParticleEmitter*>(stage_->CreateStageObject(STAGE_OBJECT_PARTICLE_EMITTER, p));
        if (!emitter) continue;
        emitter->id.Set(node->id);
        float interval = ReadFloat(node, "emit_interval", 0.5f);
        // Zero and negative intervals are replaced by the default, so an emitter read here has an
        // interval above zero.
        emitter->emit_interval = interval > 0.0f ? interval : 0.5f;
        emitter->particle_spawn_alpha = ReadFloat(node, "particle_spawn_alpha", 1.0f);
        emitter->effect.Set(node->GetValue("effect"));
        TransformNode& t = emitter->transform.node;
        t.rotation[0] = ReadFloat(node, "angle_x", 0.0f) * kRadians;
        t.rotation[1] = ReadFloat(node, "angle_y", 0.0f) * kRadians;
        t.rotation[2] = ReadFloat(node, "angle_z", 0.0f) * kRadians + f.Turn();
        emitter->SetScale(ReadFloat(node, "scale", 1.0f));
        // The writer leaves out negative counts, so an absent one reads back as -1; lower values
        // are brought to -1 as well, leaving a single negative value in use.
        emitter->number_of_times_to_emit = ReadInt(node, "number_of_times_to_emit", -1);
        if (emitter->number_of_times_to_emit < -1) emitter->number_of_times_to_emit = -1;
        Track(emitter, node);
    }
}

void StageDefinition::ReadSurfaces(const DMDatabase* database, const Transform& f) {
    const DMArray* array = FindArray(database, "scriptable_surfaces");
    if (!array) return;
    for (int i = 0; i < array->GetSize(); ++i) {
        const DMNode* node = array->GetNodeByIndex(i);
        bool parented = node->GetValue("parent") != nullptr;
        float p[3] = {ReadFloat(node, "x", 200.0f), ReadFloat(node, "y", 200.0f), ReadFloat(node, "z", 0.0f)};
        if (!parented) f.Map(p[0], p[1]);
        StageScriptableSurface* surface =
            static_cast<StageScriptableSurface*>(stage_->CreateStageObject(STAGE_OBJECT_SCRIPTABLE_SURFACE, p));
        if (!surface) continue;
        surface->id.Set(node->id);
        surface->script.Set(node->GetValue("script"));
        TransformNode& t = surface->transform.node;
        t.rotation[0] = ReadFloat(node, "angle_x", 0.0f) * kRadians;
        t.rotation[1] = ReadFloat(node, "angle_y", 0.0f) * kRadians;
        // A child's angle is relative to its parent, which is turned itself, so only a surface
        // without a parent takes the turn.
        t.rotation[2] = ReadFloat(node, "angle_z", 0.0f) * kRadians + (parented ? 0.0f : f.Turn());
        surface->SetScale(ReadFloat(node, "scale", 1.0f));
        Track(surface, node);
    }
}

void StageDefinition::ReadCameras(const DMDatabase* database, const Transform& f) {
    const DMArray* array = FindArray(database, "cameras");
    if (!array) return;
    for (int i = 0; i < array->GetSize(); ++i) {
        const DMNode* node = array->GetNodeByIndex(i);
        // A camera takes only its position here; its parent and key values follow in LinkObjects
        // like those of the other tracked objects.
        float p[3] = {ReadFloat(node, "x", 0.0f), ReadFloat(node, "y", 0.0f), ReadFloat(node, "z", 0.0f)};
        if (!node->GetValue("parent")) f.Map(p[0], p[1]);
        StageCamera* camera = stage_->CreateCamera(p);
        if (camera) Track(camera, node);
    }
}

// False only when a shutdown was requested, which is asked before each actor; the caller then
// stops before linking. A stage without actors is a success.
bool StageDefinition::ReadActors(const DMDatabase* database, const Transform& f) {
    const DMArray* array = FindArray(database, "actors");
    if (!array) return true;
    for (int i = 0; i < array->GetSize(); ++i) {
        if (VQ_IsShutdownRequested()) return false;
        const DMNode* node = array->GetNodeByIndex(i);
        const char* typeName = node->GetValue("type");
        ActorType* type = typeName ? World_GetActorType(typeName) : nullptr;
        // An actor whose type cannot be found is left out of the stage and is therefore not in the
        // next save either.
        if (!type) continue;
        bool parented = node->GetValue("parent") != nullptr;
        float p[3] = {ReadFloat(node, "x", 100.0f), ReadFloat(node, "y", 100.0f), ReadFloat(node, "z", 0.0f)};
        float angle = ReadFloat(node, "angle_z", 0.0f) * kRadians;
        if (!parented) {
            f.Map(p[0], p[1]);
            angle += f.Turn();
        }
        StageCell* cell = stage_->GetCellAtPosition(p[0], p[1]);
        if (cell) {
            float dx = p[0] - cell->origin[0], dy = p[1] - cell->origin[1];
            // Puts an actor that is less than one unit off its cell's origin onto it, which
            // absorbs rounding from saving and turning. With dx 0.4 and dy -0.2 the distance is
            // about 0.45, so it is moved; at 1 or more it stays where it is.
            float distance = sqrtf(dx * dx + dy * dy);
            if (distance > 0.0f && distance < 1.0f) {
                p[0] = cell->origin[0];
                p[1] = cell->origin[1];
            }
        }
        Actor* actor = stage_->CreateActor(type, p, 1, angle);
        if (!actor) continue;
        actor->id.Set(node->id);
        // The writer saves only actors with this flag, so without it a loaded actor would be gone
        // after the next save.
        actor->flags |= ACTOR_FLAG_PERMAMENT;
        // Creation gave the type's scale and the heading; only what differs is applied again.
        float scale = ReadFloat(node, "scale", 1.0f) * type->parameters.scale;
        TransformNode& t = actor->transform.node;
        if (scale != t.scale) actor->SetScale(scale);
        float ax = ReadFloat(node, "angle_x", 0.0f) * kRadians, ay = ReadFloat(node, "angle_y", 0.0f) * kRadians;
        if (ax != t.rotation[0] || ay != t.rotation[1] || angle != t.rotation[2]) {
            t.rotation[0] = ax;
            t.rotation[1] = ay;
            t.rotation[2] = angle;
            actor->OnTransformChanged();
        }
        Track(actor, node);
    }
    return true;
}

// Joins the tracked objects in passes over all pairs: numbers, parents, transforms, key values,
// and ids in developer mode. Each pass relies on the one before being complete, since an object
// may name another that comes later in the file.
void StageDefinition::LinkObjects() {
    // The file's number is kept apart from reference_number, which belongs to the object in this
    // stage. An object without one gets -1.
    for (auto& pair : pairs_) pair.first->load_reference_number = ReadInt(pair.second, "ref_number", -1);
    if (stage_->write_puids) {
        for (auto& pair : pairs_) {
            // With the counter at 10, an object whose file puid is 25 keeps 25 and moves the
            // counter to 26; the next one without a puid gets 26 and leaves it at 27. Ids given
            // later therefore lie above those read, until the counter stops at INT_MAX.
            int32_t before = stage_->puid_counter;
            if (stage_->puid_counter < INT_MAX) ++stage_->puid_counter;
            StageObject* object = pair.first;
            object->puid = pair.second->GetValue("puid") ? ReadInt(pair.second, "puid", before) : before;
            int32_t next = object->puid < INT_MAX ? object->puid + 1 : INT_MAX;
            if (stage_->puid_counter < next) stage_->puid_counter = next;
        }
    }
    // A search from the front, so of two objects with the same number the first in reading order
    // is found. Its cost grows with the number of tracked objects for each lookup.
    auto findByLoadReference = [this](int32_t number) -> StageObject* {
        for (auto& pair : pairs_) {
            if (pair.first->load_reference_number == number) return pair.first;
        }
        return nullptr;
    };
    for (auto& pair : pairs_) {
        if (!pair.second->GetValue("parent")) continue;
        // A parent that was not created gives null, and the object ends up without a parent. An
        // object that names itself is left as it is.
        StageObject* parent = findByLoadReference(ReadInt(pair.second, "parent", -1));
        if (parent != pair.first) pair.first->SetParent(parent);
    }
    for (auto& pair : pairs_) {
        StageObject* object = pair.first;
        // Follows the parents, because the place of a child depends on the object it now belongs
        // to.
        object->OnTransformChanged();
        // Objects are placed when they are created (actors) or when the game starts (the rest):
        // only children, and actors turned or scaled after creation, need placing again.
        const TransformNode& t = object->transform.node;
        bool reshaped =
            object->kind == STAGE_OBJECT_ACTOR && (t.rotation[0] != 0.0f || t.rotation[1] != 0.0f || t.scale != 1.0f);
        if (object->parent || reshaped || stage_->started) stage_->RefreshObjectTransform(object);
    }
    for (auto& pair : pairs_) {
        StageObject* object = pair.first;
        KeyValueStore* store = object->key_values;
        // Done only when all objects exist, since a key value can refer to any of them. The store
        // first holds the number from the file as pending, and the loop below turns it into the
        // object.
        store->ReadXmlAttributes(pair.second);
        for (int k = 0; k < store->GetCount(); ++k) {
            KeyValue* value = store->GetAt(k);
            if (value->GetType() != KEY_VALUE_STAGE_OBJECT_REFERENCE) continue;
            KeyValueStageObjectReference* reference = static_cast<KeyValueStageObjectReference*>(value);
            // Written reference numbers start at 1: 0 (a dead object) resolves to nothing.
            reference->Set(reference->pending_reference > 0 ? findByLoadReference(reference->pending_reference)
                                                            : nullptr);
        }
        // A loop of its own, so that an object told of one value already finds its other values
        // and references in place.
        for (int k = 0; k < store->GetCount(); ++k) object->OnKeyValueChanged(store->GetAt(k));
    }
    if (IsDeveloperMode()) {
        // Later objects keep their ids; an earlier lootable actor sharing one gets a new id.
        std::unordered_set<std::string> later;
        // Walks backwards, so the last object with an id is met first and keeps it. With three
        // lootable actors called "chest" the third keeps the name and the first two get new ids.
        // Duplicates that are not lootable actors stay as they are, without a message.
        for (size_t i = pairs_.size(); i-- > 0;) {
            StageObject* object = pairs_[i].first;
            if (object->id.IsEmpty()) continue;
            std::string id = object->id.Get();
            bool duplicate = later.count(id) != 0;
            later.insert(id);
            if (duplicate && object->kind == STAGE_OBJECT_ACTOR &&
                (static_cast<Actor*>(object)->flags & ACTOR_FLAG_LOOTABLE)) {
                VQ_Print("Two stage objects have same id '%s'.", id.c_str());
                VQ_Print("Generating new id for object.");
                object->id = stage_->GenerateUniqueObjectId();
            }
        }
    }
}

// Writing.

TextBuffer* StageDefinition::BuildXml(int32_t expected_length) const {
    TextBuffer* out = new TextBuffer();
    // A sixteenth more than expected leaves room for a few more objects before the buffer grows.
    int32_t capacity = 128 * 1024;
    // An expected 1,600,000 bytes reserves 1,700,000. The upper bound keeps the sum inside
    // int32_t; beyond it, or for small stages, 128 KB is the start.
    if (expected_length > capacity && expected_length < (1 << 30)) capacity = expected_length + expected_length / 16;
    out->data = (char*)malloc((size_t)capacity);
    // A failed allocation leaves a capacity of 0, so the buffer does not claim room it lacks.
    out->capacity = out->data ? capacity : 0;
    Stage* stage = stage_;
    FormatAppend(out, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n");

    BeginArray(out, "info");
    vq_program_t* program = VQI_GetCurrentProgram();
    InfoValue(out, "creator_program", program ? program->id : "");
    InfoValue(out, "creator_version", program ? program->version : "");
    // The sides are always written, even at 16, the size the reader takes for an absent side.
    FormatAppend(out, " <node id=\"cells_width\" value=\"%d\" />\n", stage->width);
    FormatAppend(out, " <node id=\"cells_height\" value=\"%d\" />\n", stage->height);
    if (!stage->background_base_tile_name.IsEmpty())
        InfoValue(out, "background_base_tile", stage->background_base_tile_name.Get());
    // Two decimals without any test, so a light of 0.333 comes back as 0.33.
    FormatAppend(out, " <node id=\"ambient_light\" r=\"%.2f\" g=\"%.2f\" b=\"%.2f\" />\n", stage->ambient[0],
                 stage->ambient[1], stage->ambient[2]);
    if (!stage->script_file.IsEmpty()) InfoValue(out, "script", stage->script_file.Get());
    if (!stage->name.IsEmpty()) InfoValue(out, "name", stage->name.Get());
    if (!stage->music_track.IsEmpty()) InfoValue(out, "music_track", stage->music_track.Get());
    // The stage's key values all go into this single tag, so many or long ones can bring it to the
    // length limit that SaveXml tests.
    FormatAppend(out, " <node id=\"key_values\" \n");
    stage->key_values.WriteXmlAttributes(out);
    FormatAppend(out, " />\n");
    EndArray(out);

    if (g_mirefallow_listener) g_mirefallow_listener->WriteStageInfo(stage, out);

    BeginArray(out, "markers");
    for (int i = 0; i < stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_MARKER); ++i) {
        const StageMarker* marker = static_cast<const StageMarker*>(stage->GetObjectOfKind(STAGE_OBJECT_MARKER, i));
        WriteCommonAttributes(out, stage, marker);
        // Cut toward zero, not rounded: a radius of 160.9 is saved as 160.
        PutInt(out, "radius", ToInt(marker->radius, false));
        if (!marker->value.IsEmpty()) AppendText(out, "value", marker->value.Get());
        EndNode(out, marker, false);
    }
    EndArray(out);

    BeginArray(out, "sound_sources");
    for (int i = 0; i < stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_SOUND_SOURCE); ++i) {
        const StageSoundSource* source =
            static_cast<const StageSoundSource*>(stage->GetObjectOfKind(STAGE_OBJECT_SOUND_SOURCE, i));
        WriteCommonAttributes(out, stage, source);
        // Type 0 writes nothing, which the reader takes as a positional sound.
        if (source->play_type == 1) Put(out, "play_type=\"AMBIENT_SOUND\" ");
        if (source->play_type == 2) Put(out, "play_type=\"CHANGE_MUSIC_TRACK\" ");
        PutInt(out, "radius", ToInt(source->radius, false));
        if (!source->sound.IsEmpty()) AppendText(out, "sound", source->sound.Get());
        PutInt(out, "looping", source->looping ? 1 : 0);
        PutFixed(out, "volume", source->volume, 1);
        if (source->trigger_playing_once_per_level) Put(out, "trigger_playing_once_per_level=\"true\" ");
        if (source->trigger_on_game_start) Put(out, "trigger_on_game_start=\"true\" ");
        // Only the value that differs from the reader's default is written: these two default to
        // true there, the two above to false.
        if (!source->trigger_on_enter_radius) Put(out, "trigger_on_enter_radius=\"false\" ");
        if (!source->trigger_end_on_leave_radius) Put(out, "trigger_end_on_leave_radius=\"false\" ");
        EndNode(out, source, false);
    }
    EndArray(out);

    BeginArray(out, "lights");
    for (int i = 0; i < stage->lights.Count(); ++i) {
        const StageLight* light = stage->lights[i];
        const TransformNode& t = light->transform.node;
        // Lights lay out their own attributes instead of using WriteCommonAttributes: the type
        // comes first, z is always written and only the angle about z is kept.
        Put(out, " <node type=\"");
        Put(out, StageLight::GetTypeName(light->light_type));
        Put(out, "\" ");
        PutFixed(out, "x", t.position[0], 0);
        PutFixed(out, "y", t.position[1], 0);
        PutFixed(out, "z", t.position[2], 0);
        PutInt(out, "ref_number", light->reference_number);
        if (light->parent) PutInt(out, "parent", light->parent->reference_number);
        if (std::fabs(t.rotation[2]) >= 1e-6f && Shows(2, t.rotation[2] * kDegrees, 0.0f))
            PutFixed(out, "angle_z", t.rotation[2] * kDegrees, 2);
        // Only values below 1 matter, since the reader clamps light colours and takes 1 for an
        // absent one.
        if (light->colour[0] < 1.0f && Shows(2, light->colour[0], 1.0f)) PutFixed(out, "color_r", light->colour[0], 2);
        if (light->colour[1] < 1.0f && Shows(2, light->colour[1], 1.0f)) PutFixed(out, "color_g", light->colour[1], 2);
        if (light->colour[2] < 1.0f && Shows(2, light->colour[2], 1.0f)) PutFixed(out, "color_b", light->colour[2], 2);
        if (std::fabs(light->intensity - 1.0f) >= 1e-6f && Shows(2, light->intensity, 1.0f))
            PutFixed(out, "intensity", light->intensity, 2);
        // The other light types save no radius and get the reader's 256 after a reload.
        if (light->light_type == StageLight::kPoint || light->light_type == StageLight::kSpot)
            PutFixed(out, "radius", light->radius, 2);
        if (light->cast_shadows) Put(out, "cast_shadows=\"true\" ");
        if (!light->draw_hilight) Put(out, "draw_hilight=\"false\" ");
        if (!light->affects_dynamic_actors) Put(out, "affects_dynamic_actors=\"false\" ");
        if (!light->affects_static_actors) Put(out, "affects_static_actors=\"false\" ");
        if (!light->glow_bitmap.IsEmpty()) AppendText(out, "bm_glow", light->glow_bitmap.Get());
        EndNode(out, light, false);
    }
    EndArray(out);

    BeginArray(out, "particle_emitters");
    for (int i = 0; i < stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_PARTICLE_EMITTER); ++i) {
        const StageParticleEmitter* emitter =
            static_cast<const StageParticleEmitter*>(stage->GetObjectOfKind(STAGE_OBJECT_PARTICLE_EMITTER, i));
        WriteCommonAttributes(out, stage, emitter);
        PutFixed(out, "emit_interval", emitter->emit_interval, 2);
        if (!emitter->effect.IsEmpty()) AppendText(out, "effect", emitter->effect.Get());
        if (std::fabs(emitter->particle_spawn_alpha - 1.0f) >= 1e-6f && Shows(2, emitter->particle_spawn_alpha, 1.0f))
            PutFixed(out, "particle_spawn_alpha", emitter->particle_spawn_alpha, 2);
        // A negative count is left out and comes back as -1.
        if (emitter->number_of_times_to_emit >= 0)
            PutInt(out, "number_of_times_to_emit", emitter->number_of_times_to_emit);
        EndNode(out, emitter, false);
    }
    EndArray(out);

    BeginArray(out, "scriptable_surfaces");
    for (int i = 0; i < stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_SCRIPTABLE_SURFACE); ++i) {
        const StageScriptableSurface* surface =
            static_cast<const StageScriptableSurface*>(stage->GetObjectOfKind(STAGE_OBJECT_SCRIPTABLE_SURFACE, i));
        WriteCommonAttributes(out, stage, surface);
        if (!surface->script.IsEmpty()) AppendText(out, "script", surface->script.Get());
        EndNode(out, surface, false);
    }
    EndArray(out);

    BeginArray(out, "cells");
    for (int y = 0; y < stage->height; ++y) {
        for (int x = 0; x < stage->width; ++x) {
            // Cells lie row by row: with a width of 16, cell (3, 2) is at index 35.
            const StageCellTile& tile = stage->cells[x + y * stage->width].tile;
            // A cell that shows the base tile is left out because InitCells gives it back on
            // loading, which keeps a mostly plain stage small.
            if (!tile.tile || tile.tile->name.IsEmpty() || tile.tile->name == stage->background_base_tile_name)
                continue;
            Put(out, " <node ");
            PutInt(out, "x", x);
            PutInt(out, "y", y);
            AppendText(out, "bm", tile.tile->name.Get());
            if (std::fabs(tile.angle) >= 1e-6f && Shows(2, tile.angle * kDegrees, 0.0f))
                PutFixed(out, "a", tile.angle * kDegrees, 2);
            if (std::fabs(tile.scale - 1.0f) >= 1e-6f && Shows(2, tile.scale, 1.0f)) PutFixed(out, "s", tile.scale, 2);
            if (std::fabs(tile.colour[0] - 1.0f) >= 1e-6f && Shows(2, tile.colour[0], 1.0f))
                PutFixed(out, "r", tile.colour[0], 2);
            if (std::fabs(tile.colour[1] - 1.0f) >= 1e-6f && Shows(2, tile.colour[1], 1.0f))
                PutFixed(out, "g", tile.colour[1], 2);
            if (std::fabs(tile.colour[2] - 1.0f) >= 1e-6f && Shows(2, tile.colour[2], 1.0f))
                PutFixed(out, "b", tile.colour[2], 2);
            Put(out, "/>\n");
        }
    }
    EndArray(out);

    BeginArray(out, "ground_decals");
    for (int i = 0; i < stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_GROUND_DECAL); ++i) {
        const StageGroundDecal* decal =
            static_cast<const StageGroundDecal*>(stage->GetObjectOfKind(STAGE_OBJECT_GROUND_DECAL, i));
        const TransformNode& t = decal->transform.node;
        Put(out, " <node ");
        // Decals keep two decimals, while the common attributes cut to whole units, so artwork
        // stays where it was placed.
        PutFixed(out, "x", t.position[0], 2);
        PutFixed(out, "y", t.position[1], 2);
        PutFixed(out, "a", t.rotation[2] * kDegrees, 2);
        PutFixed(out, "s", t.scale, 2);
        // Same rule as the reader: a bitmap excludes the font and the text.
        if (!decal->bitmap.IsEmpty()) {
            AppendText(out, "bm", decal->bitmap.Get());
        } else {
            AppendText(out, "fnt", decal->font.Get());
            AppendText(out, "text", decal->text.Get());
        }
        static const char* const kColour[4] = {"color_r", "color_g", "color_b", "color_a"};
        for (int c = 0; c < 4; ++c) {
            // Decided on the written value too, so that what is read back is written again.
            if (!(std::fabs(decal->colour[c] - 1.0f) > 0.01f)) continue;
            char text[kFixedTextSize];
            FormatFixed(text, decal->colour[c], 2);
            // A value of 0.988 is more than 0.01 away from 1, but it would be written as 0.99,
            // which is not; it is left out now, since a reload would leave it out at the next
            // save.
            if (std::fabs((float)atof(text) - 1.0f) > 0.01f) {
                Put(out, kColour[c]);
                Put(out, "=\"");
                Put(out, text);
                Put(out, "\" ");
            }
        }
        if (decal->blend_mode != VQ_BLEND_NORMAL) {
            Put(out, "blend_mode=\"");
            Put(out, VQ_BlendModeToString(decal->blend_mode));
            Put(out, "\" ");
        }
        EndNode(out, decal, true);
    }
    EndArray(out);

    BeginArray(out, "actors");
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        // Unused entries, dead actors and those without the flag are not saved. A reference to one
        // of them finds no matching number on loading and becomes empty.
        if (actor->serial_number == 0 || actor->hitPoints <= 0.0f || !(actor->flags & ACTOR_FLAG_PERMAMENT)) continue;
        // The new id goes into the live actor, not only into the text, so the next save writes the
        // same one.
        if ((actor->flags & ACTOR_FLAG_LOOTABLE) && actor->id.IsEmpty()) actor->id = stage->GenerateUniqueObjectId();
        Put(out, " <node ");
        if (!actor->id.IsEmpty()) AppendText(out, "id", actor->id.Get());
        if (stage->write_puids) PutInt(out, "puid", actor->puid);
        PutInt(out, "ref_number", actor->reference_number);
        if (actor->parent) PutInt(out, "parent", actor->parent->reference_number);
        const char* typeName = World_GetActorTypeName(actor->type);
        AppendText(out, "type", typeName ? typeName : "");
        const TransformNode& t = actor->transform.node;
        // Rounded, not cut, so that 99.7 becomes 100. Angles are rounded to whole degrees in the
        // same way, so an actor turned by 90.4 degrees comes back at 90.
        PutInt(out, "x", ToInt(t.position[0], true));
        PutInt(out, "y", ToInt(t.position[1], true));
        if (std::fabs(t.position[2]) >= 1e-6f) PutInt(out, "z", ToInt(t.position[2], true));
        static const char* const kAngles[3] = {"angle_x", "angle_y", "angle_z"};
        for (int a = 0; a < 3; ++a) {
            if (std::fabs(t.rotation[a]) >= 1e-6f) PutInt(out, kAngles[a], ToInt(t.rotation[a] * kDegrees, true));
        }
        // Also guards the division below against an actor without a type or a type scale of 0.
        float typeScale = actor->type && actor->type->parameters.scale != 0.0f ? actor->type->parameters.scale : 1.0f;
        // The ratio to the type's scale, matching the product in ReadActors. Six decimals keep a
        // ratio such as 1/3 close enough to come back nearly unchanged.
        if (std::fabs(t.scale - typeScale) >= 1e-6f) PutFixed(out, "scale", t.scale / typeScale, 6);
        EndNode(out, actor, true);
    }
    EndArray(out);

    if (g_mirefallow_listener) g_mirefallow_listener->WriteStageExtras(stage, out);
    FormatAppend(out, "</root>\n");
    return out;
}

// Builds the text, tests it and only then writes, so a refused stage does not touch a file already
// at the path. True only when the whole file was written.
bool StageDefinition::SaveXml(const char* path) const {
    TextBuffer* text = BuildXml();
    // The reader takes each tag whole or not at all: a longer one would make the file unreadable.
    size_t start = 0;
    size_t longest = LongestTag(text->data, (size_t)text->length, &start);
    if (longest > (size_t)XMLReader::kTokenLimit) {
        int line = 1;
        // Counts the line ends before the tag, starting from 1, to give the line number for the
        // message.
        for (size_t i = 0; i < start; ++i) line += text->data[i] == '\n';
        VQ_Log(2,
               "Stage::Save - '%s' not saved: the tag on line %d of the text (%.40s...) is %llu characters long, "
               "more than the %d a stage file may hold; shorten its values.",
               path ? path : "", line, text->data + start, (unsigned long long)longest, XMLReader::kTokenLimit);
        delete text;
        return false;
    }
    int written = VQI_WriteWholeFile(path, text->data, (size_t)text->length);
    delete text;
    return written == 1;
}

bool Stage::Save(const char* path) {
    VQ_Print("Saving stage to '%s'...", path ? path : "");
    StageDefinition definition(this);
    return definition.SaveXml(path);
}

// Gives the same text as a save without touching a file, for a reload through LoadFromXmlText. The
// caller must delete the buffer. Passing the length of an earlier text saves regrowth. The test of
// the longest tag belongs to SaveXml and is not made here.
TextBuffer* Stage::WriteXmlToMemory(int32_t expected_length) {
    StageDefinition definition(this);
    return definition.BuildXml(expected_length);
}
