#pragma once
// One explosion routine for every blast: fire or gas trails, shrapnel, a camera shake by distance
// and damage to every actor in the radius that the blast reaches without a wall or door in
// between, pass after pass while a pass still hits (destroyed obstacles let the blast through).
// Main thread only, inside the stage update or a damage call.
class Actor;
class ActorType;
class GameCamera;
class ParticleEffect;

// The shrapnel actor type, filled once at game initialisation.
typedef ActorType* ShrapnelTypeHolder;

void LoadShrapnelActorType(ShrapnelTypeHolder* holder);
void SpawnExplosion(ShrapnelTypeHolder* holder, bool flame, bool gas, int shrapnelCount, GameCamera* camera,
                    Actor* attacker, Actor* exploding, Actor* trailOwner, const float centre[3], float range,
                    float damage, float flameRange);
void ExplodeActor(ShrapnelTypeHolder* holder, Actor* actor, GameCamera* camera, Actor* trailOwner);
void SpawnShrapnel(ShrapnelTypeHolder* holder, int count, Actor* source, const float point[3]);
void SpawnEffectsInDisc(ParticleEffect* effect, int count, float x, float y, float radius);
