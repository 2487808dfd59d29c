// The pick-ups stage's script: prints the uses, the hacks sent and the deaths it hears, so a run
// shows what the hero used and what the hacker box's link did.
function OnUsedByActor(used, user) {
    print("OnUsedByActor " + used + " " + user);
}

function OnSentHack(id) {
    print("OnSentHack " + id);
}

function OnActorDeath(id) {
    print("OnActorDeath " + id);
}
