// The devices stage's script: prints the hacks sent, the actors' events and deaths, so a run shows
// which device hacked what and when.
function OnSentHack(id) {
    print("OnSentHack " + id);
}

function OnActorEvent(id, event) {
    print("OnActorEvent " + id + " " + event);
}

function OnActorDeath(id) {
    print("OnActorDeath " + id);
}
