#pragma once
// The seams and per-run records of the mission's arrival, departure and opening beside the run
// state (missions/MissionLogic.h): which heroes sit in a vehicle, and where the held actions come
// from (the player controls; tests answer themselves). Main thread.

class Actor;

namespace MissionLogic {
// Null puts the player controls back.
void SetActionSource(bool (*held)(int player, int action));
// The player holds the control action (ControlAction) now.
bool IsActionHeld(int player, int action);
// The hero reached an exit and sits in a vehicle (this run).
bool IsHeroInVehicle(int index);
// Forgets the vehicles' rest places and the heroes' seats (a new run).
void ResetArrival();
// The actor's colour and its model's (tint of hacked devices, the heroes' fades).
void SetActorColour(Actor* actor, float r, float g, float b, float a);
// Makes sure the mission rules' bodies are part of the program (the stand-ins below are weak).
void LinkMissionFlow();
}  // namespace MissionLogic
