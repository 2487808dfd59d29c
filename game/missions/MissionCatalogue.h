// The checks of the mission catalogue and the acts as the game starts: what a player's game cannot
// use is reported once, in words that name the entry, and the game goes on without it.
#pragma once

namespace MissionCatalogue {

// "kvorn/missions.xml": a mission whose stage file is not there, a mission id listed twice, a medal
// key of no known medal type, and a medal parameter too long or, for the medals that count
// seconds, shots or enemies, not a whole number from 0 to kMaxMedalCount. Returns the reports made.
int Check();

// "kvorn/acts.xml": an act whose "screen_name" is neither a screen nor a timeline event (exists
// answers for a name), or that names none. Returns the reports made.
int CheckActs(bool (*exists)(const char* name));

// The largest count a medal parameter may give: a day in seconds, far beyond any mission.
const long kMaxMedalCount = 86400;

}  // namespace MissionCatalogue
