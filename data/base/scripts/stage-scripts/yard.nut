// The sample yard's stage script: each handler prints its name, so a run shows which events the
// stage sends and in what order.
updates <- 0;

function OnLoadStageFromDatabase() {
    print("OnLoadStageFromDatabase");
}

function OnActorFinalized(id) {
    print("OnActorFinalized " + id);
}

function OnActorBirth(id) {
    print("OnActorBirth " + id);
}

function OnGameStart() {
    print("OnGameStart");
}

function OnUpdate(seconds) {
    // Once: a handler printing every step would fill the log.
    if (updates++ == 0) print("OnUpdate");
}

function OnActorDeath(id) {
    print("OnActorDeath " + id);
}

function OnUsedByActor(used, user) {
    print("OnUsedByActor " + used + " " + user);
}
