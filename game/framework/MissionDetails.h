#pragma once
// The mission texts of a user-made stage (the one being edited or played when it is not one of
// the game's own missions): name, description, location, main objective and four medal
// definitions. The stage file's array "KVORN", node "mission" carries them; the stage code reads
// and writes the global StageMissionInfo, the mission-details editor edits it. Main thread only.
#include "core/nString.h"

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
