// The actor prototypes the game registers at boot, and only those, for tests of the shipped data.
#pragma once

#include "actors/ActorAI.h"
#include "actors/ActorRenderer.h"
#include "framework/CindervaleMirefallowListener.h"
#include "framework/MirefallowCore.h"

// The test prototypes an earlier suite registered go; the game's start-up registration runs with
// the game's listener.
inline void RegisterOnlyTheGamesPrototypes() {
    ActorAI::DeleteAll();
    ActorRenderer::DeleteAll();
    ActorPropRenderer::DeleteAll();
    MirefallowCore::ResetForTests();
    MirefallowCore::AddListener(new CindervaleMirefallowListener());
    MirefallowCore::RegisterActorPrototypes();
}
