#pragma once
// Small helpers the turrets, drones and the kamikaze share: their stage, key values read with a
// report for values that cannot be used, the living target, angles and turns of the facing.
#include "actors/CindervaleActorAttributesData.h"

class Actor;
class Stage;

Stage* TurretStageOf(Actor* actor);
// Declares the boolean key value with the default when missing, flagged for the editor to save.
void DeclareSavedBoolean(Actor* actor, const char* name, bool fallback);
bool KeyBooleanOf(Actor* actor, const char* name);
// The float key value, or the fallback when missing; a value that is not finite gives the
// fallback with one report per name.
float TurretKeyFloat(Actor* actor, const char* name, float fallback);
// A hack length that cannot divide by zero: not finite -> 2.0, below 0.01 -> 0.01 (one report each).
float SanitizedHackTime(float seconds);
// The target handle's actor when it is in use and alive, else null.
Actor* LivingTarget(Actor* actor);
// The world angle from the actor to the other (x, y).
float AngleTo(Actor* actor, Actor* other);
// The facing (transform angle) turns towards the goal by at most step.
void TurnFacingTowards(Actor* actor, float goal, float step);
// The facing is set at once.
void SetFacing(Actor* actor, float angle);
// The actor's attribute when it is finite, else the fallback (also without a record).
float AttributeOr(Actor* actor, float CindervaleActorAttributesData::*field, float fallback);
// The actor moved to the height z at its (x, y).
void MoveToHeight(Actor* actor, float z);
// Reports the text once per flag.
void ReportOnceFlag(bool* reported, const char* text);
