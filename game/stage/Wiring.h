#pragma once
// The game's layers reach the ones above them through tables of calls the upper layer installs
// (the mission rules, the HUD, the program's layers). A call into a table or slot nobody installed
// is a fault of the program's wiring, not a state the game runs in: it is reported here as an
// error, once per slot ("<slot> is called with no implementation installed."), and the call does
// nothing. The game checks its whole wiring at start (game/wiring) and stops on a missing slot.
#include <string>
#include <vector>

void Wiring_ReportMissing(const char* slot);
// The slots reported so far, in order (tests).
std::vector<std::string> Wiring_ReportedSlots();
void Wiring_ClearReports();
