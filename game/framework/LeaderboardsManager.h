// The game's side of leaderboards: started in the first frame when the product has the feature
// LEADERBOARDS. Its tag names the key of the platform's identifiers (the product value
// "gamecenter_tag", else "id").
#pragma once

#include <string>

class LeaderboardsManager {
public:
    // The first call logs and sets the tag; every call answers true.
    static bool Initialize();
    static bool IsInitialized();
    static const std::string& GetTag();
    static void ResetForTests();
};
