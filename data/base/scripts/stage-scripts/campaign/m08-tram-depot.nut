// Tram Depot: what opens a way tells the player on the goal banner (written by
// tools/stage/gen-campaign.py). Each way is told once.
ways <- [
    ["taken", "blue_keycard", "Blue keycard taken^The strongroom's blue door opens for you"],
];
told <- {};

function OnGameStart() {
    foreach (way in ways) {
        local handle = Stage_GetFirstStageObjectWithId(way[1]);
        if (handle != null) told[handle] <- way;
    }
}

function Tell(handle, kind) {
    if (!(handle in told) || told[handle][0] != kind) return;
    Game_CV_ShowNotification(told[handle][2], 4.0);
    delete told[handle];
}

function OnSentHack(handle) { Tell(handle, "hack"); }
function OnActorDeath(handle) { Tell(handle, "taken"); }
