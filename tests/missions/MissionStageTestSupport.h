// A small mission stage for the mission-rule tests, fuzzer and benchmark: a fresh profile (mtest), a
// 10 x 10 stage with plain actor types written into the data folder, a fake game that answers its
// heroes, and a recorder of the damage dealt.
#pragma once

#include <string>
#include <vector>

#include "actors/Actor.h"
#include "stage/Stage.h"

namespace mstage {

struct Damage {
    Actor* target;
    int kind;
    float amount;
};

// Starts the profile, the stage and the types "prop", "door", "key", "crate", "boss", "civilian" and
// "soldier" (paths from TypePath); the mission is `mission` at difficulty `difficulty`.
void Start(const char* mission = "stages/sample/m2-raid.xml", int difficulty = 0);
void Finish();
Stage* GetStage();
std::string TypePath(const char* name);
// A new actor of the type at (x, y).
Actor* Spawn(const char* type, float x, float y);
// The heroes the fake game answers (their actors; null entries allowed).
void SetHeroes(const std::vector<Actor*>& heroes);
std::vector<Damage>& RecordedDamage();

}  // namespace mstage
