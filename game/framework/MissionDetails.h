#pragma once
// The mission texts of a user-made stage (the one being edited or played when it is not one of
// the game's own missions): name, description, location, main objective and four medal
// definitions. The stage file's array "KVORN", node "mission" carries them; the listener reads
// and writes the global StageMissionInfo with the stage file, the mission-details editor edits it.
// Also the stage's fog colour from its information key/values. Main thread and the stage-loading
// thread (never both at once).
#include "core/nString.h"

class Stage;
class DMDatabase;
struct TextBuffer;

struct MissionDetails {
    nString name{"Untitled"};
    nString desc{"Untitled"};
    nString location{"Untitled"};
    nString main_objective_name{"Untitled"};
    // Comma-separated medal names, each with an optional "=value".
    nString medals_0{"ALL_ENEMIES,UNTOUCHED,SWIFT=20,LOOTER"};
    nString medals_1{"ALL_ENEMIES,UNTOUCHED,SWIFT=20,LOOTER"};
    nString medals_2{"ALL_ENEMIES,UNTOUCHED,SWIFT=20,LOOTER"};
    nString medals_3{"ALL_ENEMIES,UNTOUCHED,SWIFT=20,LOOTER"};

    // The medal definition 0 to 3 (null for another index).
    nString* Medal(int index);
};

extern MissionDetails StageMissionInfo;

// Whether a stage carries its own mission texts: a stage without a file name, or one that is not
// the stage of one of the game's missions.
bool StageCarriesMissionInfo(const Stage* stage);
// Appends the "KVORN" array with StageMissionInfo (values escaped) after the stage's "info".
void WriteStageInfo(Stage* stage, TextBuffer* text);
// With array "KVORN" and its node "mission": StageMissionInfo back to the defaults, then each
// value present copied. Without them the global stays as it was.
void ReadStageInfo(Stage* stage, DMDatabase* database);
// FogColor from the floats fog_r, fog_g, fog_b of the info's key/values, only when all three exist
// and are finite (a non-finite one is reported once and leaves the colour as it is).
void ReadStageKeyValues(Stage* stage, DMDatabase* database);
