/*
 * Saves and loads a stage's mission texts and reads its fog colour. WriteStageInfo and
 * ReadStageInfo go between the global StageMissionInfo and the node "mission" of the array
 * "KVORN"; they share one test for which stages take part and must use the same keys.
 * ReadStageKeyValues works apart from them and sets the global FogColor.
 */
#include "framework/MissionDetails.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "actors/CombatServices.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "data/DataManager.h"
#include "data/XMLTextEscape.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

MissionDetails StageMissionInfo;

// Lets loops reach the four separate fields by number. An index outside 0 to 3 gives null, so
// callers that dereference the result must stay in range.
nString* MissionDetails::Medal(int index) {
    switch (index) {
        case 0:
            return &medals_0;
        case 1:
            return &medals_1;
        case 2:
            return &medals_2;
        case 3:
            return &medals_3;
        default:
            return nullptr;
    }
}

namespace {

// Stays set for the process, so only the first bad fog value is logged. The exchange lets just one
// thread win.
std::atomic<bool> s_fogReported{false};

void AppendLine(TextBuffer* text, const char* key, const nString& value) {
    FormatAppend(text, "  %s=\"", key);
    // Only the value is escaped, so that its characters cannot end the attribute; the key is
    // written as it stands.
    XML_AppendEscapedValue(text, value.Get(), VQ_XML_ESCAPE_GAME);
    FormatAppend(text, "\"\n");
}

// A missing attribute leaves the field as it was, while an empty one sets it to empty.
void CopyIfPresent(const DMNode* node, const char* key, nString* field) {
    const char* value = node->GetValue(key);
    if (value) field->Set(value);
}

// The saved text of a float key value ("key_FLOAT_<name>") reads as a finite number.
bool FogValueIsFinite(const DMNode* node, const char* name) {
    char key[64];
    snprintf(key, sizeof key, "key_%s_%s", KeyValue::TypeToString(KEY_VALUE_FLOAT), name);
    const char* text = node ? node->GetValue(key) : nullptr;
    if (!text) return true;
    // strtof reads "nan", "inf" or an overflowing "1e99" as not finite. Text without a number
    // gives 0, which passes.
    return std::isfinite(strtof(text, nullptr));
}

}  // namespace

// True for a null stage or one without a file name, and for a file that GetMissionIndex answers
// with -1. A stage with a mission index neither writes nor reads these texts.
bool StageCarriesMissionInfo(const Stage* stage) {
    if (!stage || stage->file_name.IsEmpty()) return true;
    return KvornGame::GetMissionIndex(stage->file_name.Get()) == -1;
}

void WriteStageInfo(Stage* stage, TextBuffer* text) {
    if (!text || !StageCarriesMissionInfo(stage)) return;
    MissionDetails& info = StageMissionInfo;
    FormatAppend(text, "<array id=\"KVORN\">\n");
    FormatAppend(text, " <node id=\"mission\"\n");
    AppendLine(text, "name", info.name);
    AppendLine(text, "desc", info.desc);
    AppendLine(text, "location", info.location);
    AppendLine(text, "main_objective_name", info.main_objective_name);
    char key[16];
    for (int i = 0; i < 4; ++i) {
        snprintf(key, sizeof key, "medals_%d", i);
        // The index stays within 0 to 3, so Medal does not return null here.
        AppendLine(text, key, *info.Medal(i));
    }
    FormatAppend(text, " />\n");
    FormatAppend(text, "</array>\n\n");
}

void ReadStageInfo(Stage* stage, DMDatabase* database) {
    if (!database || !StageCarriesMissionInfo(stage)) return;
    if (!database->GetArray("KVORN")) return;
    const DMNode* node = database->GetNode("KVORN", "mission");
    if (!node) return;
    MissionDetails& info = StageMissionInfo;
    // Cleared so that attributes missing from the node do not keep an earlier stage's text. The
    // returns above come before this and leave the old details whole.
    info = MissionDetails();
    CopyIfPresent(node, "name", &info.name);
    CopyIfPresent(node, "desc", &info.desc);
    CopyIfPresent(node, "location", &info.location);
    CopyIfPresent(node, "main_objective_name", &info.main_objective_name);
    char key[16];
    for (int i = 0; i < 4; ++i) {
        snprintf(key, sizeof key, "medals_%d", i);
        CopyIfPresent(node, key, info.Medal(i));
    }
}

// All or nothing: the three channels are gathered and checked before FogColor is touched, so a
// stage with only fog_r and fog_g changes nothing.
void ReadStageKeyValues(Stage*, DMDatabase* database) {
    if (!database) return;
    const DMNode* node = database->GetNode("info", "key_values");
    KeyValueStore values;
    values.ReadXmlAttributes(node);
    const char* names[3] = {"fog_r", "fog_g", "fog_b"};
    float rgb[3];
    for (int i = 0; i < 3; ++i) {
        KeyValueFloat* value = values.FindFloat(names[i]);
        if (!value) return;
        rgb[i] = value->value;
    }
    // The float reader turns an unreadable number into 0; a fog value that is not a finite number
    // keeps the colour instead.
    for (const char* name : names) {
        if (!FogValueIsFinite(node, name)) {
            if (!s_fogReported.exchange(true))
                VQ_Log(1, "Stage fog value '%s' is not a finite number; the fog colour is kept.", name);
            return;
        }
    }
    FogColor[0] = rgb[0];
    FogColor[1] = rgb[1];
    FogColor[2] = rgb[2];
    FogColor[3] = 1.0f;
}
